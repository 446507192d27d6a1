#!/usr/bin/env python3
"""Draws the downrigger views' icons as text drawings in icons.txt.

The numbered column icons of downriggers 1 to 6 in three states (active,
stopped, error), each highlighted (the selected downrigger and its link) or
not; the arrows beside the selected group of columns; the weight's mark and
the target marks of the three modes. The drawings replace the block between
the two marker lines of icons.txt (appended when missing); tools/icongen
then compiles them:

    tools/icongen/downriggericons.py tools/icongen/icons.txt
"""
import sys

BEGIN = "# ---- downrigger view icons (tools/icongen/downriggericons.py) ----"
END = "# ---- end of downrigger view icons ----"

# 5 x 7 digits.
DIGITS = {
    "1": ["..K..", ".KK..", "..K..", "..K..", "..K..", "..K..", ".KKK."],
    "2": [".KKK.", "K...K", "....K", "...K.", "..K..", ".K...", "KKKKK"],
    "3": ["KKKK.", "....K", "....K", ".KKK.", "....K", "....K", "KKKK."],
    "4": ["...K.", "..KK.", ".K.K.", "K..K.", "KKKKK", "...K.", "...K."],
    "5": ["KKKKK", "K....", "KKKK.", "....K", "....K", "K...K", ".KKK."],
    "6": ["..KK.", ".K...", "K....", "KKKK.", "K...K", "K...K", ".KKK."],
}
STATE_FILL = {"active": "L", "stopped": "g", "error": "R"}
W, H = 26, 30


def blank(w, h):
    return [["."] * w for _ in range(h)]


def column_icon(number, state, highlighted):
    img = blank(W, H)
    frame = "Y" if highlighted else "d"
    fill = STATE_FILL[state]
    for y in range(H):
        for x in range(W):
            corner = (x in (0, W - 1)) and (y in (0, H - 1))
            if corner:
                continue
            edge = x in (0, 1, W - 2, W - 1) or y in (0, 1, H - 2, H - 1)
            img[y][x] = frame if edge else fill
    # The number, doubled, in the middle.
    glyph = DIGITS[number]
    ox, oy = (W - 10) // 2, (H - 14) // 2
    for gy, row in enumerate(glyph):
        for gx, c in enumerate(row):
            if c == "K":
                for dy in (0, 1):
                    for dx in (0, 1):
                        img[oy + 2 * gy + dy][ox + 2 * gx + dx] = "W" if state != "stopped" else "K"
    return img


def arrow(left):
    w, h = 8, 16
    img = blank(w, h)
    for y in range(h):
        span = min(y, h - 1 - y) + 1
        for x in range(min(span, w)):
            img[y][(w - 1 - x) if left else x] = "Y"
    return img


def weight():
    w, h = 20, 12
    img = blank(w, h)
    for y in range(h):
        for x in range(w):
            dx, dy = (x - 9.5) / 9.5, (y - 5.5) / 5.5
            d = dx * dx + dy * dy
            if d <= 1.0:
                img[y][x] = "K" if d > 0.7 else "O"
    return img


def triangle(down, colour):
    w, h = 16, 8
    img = blank(w, h)
    for y in range(h):
        row = y if down else h - 1 - y
        half = w // 2 - row
        for x in range(w // 2 - half, w // 2 + half):
            if 0 <= x < w:
                img[y][x] = colour
    return img


def dot():
    img = blank(4, 4)
    for y in range(1, 3):
        for x in range(1, 3):
            img[y][x] = "Y"
    return img


def mark(colour):
    w, h = 16, 12
    img = blank(w, h)
    for y in range(h):
        for x in range(w):
            inside = x >= (abs(y - h // 2)) and x < w
            if inside:
                img[y][x] = "K" if x == abs(y - h // 2) or x == w - 1 or y in (0, h - 1) else colour
    return img


def icons():
    out = []
    for n in "123456":
        for state in ("active", "stopped", "error"):
            for hl in (True, False):
                name = f"downrigger_{n}_{state}{'Highlighted' if hl else 'NonHighlighted'}_icon"
                out.append((name, column_icon(n, state, hl)))
    out.append(("downrigger_left_column_arrow_icon", arrow(True)))
    out.append(("downrigger_right_column_arrow_icon", arrow(False)))
    out.append(("downrigger_actual_icon", weight()))
    out.append(("downrigger_cycle_top_icon", triangle(True, "Y")))
    out.append(("downrigger_cycle_bottom_icon", triangle(False, "Y")))
    out.append(("downrigger_cycle_line_icon", dot()))
    out.append(("downrigger_mode_offset_icon", mark("s")))
    out.append(("downrigger_mode_manual_icon", mark("y")))
    return out


def block():
    lines = [BEGIN]
    for name, img in icons():
        lines.append(f"icon {name} rle_transparent")
        lines.extend("".join(row) for row in img)
        lines.append("end")
        lines.append("")
    lines.append(END)
    return "\n".join(lines) + "\n"


def main(path):
    text = open(path).read()
    new = block()
    if BEGIN in text and END in text:
        start = text.index(BEGIN)
        end = text.index(END) + len(END) + 1
        text = text[:start] + new + text[end:]
    else:
        if not text.endswith("\n"):
            text += "\n"
        text += "\n" + new
    open(path, "w").write(text)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "tools/icongen/icons.txt")

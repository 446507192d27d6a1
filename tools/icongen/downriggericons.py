#!/usr/bin/env python3
"""Draws the downrigger views' icons as text drawings in icons.txt.

The numbered column icons of downriggers 1 to 6 in three states (active,
stopped, error), each highlighted (the selected downrigger and its link) or
not; the arrows beside the selected group of columns; the weight's mark and
the target marks of the three modes; the icons of the quick-menu items
(stop, park and activate all, park and activate one) and of the items of
the "OrdvanLink" sub menu. The drawings replace the block between
the two marker lines of icons.txt (appended when missing); tools/icongen
then compiles them:

    tools/icongen/downriggericons.py tools/icongen/icons.txt
"""
from icontext import blank, replace_block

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


# ---- the menu items' icons, 32 x 32 like the other quick-menu icons

Q = 32


def disc(img, cx, cy, r, colour, edge="K"):
    for y in range(len(img)):
        for x in range(len(img[0])):
            d = (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2
            if d <= r * r:
                img[y][x] = edge if d > (r - 1.2) ** 2 else colour


def box(img, x0, y0, x1, y1, colour):
    for y in range(y0, y1):
        for x in range(x0, x1):
            img[y][x] = colour


def ball(img, cx, cy, r=3):
    disc(img, cx, cy, r, "d")


def line(img, x, y0, y1, colour="K"):
    for y in range(y0, y1):
        img[y][x] = colour


def upright_arrow(img, cx, top, bottom, up, colour, head):
    """An arrow of a shaft 2 wide and a head `head` high, pointing up or down."""
    for y in range(top, bottom):
        inside = y - top if up else bottom - 1 - y
        if inside < head:
            half = inside
            for x in range(cx - half - 1, cx + half + 1):
                img[y][x] = colour
        else:
            img[y][cx - 1] = img[y][cx] = colour


def stop_all():
    img = blank(Q, Q)
    # An octagon, red with a black edge and a white bar.
    for y in range(2, 30):
        for x in range(2, 30):
            cut = min(y - 2, 29 - y, x - 2, 29 - x, 0)
            d = min(x - 2 + y - 2, 29 - x + y - 2, x - 2 + 29 - y, 29 - x + 29 - y)
            if d < 8 or cut < 0:
                continue
            edge = x in (2, 29) or y in (2, 29) or d in (8, 9)
            img[y][x] = "K" if edge else "R"
    box(img, 8, 14, 24, 18, "W")
    return img


def weights(up, count):
    img = blank(Q, Q)
    xs = [16] if count == 1 else [6, 16, 26]
    head = 7 if count == 1 else 4
    for cx in xs:
        if up:
            line(img, cx - 1, 0, 9)
            ball(img, cx - 0.5, 11)
            upright_arrow(img, cx, 16, 31, True, "L", head)
        else:
            line(img, cx - 1, 0, 20)
            ball(img, cx - 0.5, 23)
            upright_arrow(img, cx, 2, 17, False, "b", head)
    if not up:
        # The bottom the weights go toward.
        box(img, 0, 29, Q, 31, "O")
    return img


def setup():
    img = blank(Q, Q)
    # The boom off the gunwale, its line and the weight.
    box(img, 2, 26, 30, 30, "g")
    for i in range(22):
        x, y = 4 + i, 25 - i
        img[y][x] = img[y][x + 1] = "K"
    line(img, 26, 4, 20)
    ball(img, 26.5, 22)
    # A wheel of the reel at the foot of the boom.
    disc(img, 7, 22, 4, "l")
    return img


def missing():
    img = blank(Q, Q)
    for y in range(6, 26):
        for x in range(6, 26):
            edge = x in (6, 25) or y in (6, 25)
            img[y][x] = "d" if edge else "l"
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
    out.append(("quickvo_stop_all", stop_all()))
    out.append(("quickvo_park_all_icon", weights(True, 3)))
    out.append(("quickvo_activate_all_icon", weights(False, 3)))
    out.append(("quickvo_park_single_icon", weights(True, 1)))
    out.append(("quickvo_activate_single_icon", weights(False, 1)))
    out.append(("quickvo_downrigger_setup_icon", setup()))
    out.append(("missing_icon_icon1", missing()))
    return out


if __name__ == "__main__":
    replace_block(BEGIN, END, [(name, "rle_transparent", img) for name, img in icons()])

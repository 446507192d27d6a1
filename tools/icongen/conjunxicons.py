#!/usr/bin/env python3
"""Draws the sharing screens' icons as text drawings in icons.txt.

The mark of a side whose data changed, the small lock of a head that does
not take part, the waypoint and route marks of the count rows and the
twelve frames of the running synchronisation's bar (a lit block moving
along a bar of twelve). The drawings replace the block between the two
marker lines of icons.txt (appended when missing); tools/icongen then
compiles them:

    tools/icongen/conjunxicons.py tools/icongen/icons.txt
"""
from icontext import blank, fill_poly, replace_block

BEGIN = "# ---- sharing screens' icons (tools/icongen/conjunxicons.py) ----"
END = "# ---- end of sharing screens' icons ----"


def changes():
    # A yellow triangle with a black exclamation mark.
    img = blank(18, 16)
    fill_poly(img, [(9, 0), (18, 16), (0, 16)], "Y")
    for y in range(5, 11):
        img[y][8] = img[y][9] = "K"
    img[12][8] = img[12][9] = img[13][8] = img[13][9] = "K"
    return img


def lock():
    img = blank(12, 14)
    for y in range(0, 6):
        for x in (2, 3, 8, 9):
            img[y][x] = "d"
    for x in range(2, 10):
        img[0][x] = "d"
    for y in range(6, 14):
        for x in range(12):
            img[y][x] = "K" if x in (0, 11) or y in (6, 13) else "Y"
    img[9][5] = img[9][6] = img[10][5] = img[10][6] = "K"
    return img


def waypoint():
    img = blank(16, 16)
    fill_poly(img, [(8, 0), (16, 8), (8, 16), (0, 8)], "R")
    return img


def route():
    img = blank(20, 16)
    pts = [(1, 14), (7, 3), (13, 12), (18, 1)]
    for (x1, y1), (x2, y2) in zip(pts, pts[1:]):
        n = max(abs(x2 - x1), abs(y2 - y1))
        for i in range(n + 1):
            x = round(x1 + (x2 - x1) * i / n)
            y = round(y1 + (y2 - y1) * i / n)
            img[y][x] = "b"
    for x, y in pts:
        for dx in (-1, 0, 1):
            for dy in (-1, 0, 1):
                if 0 <= x + dx < 20 and 0 <= y + dy < 16:
                    img[y + dy][x + dx] = "R"
    return img


def bar(frame):
    w, h, cells = 98, 14, 12
    img = blank(w, h)
    for y in range(h):
        for x in range(w):
            if y in (0, h - 1) or x in (0, w - 1):
                img[y][x] = "K"
    for c in range(cells):
        x0 = 2 + c * 8
        lit = (c - frame) % cells in (0, 1, 2)
        colour = "L" if (c - frame) % cells == 0 else ("G" if lit else "l")
        for y in range(2, h - 2):
            for x in range(x0, x0 + 6):
                img[y][x] = colour
    return img


ENTRIES = [
    ("changes_icon", "rle_transparent", changes()),
    ("lock_small_conjunx_icon", "rle_transparent", lock()),
    ("Waypoint1_icon", "rle_transparent", waypoint()),
    ("route_icon", "rle_transparent", route()),
] + [(f"BarSync_{i + 1}_icon", "rle_transparent", bar(i)) for i in range(12)]

if __name__ == "__main__":
    replace_block(BEGIN, END, ENTRIES)

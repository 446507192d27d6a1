#!/usr/bin/env python3
"""Draws the weather overlay's icons as text drawings in icons.txt.

Lightning (16 x 18), hail and shear now and later (16 x 15, the "now" ones
framed in red), the forecast storm (16 x 15) and the three wind marks: calm
circle and strong-wind flag (34 x 34), moderate wind arrow (16 x 20). The
drawings replace the block between the two marker lines of icons.txt
(appended when missing); tools/icongen then compiles them:

    tools/icongen/weathericons.py tools/icongen/icons.txt
"""
import math

from icontext import blank, fill_poly, replace_block

BEGIN = "# ---- weather overlay icons (tools/icongen/weathericons.py) ----"
END = "# ---- end of weather overlay icons ----"


def lightning():
    g = blank(16, 18)
    fill_poly(g, [(9, 0), (3, 10), (7, 10), (5, 17), (13, 6), (9, 6), (12, 0)], "Y")
    return g


def frame(g, colour):
    h, w = len(g), len(g[0])
    for x in range(w):
        g[0][x] = g[h - 1][x] = colour
    for y in range(h):
        g[y][0] = g[y][w - 1] = colour


def hail(now):
    g = blank(16, 15)
    for cx, cy in ((5, 5), (11, 5), (8, 10)):
        for y in range(15):
            for x in range(16):
                if (x - cx) ** 2 + (y - cy) ** 2 <= 5:
                    g[y][x] = "W" if (x - cx) ** 2 + (y - cy) ** 2 < 3 else "K"
    if now:
        frame(g, "R")
    return g


def shear(now):
    g = blank(16, 15)
    for k, y in enumerate((4, 7, 10)):
        for x in range(2 + k, 14 - k):
            g[y][x] = "O"
            g[y + 1][x] = "K"
    if now:
        frame(g, "R")
    return g


def storm():
    g = blank(16, 15)
    fill_poly(g, [(1, 13), (8, 1), (15, 13)], "O", "K")
    for y in (5, 6, 7, 8, 10):
        g[y][8] = "K"
    return g


def wind_calm():
    g = blank(34, 34)
    for y in range(34):
        for x in range(34):
            r = math.hypot(x - 16.5, y - 16.5)
            if 12 <= r < 14:
                g[y][x] = "K"
            elif 9 <= r < 12:
                g[y][x] = "W"
    return g


def wind_moderate():
    g = blank(16, 20)
    fill_poly(g, [(8, 0), (15, 7), (10, 7), (10, 19), (6, 19), (6, 7), (1, 7)], "c")
    return g


def wind_strong():
    g = blank(34, 34)
    fill_poly(g, [(15, 2), (19, 2), (19, 31), (15, 31)], "K", "K")
    fill_poly(g, [(19, 2), (32, 6), (19, 11)], "R")
    fill_poly(g, [(19, 12), (30, 15), (19, 19)], "R")
    return g


def icons():
    return [
        ("SWXov_Lightning_icon", "rle_transparent", lightning()),
        ("SWXov_Hail5_icon", "rle_transparent", hail(True)),
        ("SWXov_Storm5_icon", "rle_transparent", shear(True)),
        ("SWXov_Hail15_icon", "rle_transparent", hail(False)),
        ("SWXov_Storm15_icon", "rle_transparent", shear(False)),
        ("SWXov_Storm20_icon", "rle_transparent", storm()),
        ("SWXov_WindC_icon", "rle_transparent", wind_calm()),
        ("SWXov_WindM_icon", "rle_transparent", wind_moderate()),
        ("SWXov_WindD_icon", "rle_transparent", wind_strong()),
    ]


if __name__ == "__main__":
    replace_block(BEGIN, END, icons())

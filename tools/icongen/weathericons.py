#!/usr/bin/env python3
"""Draws the weather overlay's icons as text drawings in icons.txt.

Lightning (16 x 18), hail now and hail (16 x 15), wind shear now, wind
shear and the forecast storm (16 x 15), and the three wind marks (calm
34 x 34, moderate 16 x 20, dangerous 34 x 34); widths first. The weather
data task measures them to thin the icons of a screen tile. The drawings
replace the block between the two marker lines of icons.txt (appended when
missing); tools/icongen then compiles them:

    tools/icongen/weathericons.py tools/icongen/icons.txt
"""
import math

from icontext import blank, fill_poly, replace_block

BEGIN = "# ---- weather overlay icons (tools/icongen/weathericons.py) ----"
END = "# ---- end of weather overlay icons ----"


def lightning():
    g = blank(16, 18)
    fill_poly(g, [(9, 0), (2, 10), (7, 10), (5, 18), (14, 6), (9, 6), (12, 0)], "Y")
    return g


def stones(count, fill):
    """Hail: a cloud with count stones under it."""
    g = blank(16, 15)
    fill_poly(g, [(1, 8), (2, 4), (6, 1), (11, 2), (15, 6), (14, 9)], "l")
    for k in range(count):
        x = 3 + k * 4
        for dy in range(2):
            for dx in range(2):
                g[11 + dy][x + dx] = fill
    return g


def shear(strokes, fill):
    """Wind shear: arrows of opposite sense, one above the other."""
    g = blank(16, 15)
    for k in range(strokes):
        y = 3 + 5 * k
        for x in range(2, 14):
            g[y][x] = fill
        tip = 14 if k % 2 == 0 else 1
        step = -1 if k % 2 == 0 else 1
        for d in range(1, 3):
            g[y - d][tip + step * d] = fill
            g[y + d][tip + step * d] = fill
    return g


def storm():
    g = blank(16, 15)
    fill_poly(g, [(1, 7), (3, 3), (8, 1), (13, 3), (15, 8), (12, 11), (4, 11)], "d")
    fill_poly(g, [(8, 8), (6, 14), (10, 10)], "Y", outline="Y")
    return g


def wind(w, h, barbs, fill):
    """A wind mark: a staff with barbs."""
    g = blank(w, h)
    cx = w // 2
    for y in range(2, h - 2):
        g[y][cx] = "K"
    for k in range(barbs):
        y = 2 + 3 * k
        for d in range(min(w // 2 - 1, 6)):
            if y + d // 2 < h:
                g[y + d // 2][cx + 1 + d] = fill
    if barbs == 0:
        r = min(w, h) // 2 - 2
        for a in range(0, 360, 6):
            x = int(round(w / 2 - 0.5 + r * math.cos(math.radians(a))))
            y = int(round(h / 2 - 0.5 + r * math.sin(math.radians(a))))
            g[y][x] = fill
    return g


def icons():
    return [
        ("SWXov_Lightning_icon", lightning()),
        ("SWXov_Hail5_icon", stones(3, "W")),
        ("SWXov_Hail15_icon", stones(2, "p")),
        ("SWXov_Storm5_icon", shear(2, "R")),
        ("SWXov_Storm15_icon", shear(2, "O")),
        ("SWXov_Storm20_icon", storm()),
        ("SWXov_WindC_icon", wind(34, 34, 0, "L")),
        ("SWXov_WindM_icon", wind(16, 20, 2, "O")),
        ("SWXov_WindD_icon", wind(34, 34, 4, "R")),
    ]


if __name__ == "__main__":
    replace_block(BEGIN, END, [(name, "transparent", img) for name, img in icons()])

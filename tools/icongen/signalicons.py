#!/usr/bin/env python3
"""Draws the weather receiver's signal-strength icons SWX_Sig0 to SWX_Sig5
(40 x 25, run-length with a transparent colour) as text drawings in
icons.txt: five bars rising from left to right, the first n of them filled
green for strength n, the others grey outlines; strength 0 crosses the bars
out in red. The drawings replace the block between the two marker lines of
icons.txt (appended when missing); tools/icongen then compiles them:

    tools/icongen/signalicons.py tools/icongen/icons.txt
"""
from icontext import blank, replace_block

BEGIN = "# ---- weather signal-strength icons (tools/icongen/signalicons.py) ----"
END = "# ---- end of weather signal-strength icons ----"

W, H = 40, 25
BARS = 5
BAR_W, GAP = 6, 2
LEFT = 1


def signal(n):
    g = blank(W, H)
    bottom = H - 2
    for k in range(BARS):
        x0 = LEFT + k * (BAR_W + GAP)
        top = bottom - (5 + 4 * k)
        filled = k < n
        for y in range(top, bottom + 1):
            for x in range(x0, x0 + BAR_W):
                edge = y in (top, bottom) or x in (x0, x0 + BAR_W - 1)
                if edge:
                    g[y][x] = "K" if filled else "d"
                else:
                    g[y][x] = "L" if filled else "l"
    if n == 0:
        # a red cross over the bars
        for t in range(0, 22):
            for d in (0, 1):
                x, y = 4 + t + d, 2 + t
                if 0 <= x < W and 0 <= y < H:
                    g[y][x] = "R"
                x = 25 - t + d
                if 0 <= x < W and 0 <= y < H:
                    g[y][x] = "R"
    return g


def icons():
    return [(f"SWX_Sig{n}", signal(n)) for n in range(BARS + 1)]


if __name__ == "__main__":
    replace_block(BEGIN, END, [(name, "rle_transparent", img) for name, img in icons()])

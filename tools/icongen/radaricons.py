#!/usr/bin/env python3
"""Draws the radar view's icons as text drawings in icons.txt.

The bearing scale of a north-up radar view (a mark every 10 degrees just
outside the 240-pixel range circle, longer every 30 degrees, the degrees
written every 30 degrees, 0 at the top), the check, up and down marks of
the heading-line, sector and EBL/VRM action boxes, the EBL 1 and 2 marks of
the EBL readouts and the pictures of the radar's quick items (start and
stop transmission, STC, gain, FTC, range).
The drawings replace the block between the two marker lines of icons.txt
(appended when missing); tools/icongen then compiles them:

    tools/icongen/radaricons.py tools/icongen/icons.txt
"""
import math

from icontext import blank, fill_poly, replace_block

BEGIN = "# ---- radar view icons (tools/icongen/radaricons.py) ----"
END = "# ---- end of radar view icons ----"

# Digits of the bearing scale, 5 x 7.
DIGITS = {
    "0": ["01110", "10001", "10011", "10101", "11001", "10001", "01110"],
    "1": ["00100", "01100", "00100", "00100", "00100", "00100", "01110"],
    "2": ["01110", "10001", "00001", "00010", "00100", "01000", "11111"],
    "3": ["11110", "00001", "00001", "01110", "00001", "00001", "11110"],
    "4": ["00010", "00110", "01010", "10010", "11111", "00010", "00010"],
    "5": ["11111", "10000", "11110", "00001", "00001", "10001", "01110"],
    "6": ["00110", "01000", "10000", "11110", "10001", "10001", "01110"],
    "7": ["11111", "00001", "00010", "00100", "01000", "01000", "01000"],
    "8": ["01110", "10001", "10001", "01110", "10001", "10001", "01110"],
    "9": ["01110", "10001", "10001", "01111", "00001", "00010", "01100"],
}


def put(g, x, y, c):
    if 0 <= y < len(g) and 0 <= x < len(g[0]):
        g[y][x] = c


def line(g, x0, y0, x1, y1, c):
    n = int(max(abs(x1 - x0), abs(y1 - y0))) + 1
    for i in range(n + 1):
        t = i / n
        put(g, int(round(x0 + (x1 - x0) * t)), int(round(y0 + (y1 - y0) * t)), c)


def text(g, x, y, s, c):
    for k, ch in enumerate(s):
        for row, bits in enumerate(DIGITS[ch]):
            for col, bit in enumerate(bits):
                if bit == "1":
                    put(g, x + 6 * k + col, y + row, c)


def bearing_scale():
    # The range circle's radius is 240 pixels; the degrees stand 12 pixels
    # outside it, so the picture is 2 x 262 + 1 pixels square, its centre
    # on the view's centre.
    r = 240
    size = 2 * 262 + 1
    c = size // 2
    g = blank(size, size)
    for deg in range(0, 360, 10):
        a = math.radians(deg)
        inner = r - 8 if deg % 30 == 0 else r - 4
        sx, sy = math.sin(a), -math.cos(a)
        line(g, c + sx * inner, c + sy * inner, c + sx * r, c + sy * r, "g")
        if deg % 30 == 0:
            s = str(deg)
            tx = int(round(c + sx * (r + 12))) - (6 * len(s) - 1) // 2
            ty = int(round(c + sy * (r + 12))) - 3
            text(g, tx, ty, s, "l")
    return g


def check():
    g = blank(16, 16)
    fill_poly(g, [(1, 8), (4, 5), (7, 8), (13, 1), (15, 4), (7, 14)], "L")
    return g


def arrow(up):
    g = blank(16, 16)
    pts = [(8, 1), (15, 9), (11, 9), (11, 15), (5, 15), (5, 9), (1, 9)]
    if not up:
        pts = [(x, 16 - y) for x, y in pts]
    fill_poly(g, pts, "L")
    return g


def ebl(n):
    # A bearing line from a corner with the line's number beside it.
    g = blank(18, 14)
    fill_poly(g, [(0, 13), (1, 12), (12, 1), (13, 2), (2, 13)], "y", "y")
    text(g, 12, 7, str(n), "W")
    return g


def quick(kind):
    g = blank(32, 32)
    if kind in ("start", "stop"):
        # The antenna on its mast, sending.
        fill_poly(g, [(4, 9), (27, 9), (27, 14), (4, 14)], "l")
        fill_poly(g, [(14, 14), (17, 14), (17, 29), (14, 29)], "d")
        for k in range(3):
            rr = 4 + 3 * k
            for t in range(-40, 41, 4):
                a = math.radians(t)
                put(g, int(round(16 + rr * math.sin(a))), int(round(8 - rr * math.cos(a))) - 1, "L")
        if kind == "stop":
            for d in range(-1, 2):
                line(g, 3 + d, 3, 28 + d, 28, "R")
                line(g, 28 + d, 3, 3 + d, 28, "R")
    elif kind == "stc":
        # Sea clutter: waves dying away from the centre.
        for k, amp in enumerate((4, 3, 2)):
            y0 = 8 + 8 * k
            for x in range(2, 30):
                put(g, x, int(round(y0 + amp * math.sin(x / 2.5))), "b")
                put(g, x, int(round(y0 + 1 + amp * math.sin(x / 2.5))), "b")
    elif kind == "gain":
        # Bars rising.
        for k in range(5):
            h = 5 + 5 * k
            fill_poly(g, [(2 + 6 * k, 30), (6 + 6 * k, 30), (6 + 6 * k, 30 - h), (2 + 6 * k, 30 - h)], "L")
    elif kind == "ftc":
        # Rain: drops in slanted lines.
        for k in range(5):
            for j in range(3):
                x, y = 4 + 6 * k - 2 * j, 6 + 9 * j
                line(g, x + 3, y, x, y + 6, "s")
    elif kind == "range":
        # Range rings about the antenna.
        for rr in (5, 10, 14):
            for t in range(0, 360, 2):
                a = math.radians(t)
                put(g, int(round(16 + rr * math.cos(a))), int(round(16 + rr * math.sin(a))), "L")
        fill_poly(g, [(15, 15), (17, 15), (17, 17), (15, 17)], "W", "W")
    return g


def icons():
    return [
        ("Bearing_Scale_NUP", "rle_transparent", bearing_scale()),
        ("Radar_Check_icon_B", "rle_transparent", check()),
        ("Radar_up_icon", "rle_transparent", arrow(True)),
        ("Radar_down_icon", "rle_transparent", arrow(False)),
        ("EBL1_Icon", "rle_transparent", ebl(1)),
        ("EBL2_Icon", "rle_transparent", ebl(2)),
        ("RadarQuickvo_icon_Strans_32bit", "rle_transparent", quick("start")),
        ("RadarQuickvo_icon_Xtrans_32bit", "rle_transparent", quick("stop")),
        ("RadarQuickvo_icon_STC", "rle_transparent", quick("stc")),
        ("RadarQuickvo_icon_Gain_2b", "rle_transparent", quick("gain")),
        ("RadarQuickvo_icon_FTC", "rle_transparent", quick("ftc")),
        ("RadarQuickvo_icon_Range_32bit", "rle_transparent", quick("range")),
    ]


if __name__ == "__main__":
    replace_block(BEGIN, END, icons())

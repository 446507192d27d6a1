#!/usr/bin/env python3
"""Draws the navigation overlay's icons as text drawings in icons.txt.

The boat symbols at nine headings in three sizes, the boat at rest, the
north-arrow box and arrow, the proximity flag pieces, the decluttered and
route-start waypoint marks, the recorded autopilot track's mark, the waypoint icons of other units (the large
waypoint icons with blue in place of red), the waypoint manager's marks and
the AIS target symbols (eight families in three colourings at nine headings,
the course line's end circle and the closest-approach cross), and the start
and end marks of the recorded autopilot tracks, the weather view's city
marker, the barometer's weather pictures and trend arrows; for the highway view the AIS vessels seen from astern, the waypoint
and recorded-track pins, the compass posts and the track dots from the
bottom of the view to the horizon.
The drawings replace the block between the two marker lines of icons.txt
(appended when missing); tools/icongen then compiles them:

    tools/icongen/navicons.py tools/icongen/icons.txt
"""
import math
import re
import sys

from icontext import blank, fill_poly

BEGIN = "# ---- navigation overlay icons (tools/icongen/navicons.py) ----"
END = "# ---- end of navigation overlay icons ----"


def boat(w, h, degrees, scale):
    # Hull in units of the large symbol, bow up, turned clockwise.
    hull = [(0, -18), (6, -8), (8, 2), (7, 16), (-7, 16), (-8, 2), (-6, -8)]
    a = math.radians(degrees)
    cx, cy = w / 2.0, h / 2.0
    pts = [(cx + scale * (x * math.cos(a) - y * math.sin(a)), cy + scale * (x * math.sin(a) + y * math.cos(a)))
           for x, y in hull]
    g = blank(w, h)
    fill_poly(g, pts, "O")
    # A cabin mark toward the bow.
    cab = [(0, -8), (3, -2), (3, 6), (-3, 6), (-3, -2)]
    cpts = [(cx + scale * (x * math.cos(a) - y * math.sin(a)), cy + scale * (x * math.sin(a) + y * math.cos(a)))
            for x, y in cab]
    g2 = blank(w, h)
    fill_poly(g2, cpts, "W", "W")
    for y in range(h):
        for x in range(w):
            if g2[y][x] == "W" and g[y][x] == "O":
                g[y][x] = "W"
    return g


def circle(w, h, r, fill, outline="K"):
    g = blank(w, h)
    cx, cy = (w - 1) / 2.0, (h - 1) / 2.0
    for y in range(h):
        for x in range(w):
            d = math.hypot(x - cx, y - cy)
            if d <= r - 1:
                g[y][x] = fill
            elif d <= r:
                g[y][x] = outline
    return g


def stationary():
    g = circle(40, 39, 12.5, "O")
    cx, cy = 19.5, 19
    for y in range(39):
        for x in range(40):
            if math.hypot(x - cx, y - cy) <= 3:
                g[y][x] = "K"
    return g


def nup_box():
    w, h = 99, 29
    g = blank(w, h)
    for y in range(h):
        for x in range(w):
            corner = min(x, w - 1 - x) < 4 and min(y, h - 1 - y) < 4
            if corner and math.hypot(min(x, w - 1 - x) - 3.5, min(y, h - 1 - y) - 3.5) > 4:
                continue
            g[y][x] = "W"
    for y in range(h):
        for x in range(w):
            if g[y][x] != ".":
                edge = any(not (0 <= x + dx < w and 0 <= y + dy < h) or g[y + dy][x + dx] == "."
                           for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
                if edge:
                    g[y][x] = "K"
    return g


def nup_arrow():
    g = circle(42, 42, 20.5, "W")
    # An arrow pointing up, red head over a black tail.
    head = [(21, 4), (31, 24), (21, 19), (11, 24)]
    tail = [(21, 19), (31, 24), (21, 38), (11, 24)]
    g2 = blank(42, 42)
    fill_poly(g2, tail, "d")
    for y in range(42):
        for x in range(42):
            if g2[y][x] != ".":
                g[y][x] = g2[y][x]
    g3 = blank(42, 42)
    fill_poly(g3, head, "R")
    for y in range(42):
        for x in range(42):
            if g3[y][x] != ".":
                g[y][x] = g3[y][x]
    return g


def flag_staff(left):
    # 32 x 59: the staff at one side and the banner's first 30 columns at the
    # top 37 rows.
    w, h = 32, 59
    g = blank(w, h)
    for y in range(h):
        for x in range(w):
            sx = x if not left else w - 1 - x
            if sx <= 2:
                g[y][x] = "K" if sx != 1 else "d"
            elif y < 37:
                g[y][x] = "K" if y in (0, 36) else "y"
    return g


def banner_slice():
    g = blank(5, 37)
    for y in range(37):
        for x in range(5):
            g[y][x] = "K" if y in (0, 36) else "y"
    return g


def banner_end(right):
    w, h = 13, 37
    g = blank(w, h)
    for y in range(h):
        for x in range(w):
            sx = x if right else w - 1 - x
            # Rounded far end.
            if sx > 8 and math.hypot(sx - 8, min(y, h - 1 - y) < 5 and (5 - min(y, h - 1 - y)) or 0) > 4.5:
                continue
            edge = y in (0, 36) or sx >= 11 or (sx > 8 and min(y, h - 1 - y) < 5 and
                                                math.hypot(sx - 8, 5 - min(y, h - 1 - y)) > 3.5)
            g[y][x] = "K" if edge else "y"
    return g


def dctr(fill):
    return circle(14, 13, 5.0, fill)


def route_start():
    g = circle(24, 24, 11.0, "L")
    for y in range(24):
        for x in range(24):
            if 8 <= x <= 9 and 5 <= y <= 18:
                g[y][x] = "K"
            if 10 <= x <= 16 and 5 <= y <= 10:
                g[y][x] = "W"
    return g


def small_mark(kind):
    g = blank(16, 16)
    if kind == "visible" or kind == "not_visible":
        for y in range(16):
            for x in range(16):
                d = ((x - 7.5) / 7.5) ** 2 + ((y - 7.5) / 4.5) ** 2
                if d <= 1:
                    g[y][x] = "W" if d < 0.75 else "K"
                if math.hypot(x - 7.5, y - 7.5) <= 2.5:
                    g[y][x] = "K"
        if kind == "not_visible":
            for i in range(16):
                for t in (0, 1):
                    if 0 <= i + t < 16:
                        g[i][min(15, i + t)] = "R"
    elif kind == "check":
        for x, y in [(2, 8), (3, 9), (4, 10), (5, 11), (6, 12), (7, 11), (8, 10), (9, 9), (10, 8), (11, 7),
                     (12, 6), (13, 5), (14, 4)]:
            for t in (0, 1, 2):
                if y - t >= 0:
                    g[y - t][x] = "L"
    elif kind == "lock":
        for y in range(16):
            for x in range(16):
                if 7 <= y <= 14 and 3 <= x <= 12:
                    g[y][x] = "K" if y in (7, 14) or x in (3, 12) else "Y"
                elif 1 <= y <= 6 and 5 <= x <= 10 and math.hypot(x - 7.5, y - 6) <= 4.5 and \
                        math.hypot(x - 7.5, y - 6) >= 2.5:
                    g[y][x] = "d"
    return g


def recorded_track():
    # A dotted trail ending in an arrowhead, 20 x 20.
    g = blank(20, 20)
    for i in range(0, 14, 3):
        x, y = 2 + i, 17 - int(i * 0.8)
        for dx in (0, 1):
            for dy in (0, 1):
                g[y - dy][x + dx] = "b"
    head = [(19, 2), (17, 12), (10, 5)]
    g2 = blank(20, 20)
    fill_poly(g2, head, "b")
    for y in range(20):
        for x in range(20):
            if g2[y][x] != ".":
                g[y][x] = g2[y][x]
    return g


# AIS target families: hull outline (bow up, units of a 34 x 33 symbol
# centred on 0, 0), the deck mark and the normal fill.
AIS_FAMILIES = [
    ("dredge", [(0, -15), (5, -8), (6, 13), (-6, 13), (-6, -8)], [(-1, -4), (1, -4), (1, 10), (-1, 10)], "O"),
    ("cargo", [(0, -15), (5, -9), (5, 14), (-5, 14), (-5, -9)], [(-3, -4), (3, -4), (3, 10), (-3, 10)], "L"),
    ("passenger", [(0, -15), (6, -6), (6, 10), (3, 14), (-3, 14), (-6, 10), (-6, -6)],
     [(-3, -3), (3, -3), (3, 7), (-3, 7)], "b"),
    ("tug", [(0, -11), (6, -4), (6, 9), (-6, 9), (-6, -4)], [(-2, -2), (2, -2), (2, 4), (-2, 4)], "Y"),
    ("law", [(0, -15), (5, -7), (5, 13), (-5, 13), (-5, -7)], [(0, -5), (3, 2), (0, 8), (-3, 2)], "B"),
    ("tow", [(0, -15), (5, -8), (5, 8), (-5, 8), (-5, -8)], [(-1, 8), (1, 8), (1, 15), (-1, 15)], "c"),
    ("sail", [(0, -15), (5, -5), (4, 13), (-4, 13), (-5, -5)], [(0, -9), (3, 8), (0, 8)], "W"),
    ("unknown", [(0, -14), (7, 12), (0, 7), (-7, 12)], [], "y"),
]
AIS_COLOURINGS = [("", None), ("grey", "g"), ("red", "R")]


def ais_boat(hull, mark, fill, degrees):
    w, h = 34, 33
    a = math.radians(degrees)
    cx, cy = w / 2.0, h / 2.0

    def turn(poly):
        return [(cx + x * math.cos(a) - y * math.sin(a), cy + x * math.sin(a) + y * math.cos(a)) for x, y in poly]

    g = blank(w, h)
    fill_poly(g, turn(hull), fill)
    if mark:
        g2 = blank(w, h)
        fill_poly(g2, turn(mark), "K", "K")
        for y in range(h):
            for x in range(w):
                if g2[y][x] != "." and g[y][x] != ".":
                    g[y][x] = "K" if fill != "B" else "W"
    return g


def ais_circle():
    g = blank(8, 7)
    for y in range(7):
        for x in range(8):
            d = math.hypot(x - 3.5, y - 3)
            if 2.0 <= d <= 3.6:
                g[y][x] = "K"
    return g


def red_x():
    g = blank(14, 17)
    for y in range(17):
        t = y / 16.0
        for x in (round(t * 13), round((1 - t) * 13)):
            for dx in (-1, 0, 1):
                if 0 <= x + dx < 14:
                    g[y][x + dx] = "R"
    return g


def sternix_mark(end):
    # 18 x 18: the start a green disc with a white core, the end a red disc
    # with a black bar across.
    g = circle(18, 18, 8.5, "R" if end else "L")
    for y in range(18):
        for x in range(18):
            d = math.hypot(x - 8.5, y - 8.5)
            if end and 7 <= y <= 10 and d <= 6.5:
                g[y][x] = "K"
            if not end and d <= 3.5:
                g[y][x] = "W"
    return g


def swx_city():
    # The weather city marker: a black-rimmed orange dot, white at its heart.
    g = blank(8, 7)
    for y in range(7):
        for x in range(8):
            d = math.hypot(x - 3.5, y - 3)
            if d <= 3.6:
                g[y][x] = "K" if d >= 2.4 else ("W" if d < 1.0 else "O")
    return g


# ---- the highway (perspective) view's marks
def pin(head, needle, outline, w=10, h=26):
    # A map pin standing on its lower-left corner: a round head over a
    # needle whose tip is the bottom row's second column.
    g = blank(w, h)
    cx, cy, r = 4.5, 4.5, 4.5
    for y in range(h):
        for x in range(w):
            d = math.hypot(x - cx, y - cy)
            if d <= r - 1.2:
                g[y][x] = head
            elif d <= r:
                g[y][x] = outline
    for y in range(9, h):
        # The needle leans from under the head to the tip at column 1.
        t = (y - 9) / float(h - 1 - 9)
        x = int(round(4 + (1 - 4) * t))
        g[y][x] = needle
        if y < h - 4:
            g[y][x + 1] = needle
    # A highlight on the head.
    g[2][3] = "W"
    g[3][3] = "W" if head != "W" else "l"
    return g


def post(h):
    # A compass post: a white stake with a black outline, 6 wide.
    g = blank(6, h)
    for y in range(h):
        for x in range(1, 5):
            g[y][x] = "K" if x in (1, 4) or y in (0, h - 1) else "W"
    return g


def track_dot(k, fill):
    # Eleven dots from the bottom of the view (k 1, largest) to the
    # horizon (k 11, smallest), all 6 x 6.
    r = 3.0 - 2.0 * (k - 1) / 10.0
    g = blank(6, 6)
    for y in range(6):
        for x in range(6):
            d = math.hypot(x - 2.5, y - 2.5)
            if d <= r - 0.9:
                g[y][x] = fill
            elif d <= r:
                g[y][x] = "K"
    if r < 1.4:
        for y in (2, 3):
            for x in (2, 3):
                g[y][x] = fill
    return g


def ais_birds_eye(fill, mark_fill, family):
    # A vessel seen from astern and above, 34 x 41, standing on the bottom
    # row: the hull, the superstructure by family and its wake line.
    w, h = 34, 41
    g = blank(w, h)
    hull = [(3, 26), (31, 26), (27, 38), (7, 38)]
    fill_poly(g, hull, fill)
    tops = {
        "dredge": [(10, 14), (15, 14), (15, 26), (10, 26)],
        "cargo": [(6, 16), (28, 16), (28, 26), (6, 26)],
        "passenger": [(7, 12), (27, 12), (27, 26), (7, 26)],
        "tug": [(11, 10), (23, 10), (23, 26), (11, 26)],
        "law": [(10, 12), (24, 12), (24, 26), (10, 26)],
        "tow": [(12, 14), (22, 14), (22, 26), (12, 26)],
        "sail": [(16, 1), (17, 1), (27, 24), (16, 24)],
        "unknown": [(12, 16), (22, 16), (22, 26), (12, 26)],
    }
    top = blank(w, h)
    fill_poly(top, tops[family], mark_fill)
    for y in range(h):
        for x in range(w):
            if top[y][x] != ".":
                g[y][x] = top[y][x]
    if family == "sail":
        for y in range(0, 27):
            g[y][16] = "K"
    if family == "dredge":
        for y in range(8, 26):
            g[y][24] = "K"
        for x in range(16, 29):
            g[8][x] = "K"
    for x in range(9, 26):
        g[40][x] = "s"
        g[39][x] = "s" if 11 <= x <= 23 else g[39][x]
    return g


def weather(kind, scale, margin=0):
    # The barometer's weather pictures, drawn on a 48 x 40 grid and scaled:
    # a sun, a sun behind a cloud, a cloud, a cloud with rain. A margin of
    # clear columns on the left lets the view's readout run under it.
    w, h = int(48 * scale), int(40 * scale)
    g = blank(w, h)

    def disc(cx, cy, r, fill, outline):
        for y in range(h):
            for x in range(w):
                d = math.hypot((x + 0.5) / scale - cx, (y + 0.5) / scale - cy)
                if d <= r - 1.2 / scale:
                    g[y][x] = fill
                elif d <= r:
                    g[y][x] = outline

    def rays(cx, cy, r0, r1):
        for k in range(8):
            a = math.radians(45 * k)
            for t in range(int(r0 * scale * 4), int(r1 * scale * 4) + 1):
                x = int(cx * scale + math.cos(a) * t / 4.0)
                y = int(cy * scale + math.sin(a) * t / 4.0)
                for dx in (0, 1):
                    if 0 <= x + dx < w and 0 <= y < h:
                        g[y][x + dx] = "O"

    def cloud(ox, oy, fill):
        for cx, cy, r in ((ox + 10, oy + 8, 7), (ox + 20, oy + 5, 9), (ox + 30, oy + 9, 6)):
            disc(cx, cy, r, fill, "d")
        for y in range(int((oy + 9) * scale), min(h, int((oy + 15) * scale))):
            for x in range(int((ox + 4) * scale), int((ox + 36) * scale)):
                if x < w:
                    g[y][x] = "d" if y == int((oy + 15) * scale) - 1 else fill

    if kind == "sun":
        rays(24, 20, 12, 18)
        disc(24, 20, 10, "Y", "O")
    elif kind == "sun_cloud":
        rays(30, 14, 10, 14)
        disc(30, 14, 8, "Y", "O")
        cloud(2, 16, "W")
    elif kind == "cloud":
        cloud(6, 10, "l")
    else:
        cloud(6, 4, "g")
        for x0 in (14, 22, 30):
            for t in range(int(14 * scale)):
                x, y = int((x0 - t / (3.0 * scale)) * scale), int(24 * scale) + t
                if 0 <= x < w and y < h:
                    g[y][x] = "b"
                    if x + 1 < w:
                        g[y][x + 1] = "b"
    return [["."] * margin + row for row in g]


def trend_arrow(direction, size):
    # The barometer's trend arrows: up, level (pointing right) or down.
    g = blank(size, size)
    s = size / 24.0
    up = [(12, 1), (22, 11), (16, 11), (16, 23), (8, 23), (8, 11), (2, 11)]
    turn = {"up": lambda x, y: (x, y), "down": lambda x, y: (x, 24 - y), "level": lambda x, y: (24 - y, x)}[direction]
    fill_poly(g, [(turn(x, y)[0] * s, turn(x, y)[1] * s) for x, y in up], "L" if direction == "up" else
              "R" if direction == "down" else "Y")
    return g


def text(name, layout, g):
    return ["icon %s %s" % (name, layout)] + ["".join(r) for r in g] + ["end", ""]


def remote_icons(source):
    # The other units' icons: the large icons with red turned blue.
    out = []
    for n in range(72):
        m = re.search(r"^icon NAV_WaypointLarge%02d_icon (\w+)\n(.*?)\nend$" % n, source, re.M | re.S)
        if m is None:
            sys.exit("navicons: NAV_WaypointLarge%02d_icon not found" % n)
        rows = m.group(2).replace("R", "b").split("\n")
        out += ["icon NAV_WaypointRemote%02d_icon %s" % (n, m.group(1))] + rows + ["end", ""]
    return out


def main():
    path = sys.argv[1]
    src = open(path).read()
    if BEGIN in src:
        head = src[:src.index(BEGIN)]
        tail = src[src.index(END) + len(END):].lstrip("\n")
    else:
        head, tail = src.rstrip("\n") + "\n\n", ""
    lines = [BEGIN, "# Generated: edit navicons.py, not these drawings.", ""]
    sizes = {"small": (20, 19, 0.5), "medium": (30, 30, 0.75), "": (40, 39, 1.0)}
    for group, (w, h, s) in sizes.items():
        for deg in range(0, 90, 10):
            ww, hh = (38, 38) if group == "" and deg in (40, 50) else (w, h)
            name = "boat_icon_%d%s" % (deg, "_" + group if group else "")
            lines += text(name, "transparent", boat(ww, hh, deg, s * (0.92 if (ww, hh) == (38, 38) else 1.0)))
    lines += text("boat_icon_stationary", "transparent", stationary())
    lines += text("NupBox", "transparent", nup_box())
    lines += text("NupArrow", "image32", nup_arrow())
    lines += text("PBox_R", "transparent", flag_staff(False))
    lines += text("PBox_L", "transparent", flag_staff(True))
    lines += text("PBox_Middle", "transparent", banner_slice())
    lines += text("PBox_End_R", "transparent", banner_end(True))
    lines += text("PBox_End_L", "transparent", banner_end(False))
    lines += text("Waypoint_dctr_icon", "transparent", dctr("R"))
    lines += text("Waypoint_dctr_remote_icon", "transparent", dctr("b"))
    lines += text("WaypointStart_icon", "transparent", route_start())
    for kind in ("visible", "not_visible", "check", "lock"):
        name = "wpt_mngmnt_%s" % kind + ("" if kind == "check" else "_icon")
        lines += text(name, "transparent", small_mark(kind))
    lines += text("NAV_RecordedTrack_icon", "transparent", recorded_track())
    for family, hull, mark, fill in AIS_FAMILIES:
        for colouring, over in AIS_COLOURINGS:
            for deg in range(0, 90, 10):
                name = "%s_boat_%s%d" % (family, colouring, deg)
                lines += text(name, "rle_transparent", ais_boat(hull, mark, over or fill, deg))
    lines += text("sternixStart_icon", "transparent", sternix_mark(False))
    lines += text("sternixEnd_icon", "transparent", sternix_mark(True))
    lines += text("AIS_circle", "rle_transparent", ais_circle())
    lines += text("red_x_icon", "rle_transparent", red_x())
    lines += text("SWX_city_icon", "transparent", swx_city())
    for family, hull, mark, fill in AIS_FAMILIES:
        for colouring, over in AIS_COLOURINGS:
            name = "%s_boat_birds_eye%s" % (family, "_" + colouring if colouring else "")
            lines += text(name, "transparent", ais_birds_eye(over or fill, "W" if over is None else over, family))
    lines += text("Wpt_pin_icon", "transparent", pin("R", "W", "K"))
    lines += text("Wpt_pin_blk_icon", "transparent", pin("R", "K", "K"))
    lines += text("Wpt_pin_start_icon", "transparent", pin("L", "K", "K"))
    lines += text("Wpt_pin_end_icon", "transparent", pin("R", "K", "K"))
    lines += text("Wpt_pin_start_wht_icon", "transparent", pin("L", "W", "W"))
    lines += text("Wpt_pin_end_wht_icon", "transparent", pin("R", "W", "W"))
    lines += text("PostSm_icon", "transparent", post(8))
    lines += text("PostLrg_icon", "transparent", post(18))
    for k in range(1, 12):
        lines += text("Wpt_Temp%d" % k, "transparent", track_dot(k, "O"))
    for k in range(1, 12):
        lines += text("Wpt_Save%d" % k, "transparent", track_dot(k, "b"))
    for name, kind in (("Sun", "sun"), ("SunCl", "sun_cloud"), ("Cl", "cloud"), ("ClRain", "rain")):
        lines += text(name + "_icon", "rle_transparent", weather(kind, 2.0, 40))
    for name, kind in (("SmSun", "sun"), ("SmSunCl", "sun_cloud"), ("Smcloud", "cloud"), ("SmClRain", "rain")):
        lines += text(name + "_icon", "rle_transparent", weather(kind, 1.0))
    for large, small, direction in (("LrgUpArrow", "Uparrow", "up"), ("LrgHorArrow", "Horarrow", "level"),
                                    ("LrgDArrow", "DArrow", "down")):
        lines += text(large + "_icon", "rle_transparent", trend_arrow(direction, 48))
        lines += text(small + "_icon", "rle_transparent", trend_arrow(direction, 24))
    lines += remote_icons(src)
    lines += [END, ""]
    open(path, "w").write(head + "\n".join(lines) + ("\n" + tail if tail else ""))


if __name__ == "__main__":
    main()

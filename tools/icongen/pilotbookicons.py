#!/usr/bin/env python3
"""Draws the pilot-book view's buttons and scroll bar as text drawings in
icons.txt: the scroll arrows (normal, pressed, unavailable), the scroll
thumb's caps and middle row (normal and while scrolling), and the previous,
home and next buttons (normal, selected, unavailable). The drawings replace
the block between the two marker lines of icons.txt (appended when
missing); tools/icongen then compiles them:

    python3 tools/icongen/pilotbookicons.py tools/icongen/icons.txt
"""
from icontext import blank, fill_poly, replace_block

BEGIN = "# ---- pilot-book view icons (tools/icongen/pilotbookicons.py) ----"
END = "# ---- end of pilot-book view icons ----"

# Colours of the three looks: body, rim.
NORMAL = ("d", "K")
SELECTED = ("O", "K")
UNAVAILABLE = ("l", "g")


def scroll_arrow(up, look, w=21, h=17):
    g = blank(w, h)
    body, rim = look
    # A raised button face with a triangle on it.
    for y in range(h):
        for x in range(w):
            g[y][x] = rim if x in (0, w - 1) or y in (0, h - 1) else "W" if look is SELECTED else "l"
    if look is UNAVAILABLE:
        for y in range(1, h - 1):
            for x in range(1, w - 1):
                g[y][x] = "W"
    cx = w / 2.0
    tri = [(cx, 3.5), (w - 4.0, h - 4.0), (4.0, h - 4.0)] if up else [(4.0, 4.0), (w - 4.0, 4.0), (cx, h - 3.5)]
    fill_poly(g, tri, body, rim)
    return g


def thumb(part, look):
    body, rim = look
    w = 21
    h = 1 if part == "middle" else 5
    g = blank(w, h)
    for y in range(h):
        for x in range(1, w - 1):
            g[y][x] = rim if x in (1, w - 2) else body
    if part == "top":
        g[0] = ["."] * 3 + [rim] * (w - 6) + ["."] * 3
    if part == "bottom":
        g[h - 1] = ["."] * 3 + [rim] * (w - 6) + ["."] * 3
    return g


def nav_arrow(right, look, w=28, h=24):
    g = blank(w, h)
    body, rim = look
    # Shaft and head pointing left or right.
    pts = [(2, 12), (13, 2), (13, 8), (26, 8), (26, 16), (13, 16), (13, 22)]
    if right:
        pts = [(w - x, y) for x, y in pts]
    fill_poly(g, pts, body, rim)
    return g


def home(look, w=26, h=24):
    g = blank(w, h)
    body, rim = look
    fill_poly(g, [(13, 1), (25, 12), (21, 12), (21, 23), (5, 23), (5, 12), (1, 12)], body, rim)
    # The door.
    for y in range(15, 23):
        for x in range(11, 15):
            g[y][x] = "W" if look is not UNAVAILABLE else "g"
    return g


def main():
    entries = []
    looks = (("", NORMAL), ("_sel", SELECTED))
    for up, name in ((True, "scroll_up_arrow"), (False, "scroll_down_arrow")):
        for suffix, look in looks:
            entries.append((name + suffix + "_icon", "transparent", scroll_arrow(up, look)))
        entries.append((name + "_unavailable_icon", "transparent", scroll_arrow(up, UNAVAILABLE, 19, 15)))
    for part in ("top", "middle", "bottom"):
        for suffix, look in looks:
            entries.append(("scroll_indicator_%s%s_icon" % (part, suffix), "transparent", thumb(part, look)))
    for right, name in ((False, "previous_arrow"), (True, "next_arrow")):
        for suffix, look in looks + (("_unavail", UNAVAILABLE),):
            entries.append((name + suffix + "_icon", "transparent", nav_arrow(right, look)))
    for suffix, look in looks + (("_unavail", UNAVAILABLE),):
        entries.append(("Home" + suffix + "_icon", "transparent", home(look)))
    replace_block(BEGIN, END, entries)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Makes the pictures of the NMEA 2000 gauge, data and engine views
(data/gauge_pictures.cpp, data/gauge_pictures.h): simple shapes of the sizes
the views place them at.

IMAGE pictures are 16-bit run-length words, IMAGE32 pictures red, green,
blue, alpha elements, both with rows from the bottom up (source/graphics/
g_image.h). Pictures that are drawn turned (pointers and marks) are stored
plain; the others with runs.

Run from the source root: python3 tools/picturegen/make_gauge_pictures.py
"""
import math

W, H = 800, 600
CLEAR = (0, 0, 0, 0)


def c16(r, g, b):
    v = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)
    return 0xFFDF if v == 0xFFFF else v  # 0xFFFF is the run code


def image16(w, h, px):
    """px(x, y) -> (r, g, b); y upwards from the bottom row."""
    words = []
    for y in range(h):
        last, x = 0x0000, 0
        while x < w:
            c = c16(*px(x, y))
            n = 1
            while x + n < w and c16(*px(x + n, y)) == c:
                n += 1
            if c != last:
                words.append(c)
                last = c
                x += 1
                n -= 1
            while n > 0:
                k = min(n, 0xFFFE)
                words += [0xFFFF, k]
                x += k
                n -= k
    return words


def image32(w, h, px, plain=False):
    """px(x, y) -> (r, g, b, a)."""
    out = []
    for y in range(h):
        x = 0
        while x < w:
            e = px(x, y)
            if e[3] == 0:
                e = CLEAR
            elif e[0] == 90:
                e = (91,) + tuple(e[1:])
            out.append(e)
            n = 1
            if not plain:
                while x + n < w and n < 65535 and (px(x + n, y) if px(x + n, y)[3] else CLEAR) == e:
                    n += 1
                if n > 1:
                    out.append((90, (n - 1) & 255, (n - 1) >> 8, 0))
            x += n
    return out


def ring(w, r0, r1, colour):
    c = w / 2.0

    def px(x, y):
        d = math.hypot(x + 0.5 - c, y + 0.5 - c)
        return colour + (255,) if r0 <= d <= r1 else CLEAR
    return w, w, px


def rect(w, h, colour, border=None):
    def px(x, y):
        if border and (x < 2 or y < 2 or x >= w - 2 or y >= h - 2):
            return border + (255,)
        return colour + (255,)
    return w, h, px


def needle(w, h, colour):
    def px(x, y):
        half = (w / 2.0) * (1.0 - y / float(h)) + 0.5
        return colour + (255,) if abs(x + 0.5 - w / 2.0) <= half else CLEAR
    return w, h, px


def arrow(w, h, colour):
    def px(x, y):
        half = (w / 2.0) * (1.0 - y / float(h))
        return colour + (255,) if abs(x + 0.5 - w / 2.0) <= half else CLEAR
    return w, h, px


def circles(centres, r, face, rim):
    def px(x, y):
        for cx, cy in centres:
            d = math.hypot(x - cx, y - cy)
            if d <= r:
                return (rim if d > r - 4 else face)
        return None
    return px


# ------------------------------------------------------------ gauge view
def g_background(x, y):
    if x < 64 or x >= 736:  # the bar channels
        return (24, 28, 36) if 150 <= y <= 540 else (40, 48, 64)
    return (40 + y // 20, 48 + y // 20, 72 + y // 12)


def gauge_faces():
    inside = circles([(132, 130), (432, 130)], 128, (20, 24, 32, 255), (180, 180, 190, 255))

    def px(x, y):
        # The part above the chord where a 220-degree scale ends (the next
        # row's dial comes up to it).
        c = inside(x, y) if y >= 130 - 44 else None
        return c if c else CLEAR
    return 564, 260, px


def databox(x, y):
    if y >= 103 or x % 160 in (0, 1, 158, 159) or y < 2:
        return (120, 130, 140)
    return (230, 232, 236)


def gauge_merge(x, y):
    # Thin frames round the bar channels and a rule over the bottom boxes.
    if y in (104, 105) or ((x in (63, 64, 735, 736)) and 150 <= y <= 540):
        return (200, 200, 210, 255)
    return CLEAR


def d_background(x, y):
    top = 600 - y  # the rows of boxes, from the top
    if top in (1, 2, 206, 207, 402, 403, 508, 509) or x % 268 in (0, 1) and top < 402 or \
            (top >= 402 and x % 160 in (0, 1)):
        return (120, 130, 140, 255)
    return (232, 234, 238, 255)


# ------------------------------------------------------------ engine views
def eng_background(x, y):
    for cx, cy in ((130, 51), (670, 51)):
        d = math.hypot(x - cx, y - cy)
        if d <= 126:
            if 118 <= d <= 124:
                return (200, 200, 210)
            return (20, 24, 32)
    d = math.hypot(x - 400, y - 280)
    if 300 <= d <= 318 and y > 200:
        return (60, 64, 72)
    return (36 + y // 24, 40 + y // 24, 56 + y // 16)


def eng_merge(x, y):
    if y in (300, 301) and (x < 210 or x > 590):
        return (200, 200, 210, 255)
    return CLEAR


def curved_bar(flip):
    def px(x, y):
        xx = 205 - x if flip else x
        edge = 20 + int(60 * (y / 240.0) ** 2)
        return (230, 160, 40, 255) if edge <= xx <= edge + 50 else CLEAR
    return 206, 240, px


PICTURES = [
    # name, kind, (w, h, px), plain
    ("CVarda_G_background", "IMAGE", (W, H, g_background), False),
    ("CVarda_gauge_background", "IMAGE32", gauge_faces(), False),
    ("CVarda_G_databox", "IMAGE", (W, 105, databox), False),
    ("CVarda_sgaugefill", "IMAGE32", ring(240, 100, 117, (40, 200, 90)), False),
    ("CVarda_G_barfill", "IMAGE32", rect(58, 380, (40, 160, 230)), False),
    ("ZZ_CVarda_gauge_merge", "IMAGE32", (W, H, gauge_merge), False),
    ("CVarda_compassCOG", "IMAGE32", arrow(20, 40, (230, 60, 40)), True),
    ("CVarda_compassHDG", "IMAGE32", arrow(20, 40, (40, 160, 230)), True),
    ("CVarda_sgauge_Major_tick", "IMAGE32", rect(4, 14, (250, 250, 250)), True),
    ("CVarda_sgauge_Minor_tick", "IMAGE32", rect(2, 8, (200, 200, 200)), True),
    ("CVarda_D_background", "IMAGE32", (W, H, d_background), False),
    ("ZZ_CVarda_D_unitsspacer", "IMAGE32", rect(2, 20, (120, 130, 140)), True),
    ("CVarda_eng_background", "IMAGE", (W, H, eng_background), False),
    ("CVarda_eng_portfill", "IMAGE32", ring(620, 290, 306, (230, 60, 40)), False),
    ("CVarda_eng_starfill", "IMAGE32", ring(620, 272, 288, (40, 200, 90)), False),
    ("CVarda_eng_1engfill", "IMAGE32", ring(620, 280, 306, (40, 160, 230)), False),
    ("CVarda_eng_port_Pointer", "IMAGE32", needle(10, 290, (230, 60, 40)), True),
    ("CVarda_eng_star_Pointer", "IMAGE32", needle(10, 290, (40, 200, 90)), True),
    ("CVarda_1eng_Pointer", "IMAGE32", needle(12, 290, (250, 250, 250)), True),
    ("CVarda_ENGgaugefill", "IMAGE32", ring(240, 100, 117, (40, 200, 90)), False),
    ("CVarda_eng_Lbgfill", "IMAGE32", curved_bar(False), False),
    ("CVarda_eng_Rbgfill", "IMAGE32", curved_bar(True), False),
    ("ZZ_CVarda_2eng_merge", "IMAGE32", (W, H, eng_merge), False),
    ("ZZ_CVarda_1eng_merge", "IMAGE32", (W, H, eng_merge), False),
    ("CVarda_eng_cel", "IMAGE32", rect(40, 29, (250, 150, 0), (120, 60, 0)), False),
]


def main():
    head = ["// The pictures of the NMEA 2000 gauge, data and engine views.",
            "// Made by tools/picturegen/make_gauge_pictures.py; do not edit.",
            "#pragma once", "", '#include "source/common/g_types.h"', ""]
    body = ["// Made by tools/picturegen/make_gauge_pictures.py; do not edit.",
            '#include "data/gauge_pictures.h"', "", "namespace {", ""]
    tail = ["}  // namespace", ""]
    for name, kind, (w, h, px), plain in PICTURES:
        head.append(f"extern const {kind} {name};")
        if kind == "IMAGE":
            words = image16(w, h, px)
            body.append(f"const U16 k_{name}[] = {{")
            for i in range(0, len(words), 16):
                body.append("    " + ", ".join(str(v) for v in words[i:i + 16]) + ",")
        else:
            els = image32(w, h, px, plain)
            body.append(f"const U8 k_{name}[] = {{")
            for i in range(0, len(els), 8):
                body.append("    " + ", ".join(f"{a},{b},{c},{d}" for a, b, c, d in els[i:i + 8]) + ",")
        body.append("};")
        tail.append(f"extern const {kind} {name} = {{k_{name}, nullptr, {w}, {h}, 0}};")
    with open("data/gauge_pictures.h", "w") as f:
        f.write("\n".join(head) + "\n")
    with open("data/gauge_pictures.cpp", "w") as f:
        f.write("\n".join(body + [""] + tail))


if __name__ == "__main__":
    main()

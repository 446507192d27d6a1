#!/usr/bin/env python3
"""Draws the weather readout boxes' icons and the info window's forecast
precipitation icons as text drawings in icons.txt.

Current weather (SWXro_*, 60 x 60: clear, partly and mostly cloudy, cloudy,
fog and heavy fog, light, moderate and heavy rain, freezing rain and heavy
freezing rain or ice, snow and heavy snow, no data), visibility (90 x 17:
clear, patchy, marginal, poor), winds (60 x 60: calm, moderate, dangerous),
lightning (34 x 33), the forecast storm (SWXroF_Storm15, 50 x 35), the
30-minute forecast (SWXroF_*, 90 x 40: dry, rain, mixed, snow) and the
city forecast's precipitation (SWXfor_*, 56 x 48: rain, mixed, ice, snow);
widths first. The drawings replace the block between the two marker lines
of icons.txt (appended when missing); tools/icongen then compiles them:

    tools/icongen/readouticons.py tools/icongen/icons.txt
"""
import math

from icontext import blank, fill_poly, replace_block

BEGIN = "# ---- weather readout icons (tools/icongen/readouticons.py) ----"
END = "# ---- end of weather readout icons ----"


def disc(g, cx, cy, r, fill, outline="K"):
    pts = [(cx + r * math.cos(math.radians(a)), cy + r * math.sin(math.radians(a))) for a in range(0, 360, 10)]
    fill_poly(g, pts, fill, outline)


def cloud(g, x, y, w, h, fill):
    """A cloud whose box is (x, y, w, h)."""
    fill_poly(g, [(x, y + h), (x + w * 0.1, y + h * 0.45), (x + w * 0.35, y + h * 0.15), (x + w * 0.6, y),
                  (x + w * 0.85, y + h * 0.25), (x + w, y + h * 0.7), (x + w * 0.95, y + h)], fill)


def drops(g, x0, y0, w, n, fill, kind):
    """A row of n drops (rain), stones (ice) or flakes (snow) under a cloud."""
    for k in range(n):
        x = x0 + int((k + 0.5) * w / n)
        y = y0 + (k % 2) * 4
        if kind == "rain":
            for d in range(6):
                if 0 <= y + d < len(g) and 0 <= x - d // 3 < len(g[0]):
                    g[y + d][x - d // 3] = fill
        elif kind == "ice":
            for dy in range(3):
                for dx in range(3):
                    if y + dy < len(g) and x + dx < len(g[0]):
                        g[y + dy][x + dx] = fill
        else:
            for d in range(-2, 3):
                if 0 <= y + 2 < len(g) and 0 <= x + d < len(g[0]):
                    g[y + 2][x + d] = fill
                if 0 <= y + 2 + d < len(g) and x < len(g[0]):
                    g[y + 2 + d][x] = fill


def fog(g, x0, y0, w, lines, fill):
    for k in range(lines):
        y = y0 + 4 * k
        for x in range(x0 + (k % 2) * 4, x0 + w - ((k + 1) % 2) * 4):
            if y < len(g):
                g[y][x] = fill


def sky(sun, cloud_fill=None, cloud_size=1.0, precip=None, heavy=False, fogs=0):
    g = blank(60, 60)
    if sun:
        disc(g, 22, 20, 12, "Y")
    if cloud_fill:
        w = int(44 * cloud_size)
        cloud(g, 58 - w, 14, w - 2, int(24 * cloud_size), cloud_fill)
    if precip:
        kinds = precip if isinstance(precip, list) else [precip]
        n = 6 if heavy else 4
        for i, kind in enumerate(kinds):
            fill = {"rain": "b", "ice": "p", "snow": "W"}[kind]
            drops(g, 10 + i * 2, 42 + i * 6, 44, n, fill if kind != "snow" else "c", kind)
    if fogs:
        fog(g, 6, 42, 48, fogs, "g")
    return g


def nodata():
    g = blank(60, 60)
    for d in range(8, 52):
        g[d][d] = "R"
        g[d][59 - d] = "R"
    return g


def visibility(level):
    """A road running into the distance, shaded by how far one sees."""
    g = blank(90, 17)
    fills = ["s", "c", "l", "g"]
    for x in range(90):
        seen = x < 90 - level * 20
        for y in range(4, 13):
            g[y][x] = fills[level] if seen else "d"
    for x in range(0, 90, 10):
        g[8][x:x + 5] = ["W"] * 5
    return g


def winds(barbs, fill):
    g = blank(60, 60)
    for y in range(6, 54):
        g[y][30] = "K"
        g[y][31] = "K"
    for k in range(barbs):
        y = 8 + 7 * k
        for d in range(16):
            g[y + d // 3][32 + d] = fill
    if barbs == 0:
        for a in range(0, 360, 4):
            g[int(round(30 + 20 * math.sin(math.radians(a))))][int(round(30 + 20 * math.cos(math.radians(a))))] = "L"
    return g


def lightning():
    g = blank(34, 33)
    fill_poly(g, [(20, 0), (5, 18), (15, 18), (10, 33), (30, 11), (19, 11), (26, 0)], "Y")
    return g


def storm():
    g = blank(50, 35)
    cloud(g, 2, 2, 46, 20, "d")
    fill_poly(g, [(26, 18), (20, 34), (30, 24), (27, 24), (32, 18)], "Y", "Y")
    return g


def thirty(kind):
    g = blank(90, 40)
    if kind == "dry":
        disc(g, 45, 20, 14, "Y")
        return g
    cloud(g, 20, 2, 50, 20, "l")
    kinds = {"rain": ["rain"], "mix": ["rain", "snow"], "snow": ["snow"]}[kind]
    for i, k in enumerate(kinds):
        drops(g, 22 + i * 3, 26 + i * 5, 46, 5, "b" if k == "rain" else "c", k)
    return g


def forecast(kinds):
    g = blank(56, 48)
    cloud(g, 6, 2, 46, 24, "l")
    for i, k in enumerate(kinds):
        drops(g, 8 + i * 3, 30 + i * 7, 40, 5, {"rain": "b", "ice": "p", "snow": "c"}[k], k)
    return g


def icons():
    return [
        ("SWXro_Clear_icon", sky(True)),
        ("SWXro_CloudyP_icon", sky(True, "l", 0.8)),
        ("SWXro_ClearMostly_icon", sky(False, "g", 1.2)),
        ("SWXro_Fog_icon", sky(False, "l", 0.8, fogs=3)),
        ("SWXro_RainM_icon", sky(False, "g", 1.0, "rain")),
        ("SWXro_IceRain_icon", sky(False, "g", 1.0, ["rain", "ice"])),
        ("SWXro_Snow_icon", sky(False, "l", 1.0, "snow")),
        ("SWXro_NoData_icon", nodata()),
        ("SWXro_CloudyM_icon", sky(True, "g", 1.1)),
        ("SWXro_RainL_icon", sky(True, "l", 0.9, "rain")),
        ("SWXro_FogH_icon", sky(False, "g", 0.8, fogs=4)),
        ("SWXro_RainH_icon", sky(False, "d", 1.2, "rain", True)),
        ("SWXro_IceRainH_icon", sky(False, "d", 1.2, ["rain", "ice"], True)),
        ("SWXro_SnowH_icon", sky(False, "g", 1.2, "snow", True)),
        ("SWXro_VisClear_icon", visibility(0)),
        ("SWXro_VisPatchy_icon", visibility(1)),
        ("SWXro_VisMarginal_icon", visibility(2)),
        ("SWXro_VisPoor_icon", visibility(3)),
        ("SWXro_WindC_icon", winds(0, "L")),
        ("SWXro_WindM_icon", winds(3, "O")),
        ("SWXro_WindD_icon", winds(6, "R")),
        ("SWXro_Lightning_icon", lightning()),
        ("SWXroF_Storm15_icon", storm()),
        ("SWXroF_Dry_icon", thirty("dry")),
        ("SWXroF_Rain_icon", thirty("rain")),
        ("SWXroF_Mix_icon", thirty("mix")),
        ("SWXroF_Snow_icon", thirty("snow")),
        ("SWXfor_rain", forecast(["rain"])),
        ("SWXfor_mix", forecast(["rain", "snow"])),
        ("SWXfor_ice", forecast(["ice"])),
        ("SWXfor_snow", forecast(["snow"])),
    ]


if __name__ == "__main__":
    replace_block(BEGIN, END, [(name, "rle_transparent", img) for name, img in icons()])

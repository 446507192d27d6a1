"""Helpers of the icon drawing scripts of tools/icongen: a drawing is a list
of rows of palette letters ("." transparent), as tools/icongen/icons.txt
holds them."""
import sys


def blank(w, h):
    return [["."] * w for _ in range(h)]


def inside(poly, x, y):
    n, c = len(poly), False
    for i in range(n):
        x1, y1 = poly[i]
        x2, y2 = poly[(i + 1) % n]
        if (y1 > y) != (y2 > y) and x < (x2 - x1) * (y - y1) / (y2 - y1) + x1:
            c = not c
    return c


def fill_poly(g, poly, fill, outline="K"):
    """Fills the polygon's pixels, those on its edge with outline."""
    h, w = len(g), len(g[0])
    mask = [[inside(poly, x + 0.5, y + 0.5) for x in range(w)] for y in range(h)]
    for y in range(h):
        for x in range(w):
            if not mask[y][x]:
                continue
            edge = any(not (0 <= x + dx < w and 0 <= y + dy < h and mask[y + dy][x + dx])
                       for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
            g[y][x] = outline if edge else fill


def replace_block(begin, end, entries, argv=None):
    """Writes the drawings (name, layout, rows) between the marker lines begin
    and end of the icons file named on the command line (tools/icongen/
    icons.txt by default), appending the block when the markers are missing."""
    argv = sys.argv if argv is None else argv
    path = argv[1] if len(argv) > 1 else "tools/icongen/icons.txt"
    lines = [begin]
    for name, layout, img in entries:
        lines.append(f"icon {name} {layout}")
        lines.extend("".join(row) for row in img)
        lines.append("end")
        lines.append("")
    lines.append(end)
    new = "\n".join(lines) + "\n"
    text = open(path).read()
    if begin in text and end in text:
        start = text.index(begin)
        stop = text.index(end) + len(end) + 1
        text = text[:start] + new + text[stop:]
    else:
        if not text.endswith("\n"):
            text += "\n"
        text += "\n" + new
    open(path, "w").write(text)

#!/usr/bin/python3
"""The simulated link's route records on their own, for checking a head's
codec against the simulator's.

    accbus-navdata-codec.py IN OUT

IN holds the register writes of one route change by head A, one a line:
the start register, then the values (decimal). They go through the link's
navigation-data area (accbus_navdata.py) as head A's writes. OUT gets what
the link made of them:

    bit B                       the change bit raised for head B
    route C R NAME|P1,P2,...    each route the link holds: point count C,
                                reverse bit R, the route's name and its
                                points' names (as the registers carry them,
                                two characters a register, the first in the
                                high byte, up to the first zero)
    read V...                   the messages of the first listed route as
                                a head reads them (8192 + 32 + m), from
                                the header to the trailer
"""
import sys

from accbus_navdata import REG_LIST_ROUTES, NavData


def text(words):
    out = bytearray()
    for w in words:
        out += bytes([w >> 8, w & 0xFF])
    return out.split(b"\0")[0].decode("latin-1")


def main():
    nav = NavData()
    bit = 0
    with open(sys.argv[1]) as f:
        for line in f:
            v = [int(x) for x in line.split()]
            if v:
                bit |= nav.write(0, v[0], v[1:], lambda s: None)
    out = [f"bit {bit}"]
    for header, points in nav.routes:
        names = ",".join(text(b[9:15]) for b in points)
        out.append(f"route {header[1]} {header[0] & 1} {text(header[4:14])}|{names}")
    if nav.routes:
        first = REG_LIST_ROUTES + 32
        last = nav.table_read(first, 3)[1]
        for m in range(last + 1):
            words = nav.table_read(first + m, 3 + 15 * 6)
            out.append("read " + " ".join(str(w) for w in words))
    with open(sys.argv[2], "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()

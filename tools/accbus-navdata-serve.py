#!/usr/bin/python3
"""The simulated link's navigation-data area (accbus_navdata.py) answering
one request a line on standard input, for tests that let a head's sharing
task talk to the simulator's link without the whole bus:

    A R START COUNT     head A reads: answered with COUNT values
    A W START V,V,...   head A writes (B for head B): answered "ok"
    DUMP                what the link holds: "W V,V,..." a waypoint block,
                        "T V,V,...|P;P;..." a route's header and its
                        points' blocks, each a line, then "end"

Values are decimal. The registers 48-61 are the link's own; others that
are not of the navigation-data area are answered "-" (the caller answers
them itself).
"""
import sys

from accbus_navdata import NavData, is_nav_register


def main():
    nav = NavData()
    figures = {r: 0 for r in range(52, 56)}
    out = sys.stdout
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        if words[0] == "DUMP":
            for block in nav.waypoints:
                out.write("W " + ",".join(map(str, block)) + "\n")
            for header, points in nav.routes:
                out.write("T " + ",".join(map(str, header)) + "|" +
                          ";".join(",".join(map(str, b)) for b in points) + "\n")
            out.write("end\n")
        else:
            head = 0 if words[0] == "A" else 1
            start = int(words[2])
            if words[1] == "R":
                count = int(words[3])
                if is_nav_register(start):
                    values = nav.read(head, start, count)
                elif start >= 48 and start + count - 1 <= 61:
                    values = [nav.status(r, figures) for r in range(start, start + count)]
                else:
                    values = None
                out.write("-\n" if values is None else " ".join(map(str, values)) + "\n")
            else:
                values = [int(v) for v in words[3].split(",")] if len(words) > 3 else []
                if is_nav_register(start):
                    nav.write(head, start, values, lambda text: None)
                out.write("ok\n")
        out.flush()


if __name__ == "__main__":
    main()

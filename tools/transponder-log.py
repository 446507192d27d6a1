#!/usr/bin/env python3
"""Writes the log of an AIS transponder that sends its own GPS and the AIS
messages it receives on one line, for tools/play-gps-log.py.

    transponder-log.py AISLOG [--per-fix N] [--rounds R] > LOG

AISLOG is a log of AIS sentences ("!AIVDM,..." lines; other lines are left
out), e.g. a station's capture. The boat lies where most of the log's
vessels report their positions (the busiest quarter-degree square) and moves
east at 5 knots; each fix (RMC, GGA, GSA and GSV of a GPS, one a second)
is followed by the next N AIS messages (2 by default; all sentences of a
message together) of the vessels heard in that square and the squares
around it. --rounds R sends those messages R times over (1 by default), the
receiver's clock running on, so that the targets stay heard.
"""
import math
import sys
from collections import Counter


def checksum(body):
    value = 0
    for ch in body:
        value ^= ord(ch)
    return "%02X" % value


def sentence(body):
    return "$%s*%s" % (body, checksum(body))


def bits(payload):
    out = []
    for ch in payload:
        v = ord(ch) - 48
        if v > 40:
            v -= 8
        out.append(format(v & 63, "06b"))
    return "".join(out)


def field(b, start, width, signed=False):
    if len(b) < start + width:
        return None
    v = int(b[start:start + width], 2)
    if signed and v >= 1 << (width - 1):
        v -= 1 << width
    return v


def messages(path):
    """The log's complete messages: (sentences, payload)."""
    parts, payload = [], ""
    with open(path, "rb") as f:
        for raw in f:
            line = raw.decode("ascii", "replace").strip()
            if not line.startswith("!") or "VD" not in line[:6]:
                continue
            fields = line.split("*")[0].split(",")
            if len(fields) < 7:
                continue
            count, number = fields[1], fields[2]
            if number == "1":
                parts, payload = [], ""
            parts.append(line)
            payload += fields[5]
            if number == count:
                yield parts, payload
                parts, payload = [], ""


def position(payload):
    b = bits(payload)
    kind = field(b, 0, 6)
    if kind in (1, 2, 3):
        lon, lat = field(b, 61, 28, True), field(b, 89, 27, True)
    elif kind in (18, 19):
        lon, lat = field(b, 57, 28, True), field(b, 85, 27, True)
    else:
        return None
    if lon is None or lat is None or abs(lat) >= 54600000 or abs(lon) >= 108600000:
        return None
    return lat / 600000.0, lon / 600000.0


def square(lat, lon):
    return round(lat * 4) / 4, round(lon * 4) / 4


def dm(value, degree_digits):
    a = abs(value)
    d = int(a)
    return "%0*d%08.5f" % (degree_digits, d, (a - d) * 60)


def main():
    args = sys.argv[1:]
    options = {"--per-fix": 2, "--rounds": 1}
    for name in options:
        if name in args:
            at = args.index(name)
            options[name] = int(args[at + 1])
            del args[at:at + 2]
    per_fix, rounds = options["--per-fix"], options["--rounds"]
    if len(args) != 1:
        sys.stderr.write(__doc__)
        return 2
    log = list(messages(args[0]))
    mmsi_of = lambda payload: field(bits(payload), 8, 30)
    squares, seen = Counter(), {}
    for _, payload in log:
        p = position(payload)
        if p is not None:
            squares[square(*p)] += 1
            seen.setdefault(mmsi_of(payload), p)
    if not squares:
        sys.stderr.write("transponder-log: no positions in %s\n" % args[0])
        return 1
    (lat0, lon0), _ = squares.most_common(1)[0]
    near = {m for m, (lat, lon) in seen.items() if abs(lat - lat0) <= 0.4 and abs(lon - lon0) <= 0.4}
    ais = [parts for parts, payload in log if mmsi_of(payload) in near] * rounds
    out = sys.stdout
    out.write("# A transponder's line: its GPS at %.2f %.2f, and %d AIS messages of %d vessels\n" %
              (lat0, lon0, len(ais) // rounds, len(near)))
    lat, lon = lat0, lon0
    for second in range(0, (len(ais) + per_fix - 1) // per_fix):
        hh, mm, ss = 8 + second // 3600, second // 60 % 60, second % 60
        t = "%02d%02d%02d.00" % (hh, mm, ss)
        ns, ew = "N" if lat >= 0 else "S", "E" if lon >= 0 else "W"
        out.write(sentence("GPRMC,%s,A,%s,%s,%s,%s,5.0,90.0,100818,,,A" % (t, dm(lat, 2), ns, dm(lon, 3), ew)) + "\r\n")
        out.write(sentence("GPGGA,%s,%s,%s,%s,%s,1,08,0.9,12.0,M,6.2,M,," % (t, dm(lat, 2), ns, dm(lon, 3), ew)) + "\r\n")
        out.write(sentence("GPGSA,A,3,02,05,12,15,18,21,25,29,,,,,1.6,0.9,1.3") + "\r\n")
        sats = [(2, 41, 58, 44), (5, 23, 301, 38), (12, 67, 115, 46), (15, 12, 212, 33), (18, 35, 80, 41),
                (21, 51, 271, 45), (25, 18, 150, 36), (29, 9, 20, 30)]
        for n in range(2):
            group = "".join(",%02d,%02d,%03d,%02d" % s for s in sats[n * 4:n * 4 + 4])
            out.write(sentence("GPGSV,2,%d,08%s" % (n + 1, group)) + "\r\n")
        for parts in ais[second * per_fix:(second + 1) * per_fix]:
            for p in parts:
                out.write(p + "\r\n")
        # 5 knots east.
        lon += 5 * 1852 / 3600 / (111320 * math.cos(math.radians(lat)))
    return 0


if __name__ == "__main__":
    sys.exit(main())

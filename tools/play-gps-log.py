#!/usr/bin/env python3
"""Plays a GPS receiver's NMEA 0183 log into a serial port, as the receiver
sent it: one epoch (the sentences of one fix time) a second.

    play-gps-log.py LOG PORT [--loop]

LOG is a text file of sentences as the receiver wrote them ("$GPRMC,...",
"$GNGGA,...", any line ends; other lines are left out), PORT the port's
pseudo-terminal (the third word of port 0's line in $TESSIX_CWD/serial_ports,
e.g. /dev/pts/5). A new epoch begins with each new time of day in an RMC,
GGA, GLL, GNS or ZDA sentence; the sentences of an epoch go out together,
each ended with CR LF. --loop starts the log again at its end. Ctrl-C ends
the playing.
"""
import os
import sys
import termios
import time

TIMED = ("RMC", "GGA", "GLL", "GNS", "ZDA")


def epoch_time(sentence):
    """The time of day a sentence carries, None for one without."""
    fields = sentence.split("*")[0].split(",")
    kind = fields[0][3:6]
    if kind not in TIMED:
        return None
    at = 5 if kind == "GLL" else 1
    return fields[at] if len(fields) > at and fields[at] else None


def epochs(path):
    with open(path, "rb") as f:
        lines = [l.decode("ascii", "replace").strip() for l in f]
    epoch, current = [], None
    for line in lines:
        start = line.find("$")
        if start < 0:
            continue
        sentence = line[start:]
        t = epoch_time(sentence)
        if t is not None and current is not None and t != current and epoch:
            yield epoch
            epoch = []
        if t is not None:
            current = t
        epoch.append(sentence)
    if epoch:
        yield epoch


def main():
    args = [a for a in sys.argv[1:] if a != "--loop"]
    if len(args) != 2:
        sys.stderr.write(__doc__)
        return 2
    log, port = args
    fd = os.open(port, os.O_WRONLY | os.O_NOCTTY)
    # Raw: no line-end translation on the way to the unit.
    attrs = termios.tcgetattr(fd)
    attrs[1] &= ~termios.OPOST
    termios.tcsetattr(fd, termios.TCSANOW, attrs)
    try:
        while True:
            count = 0
            due = time.monotonic()
            for epoch in epochs(log):
                os.write(fd, "".join(s + "\r\n" for s in epoch).encode("ascii"))
                count += 1
                due += 1.0
                time.sleep(max(0.0, due - time.monotonic()))
            if count == 0:
                sys.stderr.write("play-gps-log: no sentences in %s\n" % log)
                return 1
            if "--loop" not in sys.argv:
                return 0
    except KeyboardInterrupt:
        return 0
    finally:
        os.close(fd)


if __name__ == "__main__":
    sys.exit(main())

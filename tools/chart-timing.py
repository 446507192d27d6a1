#!/usr/bin/env python3
"""Times the chart view of a running unit from its keys to its screen.

    chart-timing.py KEYPAD TRACE [--presses N] [--pan SECONDS] [--pan-zoom K] [--settle S]

KEYPAD is the keypad's named pipe, TRACE the file the unit's trace is
written to as it runs (run/trace.log under tools/run.sh); the unit runs with
TESSIX_TRACE_FRAMES=1, so that every presented frame is traced as "frame N
presented at T ns crc C" on the monotonic clock this tool reads too. The
tool waits for the system to run, steps with VIEW to the chart view and
then:

- presses ZOOM IN and ZOOM OUT N times in all (runs of five each way), each
  once the screen has been quiet after the one before, and reports for each
  press the time from the key to the first presented frame whose pixels
  changed (each press just after a change of the screen, so that the unit's
  own once-a-second updates do not count as the answer), and to the
  detailed frame: the first changed frame after the
  chart task traced "CHART: pane 0 image complete" for the press (a press
  answered from an image already made has no such line and counts as
  answered by its first changed frame);
- holds a cursor key for SECONDS per direction (east, west, north, then
  south), so that the cursor runs to the screen's edge and the map pans, and reports how
  long the view task took to compose each page shown meanwhile (the
  unit's "DD_LCD: page composed in N us" lines), the
  gaps between the frames presented meanwhile: the longest, the median and
  how many exceed 100 ms, for all frames and for frames that changed; and
  for each changed frame the time since the key's last step before it (the
  press, then the keypad's repeats after 500 ms and every 125 ms), which
  is how long the unit took to show that step. The cursor snaps to
  waypoints on its way, and a snapped cursor waits five repeats before it
  moves on: gaps between frames follow the steps, not the drawing.
  With --pan-zoom K the chart is first zoomed in K steps, so that a pan
  long enough for the cursor to reach the screen's edge scrolls the chart
  itself while it stays over the card ("chart images made" counts the new
  images the pan needed); it is zoomed out again after the pans.

Figures are printed with the machine's load average, medians and worsts in
milliseconds. A key that gets no answer in 5 s counts as missed. Ends with
status 0 when the figures were taken, 1 when the unit did not get to the
chart view.
"""
import argparse
import os
import re
import statistics
import struct
import sys
import time

VIEW, ZOOM_IN, ZOOM_OUT, NORTH, SOUTH, EAST, WEST = 28, 106, 103, 105, 108, 49, 23
REPEAT_DELAY_MS, REPEAT_PERIOD_MS = 500, 125  # the keypad's repeat of a held key
CHART_VIEW = 28
FRAME = re.compile(r"frame (\d+) presented at (\d+) ns crc ([0-9a-f]+)")
COMPOSED = re.compile(r"DD_LCD: page composed in (\d+) us")
COMPLETE = re.compile(r"CHART: pane 0 image complete, scale (\d+)")
VIEW_LINE = re.compile(r"VIEWKEY: view (\d+)")
STEP_SENT = re.compile(r"KEY: cursor step (\d+) sent at (\d+) ns")
CURSOR_MOVED = re.compile(r"NAV: cursor moved at (\d+) ns")


class Trace:
    """The unit's trace read as it grows: frames and lines in their order."""

    def __init__(self, path):
        self.path = path
        self.offset = 0
        self.partial = ""
        self.events = []  # ("frame", ns, crc) or ("line", text)

    def pump(self):
        try:
            with open(self.path, "rb") as f:
                f.seek(self.offset)
                data = f.read()
        except OSError:
            return
        self.offset += len(data)
        text = self.partial + data.decode("latin-1")
        lines = text.split("\n")
        self.partial = lines.pop()
        for line in lines:
            m = FRAME.search(line)
            if m:
                self.events.append(("frame", int(m.group(2)), m.group(3)))
            else:
                self.events.append(("line", line))

    def wait(self, predicate, seconds):
        """The index of the first event from the predicate's start on that it
        accepts, None on time-out; predicate(index, event)."""
        end = time.monotonic() + seconds
        seen = 0
        while True:
            self.pump()
            for i in range(seen, len(self.events)):
                if predicate(i, self.events[i]):
                    return i
            seen = len(self.events)
            if time.monotonic() > end:
                return None
            time.sleep(0.002)

    def frames(self):
        return [(i, e[1], e[2]) for i, e in enumerate(self.events) if e[0] == "frame"]

    def crc_at(self, ns):
        """The checksum of the frame shown at ns (None before any)."""
        shown = None
        for e in self.events:
            if e[0] == "frame" and e[1] <= ns:
                shown = e[2]
        return shown


def key(pipe, code, value):
    pipe.write(struct.pack("llHHi", 0, 0, 1, code, value) + struct.pack("llHHi", 0, 0, 0, 0, 0))
    pipe.flush()


def press(pipe, code):
    key(pipe, code, 1)
    time.sleep(0.05)
    key(pipe, code, 0)


def quiet(trace, seconds):
    """Waits until no frame has changed for seconds (at most 10 s)."""
    end = time.monotonic() + 10
    while time.monotonic() < end:
        trace.pump()
        changed = [f for f, g in zip(trace.frames()[1:], trace.frames()) if f[2] != g[2]]
        last = changed[-1][1] if changed else 0
        if time.monotonic_ns() - last > seconds * 1e9:
            return
        time.sleep(0.02)


def after_tick(trace):
    """Waits (at most 1.2 s) for the next changed frame, so that a press
    falls just after the unit's own once-a-second updates and not into one."""
    trace.pump()
    start = len(trace.events)
    shown = trace.crc_at(time.monotonic_ns())
    trace.wait(lambda i, e: i >= start and e[0] == "frame" and e[2] != shown, 1.2)
    time.sleep(0.02)


def first_changed_after(trace, start, since_ns, crc):
    """The first frame event after index start presented at or after since_ns
    whose checksum differs from crc (that of the frame shown before)."""
    return lambda i, e: i >= start and e[0] == "frame" and e[1] >= since_ns and e[2] != crc


def time_zoom(trace, pipe, code):
    """(first changed ms, detailed ms, rendered) for one press; None parts
    when missed."""
    trace.pump()
    start = len(trace.events)
    t0 = time.monotonic_ns()
    before = trace.crc_at(t0)
    press(pipe, code)
    i = trace.wait(first_changed_after(trace, start, t0, before), 5)
    if i is None:
        return None, None, False
    first = (trace.events[i][1] - t0) / 1e6
    # The detailed image of this press: its completion, then a changed frame.
    done = trace.wait(lambda j, e: j >= start and e[0] == "line" and COMPLETE.search(e[1]), 5)
    if done is None:
        return first, first, False
    previous = None
    for e in trace.events[:done]:
        if e[0] == "frame":
            previous = e[2]
    j = trace.wait(lambda k, e: k > done and e[0] == "frame" and e[2] != previous, 5)
    if j is None:
        return first, None, True
    return first, (trace.events[j][1] - t0) / 1e6, True


def summary(values):
    if not values:
        return "none"
    return "median %.1f ms, worst %.1f ms (n=%d)" % (statistics.median(values), max(values), len(values))


def pan(trace, pipe, code, seconds):
    trace.pump()
    start = len(trace.events)
    t0 = time.monotonic_ns()
    key(pipe, code, 1)
    time.sleep(seconds)
    key(pipe, code, 0)
    t1 = time.monotonic_ns()
    time.sleep(0.3)
    trace.pump()
    frames = [(e[1], e[2]) for e in trace.events[start:] if e[0] == "frame" and t0 <= e[1] <= t1]
    gaps = [(b[0] - a[0]) / 1e6 for a, b in zip(frames, frames[1:])]
    changed = [f for f, g in zip(frames[1:], frames) if f[1] != g[1]]
    changed_gaps = [(b[0] - a[0]) / 1e6 for a, b in zip(changed, changed[1:])]
    renders = sum(1 for e in trace.events[start:] if e[0] == "line" and COMPLETE.search(e[1]))
    # The view task's composition of each page shown meanwhile (traced just
    # before the frame it became).
    composed, pending = [], None
    for e in trace.events[start:]:
        if e[0] == "frame":
            if pending is not None and t0 <= e[1] <= t1:
                composed.append(pending)
            pending = None
        else:
            m = COMPOSED.search(e[1])
            if m:
                pending = int(m.group(1)) / 1000.0
    # Each changed frame against the key's last step before it: the press,
    # then the keypad's repeats (after 500 ms, every 125 ms).
    steps = [t0] + [t0 + int((REPEAT_DELAY_MS + k * REPEAT_PERIOD_MS) * 1e6)
                    for k in range(int((t1 - t0) / 1e6 / REPEAT_PERIOD_MS) + 1)]
    steps = [t for t in steps if t <= t1]
    lags = [(f[0] - max(t for t in steps if t <= f[0])) / 1e6 for f in changed]
    return frames, gaps, changed, changed_gaps, renders, lags, composed, moved_lags(trace, start, t1)


def moved_lags(trace, start, t1):
    """From the unit's own trace: for each key step that moved the cursor
    (its "KEY: cursor step N sent" line, then "NAV: cursor moved"), the time
    from the step to the first frame after the move whose pixels differ
    from the frame shown at the move; and how many steps moved nothing
    (repeats held by a snapped cursor). Empty when the trace lacks them."""
    lags, held, sent, shown = [], 0, None, None
    events = trace.events[start:]
    for i, e in enumerate(events):
        if e[0] == "frame":
            shown = e[2]
            continue
        m = STEP_SENT.search(e[1])
        if m:
            if sent is not None:
                held += 1
            sent = int(m.group(2))
            continue
        m = CURSOR_MOVED.search(e[1])
        if m and sent is not None and sent <= t1:
            before = shown
            for f in events[i + 1:]:
                if f[0] == "frame" and f[2] != before:
                    lags.append((f[1] - sent) / 1e6)
                    break
            sent = None
    return lags, held


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("keypad")
    parser.add_argument("trace")
    parser.add_argument("--presses", type=int, default=20)
    parser.add_argument("--pan", type=float, default=4.0)
    parser.add_argument("--pan-zoom", type=int, default=0, help="ZOOM IN presses before the pans")
    parser.add_argument("--settle", type=float, default=0.6, help="quiet seconds before each press")
    args = parser.parse_args()
    trace = Trace(args.trace)
    with open(args.keypad, "wb", buffering=0) as pipe:
        if trace.wait(lambda i, e: e[0] == "line" and "STARTUP: run system:" in e[1], 120) is None:
            sys.stderr.write("chart-timing: the system never ran\n")
            return 1
        # The chart view joins the views once the unit has a position (the
        # simulator's or a receiver's), which may come some seconds after
        # the start: VIEW is pressed after the unit answered the press
        # before, a second apart, for up to two minutes.
        end = time.monotonic() + 120
        while True:
            trace.pump()
            views = [int(m.group(1)) for e in trace.events if e[0] == "line" for m in [VIEW_LINE.search(e[1])] if m]
            if views and views[-1] == CHART_VIEW:
                break
            if time.monotonic() > end:
                sys.stderr.write("chart-timing: VIEW never reached the chart view\n")
                return 1
            start = len(trace.events)
            press(pipe, VIEW)
            trace.wait(lambda i, e: i >= start and e[0] == "line" and VIEW_LINE.search(e[1]), 5)
            time.sleep(1.0)
        trace.wait(lambda i, e: e[0] == "line" and COMPLETE.search(e[1]), 30)
        quiet(trace, 1.5)
        print("load average at the start: %s" % " ".join(open("/proc/loadavg").read().split()[:3]))
        firsts, detailed, by_key = [], [], {ZOOM_IN: ([], []), ZOOM_OUT: ([], [])}
        missed = pooled = 0
        for n in range(args.presses):
            code = ZOOM_IN if (n // 5) % 2 == 0 else ZOOM_OUT
            quiet(trace, args.settle)
            after_tick(trace)
            first, full, rendered = time_zoom(trace, pipe, code)
            name = "ZOOM IN " if code == ZOOM_IN else "ZOOM OUT"
            if first is None or full is None:
                missed += 1
                print("%2d %s missed" % (n + 1, name))
                continue
            pooled += 0 if rendered else 1
            firsts.append(first)
            detailed.append(full)
            by_key[code][0].append(first)
            by_key[code][1].append(full)
            print("%2d %s first changed frame %6.1f ms, detailed frame %6.1f ms%s" %
                  (n + 1, name, first, full, "" if rendered else " (image from the pool)"))
        print("first changed frame: %s" % summary(firsts))
        print("detailed frame:      %s" % summary(detailed))
        for code, name in ((ZOOM_IN, "ZOOM IN"), (ZOOM_OUT, "ZOOM OUT")):
            print("  %-8s first %s; detailed %s" % (name, summary(by_key[code][0]), summary(by_key[code][1])))
        print("missed: %d, answered from the pool: %d" % (missed, pooled))
        if args.pan > 0:
            for _ in range(args.pan_zoom):
                quiet(trace, args.settle)
                time_zoom(trace, pipe, ZOOM_IN)
            if args.pan_zoom > 0:
                print("zoomed in %d steps before the pans" % args.pan_zoom)
            for code, name in ((EAST, "east"), (WEST, "west"), (NORTH, "north"), (SOUTH, "south")):
                quiet(trace, args.settle)
                frames, gaps, changed, changed_gaps, renders, lags, composed, (moves, held) = pan(
                    trace, pipe, code, args.pan)
                over = sum(1 for g in gaps if g > 100)
                print("pan %s %.1f s: %d frames, %d changed, %d chart images made; frame gaps %s, %d over 100 ms; "
                      "changed-frame gaps %s; key step to changed frame %s, %d over 100 ms; "
                      "frame composition %s, %d over 100 ms" %
                      (name, args.pan, len(frames), len(changed), renders, summary(gaps), over, summary(changed_gaps),
                       summary(lags), sum(1 for g in lags if g > 100), summary(composed),
                       sum(1 for c in composed if c > 100)))
                if moves or held:
                    print("  (unit's trace) cursor step to changed frame %s, %d over 100 ms; %d steps held by a snap" %
                          (summary(moves), sum(1 for g in moves if g > 100), held))
            for _ in range(args.pan_zoom):
                quiet(trace, args.settle)
                time_zoom(trace, pipe, ZOOM_OUT)
        print("load average at the end: %s" % " ".join(open("/proc/loadavg").read().split()[:3]))
    return 0


if __name__ == "__main__":
    sys.exit(main())

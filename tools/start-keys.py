#!/usr/bin/env python3
"""Presses the start-up keys a person would, into the unit's keypad pipe.

    start-keys.py KEYPAD TRACE TRANSDUCER [normal]

KEYPAD is the keypad's named pipe, TRACE the file the unit's trace is written
to as it runs, TRANSDUCER 1 when the unit finds a transducer (normal
operation is then preselected in the start-up options). MENU opens the
start-up options once the transducer test is traced, the cursor takes the
simulator, EXIT acknowledges the chart disclaimer. Only when the unit traces
"STARTUP: quick setup shown" (a first start) is one more EXIT pressed, to
close the Quick Setup: on any other start EXIT would step back to the
previous view. With "normal" and a transducer no MENU is pressed: the
start-up options' timer takes normal operation, which they preselect, and
only the disclaimer is acknowledged; with "normal" and no transducer the
north cursor moves up from the simulator to normal operation. Ends with status 0 once the unit runs, 1 when the unit did not
answer in time.
"""
import struct
import sys
import time

MENU, NORTH, SOUTH, EAST, EXIT = 50, 105, 108, 49, 30
WAIT_S = 60.0


def trace(path):
    try:
        with open(path, "rb") as f:
            return f.read().decode("latin-1")
    except OSError:
        return ""


def wait_for(path, text, seconds=WAIT_S):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if text in trace(path):
            return True
        time.sleep(0.1)
    return False


def press(pipe, code):
    for value in (1, 0):
        pipe.write(struct.pack("llHHi", 0, 0, 1, code, value) + struct.pack("llHHi", 0, 0, 0, 0, 0))
        pipe.flush()
        time.sleep(0.15)
    time.sleep(0.6)


def close_quick_setup(pipe, log):
    """EXIT while the quick setup of a first start is shown."""
    if "STARTUP: quick setup shown" not in trace(log) or "STARTUP: quick setup done" in trace(log):
        return
    for _ in range(5):
        press(pipe, EXIT)
        if wait_for(log, "STARTUP: quick setup done", 2.0):
            break


def wait_for_any(path, texts, seconds=WAIT_S):
    """The first of texts the trace holds, None when none came in time."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        now = trace(path)
        for text in texts:
            if text in now:
                return text
        time.sleep(0.1)
    return None


def main():
    if len(sys.argv) not in (4, 5) or (len(sys.argv) == 5 and sys.argv[4] != "normal"):
        sys.stderr.write(__doc__)
        return 2
    keypad, log, transducer = sys.argv[1], sys.argv[2], sys.argv[3] == "1"
    wanted_normal = len(sys.argv) == 5
    normal = transducer and wanted_normal
    running, disclaimer, options = "STARTUP: run system:", "STARTUP: chart disclaimer shown", "STARTUP: start-up options shown"
    with open(keypad, "wb", buffering=0) as pipe:
        if not wait_for(log, "STARTUP: transducer "):
            sys.stderr.write("start-keys: the unit never tested for a transducer\n")
            return 1
        # Started late, the keys take up where the unit is: it goes on by
        # itself past the start-up options and the disclaimer.
        if not normal and not any(text in trace(log) for text in (running, disclaimer)):
            press(pipe, MENU)
            if wait_for_any(log, (options, disclaimer, running)) == options:
                if transducer:
                    press(pipe, SOUTH)
                elif wanted_normal:
                    press(pipe, NORTH)
                press(pipe, EAST)
        if wait_for_any(log, (running, disclaimer)) is None:
            sys.stderr.write("start-keys: no chart disclaimer\n")
            return 1
        # The disclaimer takes EXIT once it is up; pressed again while the
        # system does not answer.
        for _ in range(5):
            if running in trace(log):
                break
            press(pipe, EXIT)
            if wait_for(log, running, 8.0):
                break
        else:
            sys.stderr.write("start-keys: the system did not start\n")
            return 1
        close_quick_setup(pipe, log)
    return 0


if __name__ == "__main__":
    sys.exit(main())

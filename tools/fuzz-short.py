#!/usr/bin/env python3
"""A short run of one libFuzzer target that reports in one line.

    fuzz-short.py FUZZER CORPUS SECONDS [FUZZER OPTIONS...]

Runs FUZZER for SECONDS on the corpus folder (made when missing) and prints
one line: the target, its runs, its coverage and the seconds it took. When
the fuzzer fails (a crash, a leak, a sanitizer report, a time-out), its
whole output is printed instead and the status is the fuzzer's.

An input that runs for more than 30 s is a failure unless the options give
another -timeout; a fuzzer that has not ended two minutes after its SECONDS
is stopped and fails.
"""
import os
import re
import subprocess
import sys
import time


def main():
    if len(sys.argv) < 4:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    fuzzer, corpus, seconds = sys.argv[1], sys.argv[2], sys.argv[3]
    name = os.path.basename(fuzzer)
    os.makedirs(corpus, exist_ok=True)
    options = sys.argv[4:]
    if not any(o.startswith("-timeout=") for o in options):
        options.append("-timeout=30")
    command = [fuzzer, f"-max_total_time={seconds}"] + options + [corpus]
    start = time.monotonic()
    try:
        run = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             timeout=float(seconds) + 120)
    except subprocess.TimeoutExpired as stopped:
        took = time.monotonic() - start
        sys.stdout.write((stopped.stdout or b"").decode(errors="replace"))
        print(f"{name}: FAILED, stopped after {took:.1f} s without ending")
        return 1
    took = time.monotonic() - start
    out = run.stdout.decode(errors="replace")
    if run.returncode != 0:
        sys.stdout.write(out)
        print(f"{name}: FAILED with status {run.returncode} after {took:.1f} s")
        return run.returncode if 0 < run.returncode < 256 else 1
    # libFuzzer's last progress line: "#N DONE cov: C ft: F corp: ..."
    # (older runs end on "#N ... cov: C ..."); its summary "Done N runs in S second(s)".
    runs = cov = "?"
    for line in out.splitlines():
        m = re.match(r"#(\d+)\s.*?cov: (\d+)", line)
        if m:
            runs, cov = m.group(1), m.group(2)
        m = re.match(r"Done (\d+) runs in", line)
        if m:
            runs = m.group(1)
    print(f"{name}: {runs} runs, cov {cov}, {took:.1f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())

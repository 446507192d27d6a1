#!/usr/bin/env python3
"""A short run of one libFuzzer target that reports in one line.

    fuzz-short.py FUZZER CORPUS SECONDS [FUZZER OPTIONS...]

Runs FUZZER for SECONDS on the corpus folder (made when missing) and prints
one line: the target, its runs, its coverage and the seconds it took. When
the fuzzer fails (a crash, a leak, a sanitizer report, a time-out), its
whole output is printed instead and the status is the fuzzer's.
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
    command = [fuzzer, f"-max_total_time={seconds}"] + sys.argv[4:] + [corpus]
    start = time.monotonic()
    run = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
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

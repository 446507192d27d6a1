#!/usr/bin/env python3
"""One short run of a benchmark program, as a test.

    bench-check.py PROGRAM [SECONDS]

Runs every benchmark of PROGRAM once with a short minimum time and judges
only that the program ends (within SECONDS, default 240) and that no
benchmark's time per iteration is zero: a benchmark whose work the
compiler removed reports 0.000 ns. The figures themselves mean nothing
here (other tests run at the same time). On failure the program's output
is printed.
"""
import json
import os
import subprocess
import sys
import tempfile

# Below this a benchmark's iteration did no work at all (one instruction
# takes longer).
ZERO_NS = 0.05
NS_PER_UNIT = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def main():
    if len(sys.argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    program = sys.argv[1]
    limit = float(sys.argv[2]) if len(sys.argv) > 2 else 240.0
    name = os.path.basename(program)
    with tempfile.TemporaryDirectory(prefix="tessix_bench_check_") as folder:
        report = os.path.join(folder, "report.json")
        command = [program, "--benchmark_min_time=0.001", "--benchmark_out=" + report,
                   "--benchmark_out_format=json"]
        try:
            run = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=limit)
        except subprocess.TimeoutExpired as e:
            out = (e.stdout or b"").decode(errors="replace")
            print(out[-20000:])
            print(f"{name}: did not end within {limit:g} s")
            return 1
        out = run.stdout.decode(errors="replace")
        if run.returncode != 0:
            print(out[-20000:])
            print(f"{name}: ended with status {run.returncode}")
            return 1
        try:
            with open(report) as f:
                benchmarks = json.load(f).get("benchmarks", [])
        except (OSError, ValueError) as e:
            print(out[-20000:])
            print(f"{name}: no report ({e})")
            return 1
    runs = [b for b in benchmarks if b.get("run_type", "iteration") == "iteration"]
    if not runs:
        print(out[-20000:])
        print(f"{name}: no benchmark ran")
        return 1
    failed = False
    for b in runs:
        if b.get("error_occurred"):
            print(f"{name}: {b['name']}: {b.get('error_message', 'error')}")
            failed = True
            continue
        scale = NS_PER_UNIT.get(b.get("time_unit", "ns"), 1.0)
        for key in ("real_time", "cpu_time"):
            ns = float(b.get(key, 0.0)) * scale
            if ns < ZERO_NS:
                print(f"{name}: {b['name']}: {key} {ns:.3f} ns per iteration: it measures nothing")
                failed = True
    if failed:
        return 1
    print(f"{name}: {len(runs)} benchmarks ran, none at zero")
    return 0


if __name__ == "__main__":
    sys.exit(main())

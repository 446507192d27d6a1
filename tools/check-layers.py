#!/usr/bin/env python3
"""Checks that every library of the unit calls only into itself and the
libraries below it: each undefined symbol of a library must be defined by
that library or a lower one, or come from outside the unit (C/C++ runtime,
Debian libraries), and each quoted #include of a library's sources must
name a header of that library, a lower one or the plain-type headers of
tessix_base. Prints the library graph, one edge a line, and every upward
reference; exits 1 when there is one.

usage: check-layers.py BUILD_DIR
"""
import os, re, subprocess, sys

ORDER = ["tessix_platform", "tessix_slp", "tessix_lsvc", "tessix_common", "tessix_data", "tessix_core",
         "tessix_navcalc", "tessix_graphics", "tessix_ui", "tessix_startup", "tessix_sonar", "tessix_history",
         "tessix_chartcache", "tessix_chartengine", "tessix_lakechart", "tessix_navstore", "tessix_serial", "tessix_nav", "tessix_chart", "tessix_navoverlay", "tessix_unitnet",
         "tessix_wpmanager",
         "tessix_imagery", "tessix_html"]


# The folders of each library (cmake/libraries.cmake).
FOLDERS = {"tessix_platform": ["source/platform"], "tessix_slp": ["source/slp"], "tessix_lsvc": ["source/lsvc"],
           "tessix_common": ["source/common"], "tessix_data": ["data"], "tessix_core": ["source/core"],
           "tessix_graphics": ["source/graphics"], "tessix_ui": ["source/ui"], "tessix_startup": ["source/startup"],
           "tessix_sonar": ["source/sonar"], "tessix_history": ["source/history"],
           "tessix_chartcache": ["source/chartcache"], "tessix_chartengine": ["source/chartengine"], "tessix_navstore": ["source/navstore"], "tessix_serial": ["source/serial"],
           "tessix_nav": ["source/nav"], "tessix_chart": ["source/chart"], "tessix_navcalc": ["source/navcalc"],
           "tessix_navoverlay": ["source/navoverlay"], "tessix_unitnet": ["source/unitnet"], "tessix_wpmanager": ["source/wpmanager"],
           "tessix_lakechart": ["source/lakechart"], "tessix_imagery": ["source/imagery"], "tessix_html": ["source/html"]}
# tessix_base: header-only plain types, below every library.
BASE_FOLDER = "source/base/"
INCLUDE = re.compile(r'\s*#\s*include\s+"([^"]+)"')


def owner_of_path(path):
    best = None
    for name, folders in FOLDERS.items():
        for folder in folders:
            if path.startswith(folder + "/") and (best is None or len(folder) > len(best[1])):
                best = (name, folder)
    return best[0] if best else None


def upward_includes(top, rank):
    bad = []
    for name, folders in FOLDERS.items():
        for folder in folders:
            for root, _, files in os.walk(os.path.join(top, folder)):
                for f in sorted(files):
                    if not f.endswith((".c", ".cpp", ".h")):
                        continue
                    path = os.path.join(root, f)
                    rel = os.path.relpath(path, top)
                    if owner_of_path(rel) != name:
                        continue
                    with open(path, errors="replace") as text:
                        for number, line in enumerate(text, 1):
                            m = INCLUDE.match(line)
                            if not m or m.group(1).startswith(BASE_FOLDER):
                                continue
                            o = owner_of_path(m.group(1))
                            if o is not None and rank[o] > rank[name]:
                                bad.append("%s -> %s: %s:%d includes %s" % (name, o, rel, number, m.group(1)))
    return bad


def symbols(path):
    out = subprocess.run(["nm", "-C", "--defined-only", "-g", path], capture_output=True, text=True).stdout
    defined = set()
    for line in out.splitlines():
        parts = line.split(None, 2)
        if len(parts) == 3 and parts[1] not in ("U", "w", "v"):
            defined.add(parts[2])
    out = subprocess.run(["nm", "-C", "-u", path], capture_output=True, text=True).stdout
    undefined = set(l.split(None, 1)[1] for l in out.splitlines() if l.strip().startswith("U "))
    return defined, undefined


def main():
    build = sys.argv[1]
    libs = {}
    for name in ORDER:
        path = os.path.join(build, "lib%s.a" % name)
        if os.path.exists(path):
            libs[name] = symbols(path)
    owner = {}
    for name, (defined, _) in libs.items():
        for s in defined:
            owner.setdefault(s, name)
    rank = {n: i for i, n in enumerate(ORDER)}
    edges, bad = set(), []
    for name, (defined, undefined) in libs.items():
        for s in sorted(undefined - defined):
            o = owner.get(s)
            if o is None or o == name:
                continue
            edges.add((name, o))
            if rank[o] > rank[name]:
                bad.append("%s -> %s: %s" % (name, o, s))
    for a, b in sorted(edges, key=lambda e: (rank[e[0]], rank[e[1]])):
        print("%s -> %s" % (a, b))
    bad += upward_includes(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), rank)
    for line in bad:
        print("UPWARD " + line)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())

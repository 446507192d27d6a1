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

# The order of cmake/libraries.cmake, bottom to top. A library whose folder
# has no sources yet builds nothing and is simply not found.
ORDER = ["tessix_platform", "tessix_slp", "tessix_lsvc", "tessix_common", "tessix_data", "tessix_core",
         "tessix_netif", "tessix_jp2", "tessix_imagery", "tessix_terrain",
         "tessix_navcalc", "tessix_graphics", "tessix_ui", "tessix_startup", "tessix_sonar", "tessix_history",
         "tessix_chartcache", "tessix_chartengine", "tessix_lakechart",
         "tessix_chartsvc", "tessix_tides", "tessix_html", "tessix_pilotbook",
         "tessix_navstore", "tessix_nmea2k", "tessix_serial", "tessix_nav", "tessix_chart",
         "tessix_chart3d", "tessix_autopilot", "tessix_accessory", "tessix_unitlink", "tessix_navedit",
         "tessix_navoverlay", "tessix_unitnet", "tessix_wpmanager", "tessix_radar", "tessix_weather"]

# The folder of each library: source/<name>, but for the generated data.
FOLDERS = {name: ["data" if name == "tessix_data" else "source/" + name[len("tessix_"):]] for name in ORDER}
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

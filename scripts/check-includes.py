#!/usr/bin/env python3
"""Checks that includes in app/, comm/ and sim/ only point down the program's floors.

app/ is built in floors: platform (0), core (1), device (2), monitor/settings/config (3, siblings),
controls (4), startup (5).
  - Logic (a file not named *_qt.h / *_qt.cpp) includes its own folder and lower floors only,
    and no windows.
  - A window (*_qt.h / *_qt.cpp) includes logic of its own floor or below, anything in controls/,
    and windows of platform/ and of its own folder.
  - startup/ includes anything in app/; nothing else includes startup/.
  - Only device/ and startup/ include the component's public header (korrin/...).
comm/ stays out of app/ and sim/; sim/ stays out of comm/ and app/: the simulator keeps its own
codec, so a framing fault cannot hide on both sides.

Usage: check-includes.py [--root DIR]   check the tree (default: the checkout holding this script)
       check-includes.py --self-test    check the checker on a made-up tree
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

FLOORS = {
    "platform": 0,
    "core": 1,
    "device": 2,
    "monitor": 3,
    "settings": 3,
    "config": 3,
    "controls": 4,
    "startup": 5,
}
KORRIN_USERS = ("device", "startup")
CHECKED_AREAS = ("app", "comm", "sim")
SOURCE_SUFFIXES = (".cpp", ".h", ".c")
KORRIN_HOME = "comm/include/korrin/"

INCLUDE_RE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def is_window(path):
    name = os.path.basename(path)
    return name.endswith("_qt.h") or name.endswith("_qt.cpp")


def source_files(root):
    for area in CHECKED_AREAS:
        top = os.path.join(root, area)
        for folder, dirs, files in os.walk(top):
            dirs[:] = sorted(d for d in dirs if not d.startswith("."))
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


def includes_of(root, rel):
    with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, start=1):
            m = INCLUDE_RE.match(line)
            if m:
                yield number, m.group(1), m.group(2)


def resolve(root, rel, bracket, written):
    """Where an include points, as a path from the root; None for a header outside the project."""
    first = written.split("/", 1)[0]
    if bracket == "<":
        return KORRIN_HOME + written.split("/", 1)[1] if first == "korrin" and "/" in written else None
    # Quoted: beside the including file first, as the compiler looks.
    target = os.path.normpath(os.path.join(os.path.dirname(rel), written)).replace(os.sep, "/")
    if target.startswith("../"):
        return target
    if os.path.exists(os.path.join(root, target)):
        return target
    if first == "korrin" and "/" in written:
        return KORRIN_HOME + written.split("/", 1)[1]
    if first in FLOORS:
        return "app/" + written
    # Neither beside the file nor in app/: a header of an outside library, or one the build makes.
    return None


def area_of(path):
    if path.startswith(KORRIN_HOME):
        return "korrin"
    return path.split("/", 1)[0]


def app_floor_of(path):
    parts = path.split("/")
    return parts[1] if len(parts) > 2 else None


def verdict(source, target):
    """None when source may include target, else the reason it may not."""
    src_area, dst_area = area_of(source), area_of(target)
    if src_area == "comm":
        if dst_area in ("comm", "korrin"):
            return None
        return "comm may not include " + dst_area
    if src_area == "sim":
        if dst_area == "sim":
            return None
        return "sim may not include " + ("comm" if dst_area == "korrin" else dst_area)

    # app/
    f = app_floor_of(source)
    if dst_area == "korrin":
        return None if f in KORRIN_USERS else "only " + " and ".join(KORRIN_USERS) + " may include korrin"
    if dst_area != "app":
        return "app may not include " + dst_area
    g = app_floor_of(target)
    if g not in FLOORS:
        return "%s is no floor of the program" % ("app/" + g if g else "app/ itself")
    if f == "startup":
        return None
    if g == "startup":
        return f + " may not include startup"
    if not is_window(source):
        if is_window(target):
            return "logic of %s may not include windows (%s)" % (f, g)
        if g == f or FLOORS[g] < FLOORS[f]:
            return None
        if FLOORS[g] == FLOORS[f]:
            return "%s may not include %s: a sibling on the same floor" % (f, g)
        return "%s may not include %s: a higher floor" % (f, g)
    # A window.
    if g == "controls":
        return None
    if is_window(target):
        if g in ("platform", f):
            return None
        return "windows of %s may not include windows of %s" % (f, g)
    if FLOORS[g] <= FLOORS[f]:
        return None
    return "windows of %s may not include %s: a higher floor" % (f, g)


def check(root):
    """Returns (violations, files, project includes); a violation is (file, line, message)."""
    violations = []
    files = 0
    project_includes = 0
    for rel in source_files(root):
        files += 1
        if rel.startswith("app/") and app_floor_of(rel) not in FLOORS:
            where = "app/" + app_floor_of(rel) if app_floor_of(rel) else "app/ itself"
            violations.append((rel, 1, "%s is no floor of the program (FLOORS in scripts/check-includes.py)" % where))
            continue
        for number, bracket, written in includes_of(root, rel):
            target = resolve(root, rel, bracket, written)
            if target is None:
                continue
            project_includes += 1
            if target.startswith("../"):
                why = "outside the project"
            else:
                why = verdict(rel, target)
            if why:
                violations.append((rel, number, "includes %s (%s)" % (written, why)))
    return violations, files, project_includes


def report(root):
    violations, files, project_includes = check(root)
    for rel, number, message in violations:
        print("%s:%d: %s" % (rel, number, message))
    if violations:
        print("check-includes: %d findings" % len(violations))
        return 1
    print("check-includes: %d files, %d project includes, all in order" % (files, project_includes))
    return 0


# A made-up tree: each case is one file with one include, and whether that include is allowed.
# The first line of a case file is a comment, so the include sits on line 2.
SELF_TEST_HEADERS = [
    "app/platform/p.h", "app/platform/q_qt.h", "app/core/c.h", "app/core/k_qt.h",
    "app/device/d.h", "app/monitor/m.h", "app/monitor/m_qt.h", "app/settings/s.h",
    "app/settings/t_qt.h", "app/config/g.h", "app/controls/k.h", "app/controls/k_qt.h",
    "app/startup/s.h", "comm/include/korrin/korrin_comm.h", "comm/src/b.h", "sim/codec.h",
    "sim/core/x.h",
]
SELF_TEST_CASES = [
    # Allowed.
    ("app/monitor/a.cpp", '"monitor/m.h"', True),
    ("app/monitor/a2.cpp", '"core/c.h"', True),
    ("app/controls/x.cpp", '"platform/p.h"', True),
    ("app/controls/x2.cpp", '"settings/s.h"', True),
    ("app/monitor/w_qt.cpp", '"settings/s.h"', True),
    ("app/monitor/w2_qt.cpp", '"controls/k_qt.h"', True),
    ("app/config/w_qt.cpp", '"controls/k.h"', True),
    ("app/settings/w_qt.cpp", '"platform/q_qt.h"', True),
    ("app/settings/w_qt.h", '"settings/t_qt.h"', True),
    ("app/startup/s.cpp", '"monitor/m_qt.h"', True),
    ("app/startup/o_qt.cpp", '"startup/s.h"', True),
    ("app/device/d.cpp", '"korrin/korrin_comm.h"', True),
    ("app/startup/main_qt.cpp", "<korrin/korrin_comm.h>", True),
    ("app/device/e.cpp", '"d.h"', True),
    ("app/core/v.cpp", "<vector>", True),
    ("app/monitor/q_qt.cpp", "<QWidget>", True),
    ("comm/src/a.cpp", '"b.h"', True),
    ("comm/src/a2.cpp", '"korrin/korrin_comm.h"', True),
    ("sim/a.cpp", '"codec.h"', True),
    ("sim/e.cpp", '"core/x.h"', True),
    # Forbidden.
    ("app/core/x.cpp", '"device/d.h"', False),
    ("app/monitor/y.cpp", '"settings/s.h"', False),
    ("app/config/y2.cpp", '"monitor/m.h"', False),
    ("app/monitor/y3.cpp", '"controls/k.h"', False),
    ("app/controls/z.cpp", '"startup/s.h"', False),
    ("app/monitor/l.cpp", '"monitor/m_qt.h"', False),
    ("app/monitor/w3_qt.cpp", '"settings/t_qt.h"', False),
    ("app/monitor/w4_qt.cpp", '"startup/s.h"', False),
    ("app/device/w_qt.cpp", '"monitor/m.h"', False),
    ("app/monitor/w5_qt.cpp", '"core/k_qt.h"', False),
    ("app/monitor/k.cpp", '"korrin/korrin_comm.h"', False),
    ("app/core/k2.cpp", "<korrin/korrin_comm.h>", False),
    ("app/core/r.cpp", '"../device/d.h"', False),
    ("app/device/s2.cpp", '"../../sim/codec.h"', False),
    ("comm/src/c.cpp", '"core/c.h"', False),
    ("comm/src/c2.cpp", '"../../sim/codec.h"', False),
    ("sim/b.cpp", '"korrin/korrin_comm.h"', False),
    ("sim/c.cpp", '"platform/p.h"', False),
    ("sim/d.cpp", '"../comm/src/b.h"', False),
    ("app/core/o.cpp", '"../../../outside.h"', False),
]


def write(root, rel, text):
    path = os.path.join(root, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def self_test():
    failures = []
    with tempfile.TemporaryDirectory() as root:
        for rel in SELF_TEST_HEADERS:
            write(root, rel, "#pragma once\n")
        for rel, written, _ in SELF_TEST_CASES:
            write(root, rel, "// case\n#include %s\n" % written)
        write(root, "app/extra/n.cpp", "// a folder that is no floor\n")

        violations, _, _ = check(root)
        flagged = {}
        for rel, number, message in violations:
            flagged.setdefault(rel, []).append((number, message))
        for rel, written, allowed in SELF_TEST_CASES:
            got = flagged.get(rel, [])
            if allowed and got:
                failures.append("%s including %s: allowed, but flagged %s" % (rel, written, got))
            if not allowed and [n for n, _ in got] != [2]:
                failures.append("%s including %s: forbidden, but got %s" % (rel, written, got or "no finding"))
        if "app/extra/n.cpp" not in flagged:
            failures.append("app/extra/n.cpp: a folder that is no floor went unreported")
        expected = [(2, "includes startup/s.h (controls may not include startup)")]
        if flagged.get("app/controls/z.cpp") != expected:
            failures.append("app/controls/z.cpp: message %s, expected %s" % (flagged.get("app/controls/z.cpp"), expected))

        # The command line: non-zero with findings, zero once the forbidden files are gone.
        script = os.path.abspath(__file__)
        run = subprocess.run([sys.executable, script, "--root", root], capture_output=True, text=True)
        if run.returncode != 1 or "app/controls/z.cpp:2: includes startup/s.h" not in run.stdout:
            failures.append("command line on a tree with findings: exit %d, output %r" % (run.returncode, run.stdout))
        for rel, _, allowed in SELF_TEST_CASES:
            if not allowed:
                os.remove(os.path.join(root, rel))
        os.remove(os.path.join(root, "app/extra/n.cpp"))
        run = subprocess.run([sys.executable, script, "--root", root], capture_output=True, text=True)
        if run.returncode != 0:
            failures.append("command line on a clean tree: exit %d, output %r" % (run.returncode, run.stdout))

    for failure in failures:
        print("self-test: " + failure)
    if failures:
        print("check-includes self-test: %d wrong verdicts" % len(failures))
        return 1
    print("check-includes self-test: every verdict as expected")
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--self-test", action="store_true", help="check the checker on a made-up tree")
    args = parser.parse_args()
    if args.self_test:
        return self_test()
    return report(args.root)


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Checks the direction of every include of src/: each folder is a floor, and
a file includes only from its own floor and those below it, naming the
folder ("store/OutputSet.h"). The writers of output/ include nothing of the
file system, the console or the output set. Prints each include that breaks
a rule and exits with 1 if there is one.

    tools/check_includes.py [SRC]
"""
import os
import re
import sys

# The floors, from the bottom up.
FLOORS = ["platform", "source", "report", "decode", "output", "store", "app"]
# What the writers may not include although it lies below them.
OUTPUT_FORBIDDEN = {"platform/FileSystem.h", "report/Console.h"}


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
    problems = []
    seen = 0
    for floor in sorted(os.listdir(src)):
        folder = os.path.join(src, floor)
        if not os.path.isdir(folder):
            continue
        if floor not in FLOORS:
            problems.append(f"{floor}/: a folder that is no floor")
            continue
        for name in sorted(os.listdir(folder)):
            if not name.endswith((".h", ".cpp")):
                continue
            path = f"{floor}/{name}"
            with open(os.path.join(folder, name), encoding="utf-8") as f:
                for number, line in enumerate(f, 1):
                    match = re.match(r'\s*#\s*include\s+"([^"]+)"', line)
                    if not match:
                        continue
                    seen += 1
                    included = match.group(1)
                    where = f"{path}:{number}: includes \"{included}\""
                    parts = included.split("/")
                    if len(parts) != 2 or parts[0] not in FLOORS:
                        problems.append(f"{where}, which names no floor")
                        continue
                    if not os.path.isfile(os.path.join(src, included)):
                        problems.append(f"{where}, which does not exist")
                    if FLOORS.index(parts[0]) > FLOORS.index(floor):
                        problems.append(f"{where}, from the floor above it")
                    if floor == "output" and (parts[0] == "store" or included in OUTPUT_FORBIDDEN):
                        problems.append(f"{where}, though a writer only makes bytes")
    for problem in problems:
        print(problem)
    print(f"{seen} includes checked, {len(problems)} against the floors {' < '.join(FLOORS)}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

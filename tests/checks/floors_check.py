#!/usr/bin/env python3
"""Fails when a file under src/ includes from a folder on a higher floor than
its own (src/floors.txt), other than the pairs listed there as allowed, and
when the includes between folders close a circle. Prints the folder pairs
that include one another and how many of them run upward.

    python3 tests/checks/floors_check.py src"""
import os
import re
import sys

src = sys.argv[1]
floors, allowed = [], set()
for line in open(os.path.join(src, "floors.txt")):
    words = line.split()
    if not words or words[0].startswith("#"):
        continue
    if words[0] == "allow":
        allowed.add((words[1], words[2]))
    else:
        floors.append(words[0])

include = re.compile(r'\s*#\s*include\s+"([a-z_]+)/')
faults = []
pairs = {}   # (folder, included folder) -> number of includes
for folder in floors:
    for root, _, names in os.walk(os.path.join(src, folder)):
        for name in sorted(names):
            path = os.path.join(root, name)
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, text in enumerate(f, 1):
                    m = include.match(text)
                    if not m or m.group(1) == folder:
                        continue
                    to = m.group(1)
                    pairs[(folder, to)] = pairs.get((folder, to), 0) + 1
                    if to not in floors:
                        faults.append(f"{path}:{number}: includes from {to}/, which has no floor")
                    elif floors.index(to) > floors.index(folder) and (folder, to) not in allowed:
                        faults.append(f"{path}:{number}: {folder}/ includes from {to}/ above it")
for folder in os.listdir(src):
    if os.path.isdir(os.path.join(src, folder)) and folder not in floors:
        faults.append(f"{src}/{folder}: a folder with no floor in floors.txt")
for pair in sorted(allowed):
    if pair not in pairs:
        faults.append(f"floors.txt: allow {pair[0]} {pair[1]} is no longer needed")


def reaches(a, b):
    """Whether folder a includes, directly or through other folders, from b."""
    seen, todo = {a}, [a]
    while todo:
        x = todo.pop()
        for (p, q) in pairs:
            if p == x and q not in seen:
                if q == b:
                    return True
                seen.add(q)
                todo.append(q)
    return False


for (a, b) in sorted(pairs):
    if a in floors and b in floors and floors.index(b) > floors.index(a) and reaches(b, a):
        faults.append(f"{a}/ and {b}/ include each other (a circle across folders)")

upward = sorted(p for p in pairs
                if p[0] in floors and p[1] in floors and floors.index(p[1]) > floors.index(p[0]))
print(f"{len(pairs)} folder pairs include one another, {len(upward)} upward: "
      + (", ".join(f"{a}->{b}" for a, b in upward) or "none"))
print("\n".join(faults) if faults else f"{len(floors)} floors, {len(allowed)} allowed upward pairs: clean")
sys.exit(1 if faults else 0)

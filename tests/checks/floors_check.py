#!/usr/bin/env python3
"""Fails when a file under src/ includes from a folder on a higher floor than
its own (src/floors.txt), other than the pairs listed there as allowed."""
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
                    if to not in floors:
                        faults.append(f"{path}:{number}: includes from {to}/, which has no floor")
                    elif floors.index(to) > floors.index(folder) and (folder, to) not in allowed:
                        faults.append(f"{path}:{number}: {folder}/ includes from {to}/ above it")
for folder in os.listdir(src):
    if os.path.isdir(os.path.join(src, folder)) and folder not in floors:
        faults.append(f"{src}/{folder}: a folder with no floor in floors.txt")
for (a, b) in sorted(allowed):
    used = False
    for root, _, names in os.walk(os.path.join(src, a)):
        for name in names:
            with open(os.path.join(root, name), encoding="utf-8", errors="replace") as f:
                if any((m := include.match(t)) and m.group(1) == b for t in f):
                    used = True
    if not used:
        faults.append(f"floors.txt: allow {a} {b} is no longer needed")
print("\n".join(faults) if faults else f"{len(floors)} floors, {len(allowed)} allowed upward pairs: clean")
sys.exit(1 if faults else 0)

#!/usr/bin/env python3
"""Lists the functions under a folder longer than a number of lines (100 by
default), longest first, with their file and first line. A report, not a
check: it always succeeds.

    python3 tests/checks/long_functions.py src [lines]"""
import subprocess
import sys

root = sys.argv[1]
limit = int(sys.argv[2]) if len(sys.argv) > 2 else 100
out = subprocess.run(
    ["ctags", "-R", "-o", "-", "--languages=C++", "--kinds-C++=f",
     "--fields=+ne", "--extras=-q", root],
    capture_output=True, text=True, check=True).stdout
found = []
for line in out.splitlines():
    if line.startswith("!"):
        continue
    cols = line.split("\t")
    fields = dict(c.split(":", 1) for c in cols[3:] if ":" in c)
    if "line" not in fields or "end" not in fields:
        continue
    length = int(fields["end"]) - int(fields["line"]) + 1
    if length > limit:
        found.append((length, cols[1], int(fields["line"]), cols[0]))
for length, path, first, name in sorted(found, key=lambda f: (-f[0], f[1], f[2])):
    print(f"{length:5d}  {path}:{first}  {name}")

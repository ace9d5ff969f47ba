#!/usr/bin/env python3
"""Colouring's cost in the whole program: ormle on a C-named link to the
shared harness's large (101 MiB) file and to its 1.12 GB file, with
colouring on and off in the same run, through the harness's drive.py (as
bench/peer_rows.py drives it).

Tasks, each run with $syntax TRUE and with $syntax FALSE (set in the run's
start-up file), the two taking turns within each round:

  T1   open the file, first screen shown (time from the spawn)
  T2   then go to the end, last line shown
  PG   (large file only) then one page down from the top: bytes sent

With colour on, a run fails unless cells of the first screen and of the
last one are coloured; with colour off, unless none is. The report gives
medians and the ratios on/off, and the exit status is 1 when a run failed
or a ratio is over its bound (--bound, 1.1; --bytes-bound, 3.0 for PG).

The C-named links live in each run's own directory and go with it.

Usage (from the project's root, after ../shared/bench/run.sh has made the
data, and the 1.12 GB file with --tasks S-scaling):
  python3 bench/colour_rows.py --ormle build/ormle [--runs 5] [--files large,scale100]
Needs /usr/bin/python3 with pyte (as the shared harness does).
"""

import argparse
import json
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import peer_rows  # noqa: E402  (finds and loads the harness's drive.py)

drive = peer_rows.drive


def coloured_cells(s):
    """Cells of the text rows drawn in a colour other than the terminal's own."""
    lo, hi = s.run_ed["text_rows"]
    n = 0
    for y in range(lo, hi + 1):
        row = s.screen.buffer[y]
        for x in range(drive.COLS):
            c = row[x]
            if c.data.strip() and c.fg != "default":
                n += 1
    return n


class ColourRun(drive.Run):
    """One open, jump to the end and (on the large file) page down."""

    def __init__(self, key, colour, data, opts):
        super().__init__("colour", drive.EDITORS["ormle"], data, opts, verify=False)
        self.key, self.colour = key, colour

    def task_colour(self):
        info = self.data["files"][self.key]
        ed = self.ed
        with open(os.path.join(self.home, ".ormlerc"), "w") as f:
            f.write("set $syntax %s\n" % ("TRUE" if self.colour else "FALSE"))
        link = os.path.join(self.work, self.key + ".c")
        os.symlink(info["path"], link)
        s = self.spawn(link)
        s.run_ed = ed
        t = self.first_screen(info, 600)
        self.res["times"]["T1"] = t - s.t_spawn
        s.settle()
        self.res["cells_first"] = coloured_cells(s)
        if self.key == "large":
            b0 = s.drain()
            s.send(ed["page_down"])
            s.settle(0.3, 30)
            self.res["bytes_PG"] = s.bytes_fed - b0
            s.send(drive.M("<"))
            s.wait(drive.on_rows(ed, "text", info["first_marker"]), 60 * self.opts.timeout_scale, "the top again")
            s.settle()
        self.timed("T2", ed["goto_end"], drive.on_rows(ed, "text", info["last_marker"]), 600, "the last line")
        s.settle()
        self.res["cells_last"] = coloured_cells(s)
        want = (lambda n: n > 0) if self.colour else (lambda n: n == 0)
        for k in ("cells_first", "cells_last"):
            if not want(self.res[k]):
                raise drive.TaskError("%d coloured cells on the %s screen with colour %s" % (
                    self.res[k], k[6:], "on" if self.colour else "off"))
        s.settle(0.2, 5)
        self.quit(120)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--data", default="/tmp/bench-data")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--files", default="large,scale100")
    ap.add_argument("--ormle", required=True)
    ap.add_argument("--bound", type=float, default=1.1, help="largest ratio on/off of T1 and T2")
    ap.add_argument("--bytes-bound", type=float, default=3.0, help="largest ratio on/off of PG's bytes")
    ap.add_argument("--out", default=None, help="file for every run's results (JSON)")
    ap.add_argument("--timeout-scale", type=float, default=1.0)
    opts = ap.parse_args()
    opts.ormle = os.path.abspath(opts.ormle)
    opts.expected = drive.Expect()
    opts.home_templates = {}
    with open(os.path.join(opts.data, "manifest.json")) as f:
        data = json.load(f)
    keys = [k for k in opts.files.split(",") if k]
    for k in keys:
        if k not in data["files"] or not os.path.exists(data["files"][k]["path"]):
            sys.exit("colour_rows: no %s file in %s (make it with the shared harness)" % (k, opts.data))

    runs = {k: {True: [], False: []} for k in keys}
    failed = False
    for k in keys:
        for i in range(opts.runs):
            for colour in (True, False):
                t0 = time.monotonic()
                r = ColourRun(k, colour, data, opts).execute()
                runs[k][colour].append(r)
                status = "ok" if r["ok"] else "FAIL: " + r.get("error", "?")
                failed |= not r["ok"]
                print("%-8s colour %-3s run %d: T1 %8s ms  T2 %8s ms  (%.1f s)  %s" % (
                    k, "on" if colour else "off", i + 1, drive.fmt_ms(r["times"].get("T1")),
                    drive.fmt_ms(r["times"].get("T2")), time.monotonic() - t0, status),
                      file=sys.stderr, flush=True)

    def median(k, colour, field):
        vals = [r["times"].get(field) if field in ("T1", "T2") else r.get(field)
                for r in runs[k][colour] if r["ok"]]
        vals = [v for v in vals if v is not None]
        return statistics.median(vals) if vals else None

    print("| file | figure | colour on | colour off | on/off | bound |")
    print("|---|---|---|---|---|---|")
    for k in keys:
        size = drive.fmt_size(data["files"][k]["bytes"])
        for field, unit, bound in (("T1", "ms", opts.bound), ("T2", "ms", opts.bound),
                                   ("bytes_PG", "bytes", opts.bytes_bound)):
            on, off = median(k, True, field), median(k, False, field)
            if on is None or off is None:
                continue
            ratio = on / off if off else float("inf")
            over = ratio > bound
            failed |= over
            show = (lambda v: "%.1f ms" % (v * 1000)) if unit == "ms" else (lambda v: "%d" % v)
            label = {"T1": "T1 open", "T2": "jump to the end", "bytes_PG": "page down, bytes"}[field]
            print("| %s.c (%s) | %s | %s | %s | %.3f | %s %.2f |" % (
                k, size, label, show(on), show(off), ratio, "OVER" if over else "<=", bound))
        cells = [r.get("cells_first", 0) for r in runs[k][True] if r["ok"]]
        if cells:
            print("| %s.c | coloured cells, first screen | %d | 0 | | |" % (k, statistics.median(cells)))
    if opts.out:
        with open(opts.out, "w") as f:
            json.dump({k: {"on": v[True], "off": v[False]} for k, v in runs.items()}, f, indent=1)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

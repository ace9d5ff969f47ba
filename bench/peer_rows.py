#!/usr/bin/env python3
"""Whole-program rows the shared harness lacks, with vim, nano and emacs in
the same run: saving the large file after one change, going to its middle
line and typing there, and opening a 1 GiB file of the same kind.

It drives the editors through the shared harness (shared/bench/drive.py
beside the repository, or $BENCH_HARNESS:
its pseudo-terminal, screen, key table and measuring), adding these tasks:

  T1   open the large (101 MiB) file, first screen shown (the harness's own,
       repeated here so the 1 GiB open has its 101 MiB figure in the same run)
  O1   open the 1 GiB file, first screen shown
  S1   large file, one character typed on the first line: save, until the
       editor says it wrote the file
  G1   large file: go to the middle line and type one character, until the
       character is on the screen

The 1 GiB file is the large file ten times over (same lines, same first
screen), made in the data directory when missing and deleted afterwards
unless --keep-huge is given. It is never part of the repository.

Usage (from the project's root, after ../shared/bench/run.sh has made the
data once):
  python3 bench/peer_rows.py --ormle build/ormle [--runs 5] [--tasks T1,O1,S1,G1]
      [--editors vim,nano,emacs,ormle] [--huge-editors vim,emacs,ormle]
Needs /usr/bin/python3 with pyte (as the shared harness does).
"""

import argparse
import importlib.util
import json
import os
import shutil
import sys
import tempfile

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def find_harness():
    """$BENCH_HARNESS, else shared/bench beside the repository or a folder
    above it (a worktree sits deeper than the main checkout)."""
    if os.environ.get("BENCH_HARNESS"):
        return os.environ["BENCH_HARNESS"]
    d = REPO
    while True:
        cand = os.path.join(os.path.dirname(d), "shared", "bench")
        if os.path.exists(os.path.join(cand, "drive.py")):
            return cand
        if os.path.dirname(d) == d:
            sys.exit("peer_rows: shared/bench/drive.py not found; set BENCH_HARNESS")
        d = os.path.dirname(d)


HARNESS = find_harness()


def load_drive():
    found = importlib.util.spec_from_file_location("drive", os.path.join(HARNESS, "drive.py"))
    mod = importlib.util.module_from_spec(found)
    found.loader.exec_module(mod)
    return mod


drive = load_drive()


class Run(drive.Run):
    def task_O1(self):
        info = self.data["files"]["huge"]
        s = self.spawn(self.place("huge", copy=False))
        t = self.first_screen(info, 600)
        self.res["times"]["task"] = t - s.t_spawn
        self.res["bytes_span"] = s.bytes_fed
        s.settle(0.2, 5)
        self.quit(120)

    def task_S1(self):
        info = self.data["files"]["large"]
        ed = self.ed
        s = self.spawn(self.place("large", copy=True))
        self.first_screen(info, 180)
        s.settle()
        # the first line starts "/* zqfirstline"
        s.send(ed["insert_on"] + "Q" + ed["insert_off"])
        s.wait(drive.on_rows(ed, "text", "Q/* " + info["first_marker"]), 60 * self.opts.timeout_scale,
               "the typed character")
        s.settle()
        self.timed("task", ed["save"], drive.on_rows(ed, "msg", regex=ed["save_done"]), 300,
                   "the save message")
        s.settle(0.2, 5)
        self.quit(60)

    def task_G1(self):
        info = self.data["files"]["large"]
        ed = self.ed
        s = self.spawn(self.place("large", copy=False))
        self.first_screen(info, 180)
        s.settle()
        keys = self.keys(ed["goto_line"], line=info["middle_line"]) + ed["insert_on"] + drive.LAST_CHAR
        self.timed("task", keys, drive.on_rows(ed, "text", drive.LAST_CHAR), 120,
                   "the character typed at the middle line")
        s.settle(0.2, 5)
        if ed["insert_off"]:
            s.send(ed["insert_off"])
        self.quit(60)


drive.Run = Run
drive.TASKS.update({
    "O1": "open the {huge} file, first screen shown",
    "S1": "{large} file: save after one change",
    "G1": "{large} file: go to the middle line, type one character",
})
_plain_title = drive.task_title


def task_title(task, meta):
    if task in ("O1", "S1", "G1"):
        sz = meta["sizes"]
        return drive.TASKS[task].format(large=drive.fmt_size(sz["large"]),
                                        huge=drive.fmt_size(sz.get("huge", 0)))
    return _plain_title(task, meta)


drive.task_title = task_title
_plain_limits = drive.limit_commands


def limit_commands(data):
    cmds = _plain_limits(data)
    if "huge" in data["files"]:
        big = data["files"]["huge"]["path"]
        cmds.append(("cat_huge", "cat %s >/dev/null" % big, ["cat", big], "null"))
    return cmds


drive.limit_commands = limit_commands
drive.TASK_LIMIT["O1"] = "cat_huge"
drive.LIMIT_LABEL["cat_huge"] = "cat huge"


def make_huge(data, path):
    large = data["files"]["large"]
    if not os.path.exists(path):
        tmp = path + ".part"
        with open(tmp, "wb") as out:
            for _ in range(10):
                with open(large["path"], "rb") as f:
                    shutil.copyfileobj(f, out, 1 << 22)
        os.rename(tmp, path)
    info = dict(large)
    info["path"] = path
    info["bytes"] = os.path.getsize(path)
    data["files"]["huge"] = info
    data.setdefault("sizes", {})
    return info["bytes"]


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--data", default="/tmp/bench-data")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--editors", default="vim,nano,emacs,ormle")
    ap.add_argument("--huge-editors", default="vim,emacs,ormle",
                    help="editors run on the 1 GiB file (nano needs about 3.7 GiB for it)")
    ap.add_argument("--tasks", default="T1,O1,S1,G1")
    ap.add_argument("--ormle", required=True)
    ap.add_argument("--out", default=None, help="directory for results.json and report.md")
    ap.add_argument("--keep-huge", action="store_true")
    ap.add_argument("--timeout-scale", type=float, default=1.0)
    opts = ap.parse_args()
    opts.ormle = os.path.abspath(opts.ormle)
    opts.expected = drive.Expect()
    opts.home_templates = {}

    with open(os.path.join(opts.data, "manifest.json")) as f:
        data = json.load(f)
    tasks = [t for t in opts.tasks.split(",") if t]
    huge = os.path.join(opts.data, "huge.txt")
    if "O1" in tasks:
        st = shutil.disk_usage(opts.data)
        need = 11 * data["files"]["large"]["bytes"]
        if not os.path.exists(huge) and st.free < need + (2 << 30):
            sys.exit("peer_rows: not enough free disk for the 1 GiB file")
        data_sizes = make_huge(data, huge)
    editors = [e for e in opts.editors.split(",") if e and drive.available(e, opts)]
    meta = drive.machine_meta(opts, data)
    if "O1" in tasks:
        meta["sizes"]["huge"] = data_sizes
    meta["versions"] = drive.versions(editors, opts)
    out = opts.out or tempfile.mkdtemp(prefix="peer-rows-")
    os.makedirs(out, exist_ok=True)
    opts.json = os.path.join(out, "results.json")
    opts.markdown = os.path.join(out, "report.md")
    limits = drive.Limits(data)
    limits.start(meta["limit_runs"])
    templates = tempfile.mkdtemp(prefix="peer-rows-homes-")
    try:
        for e in editors:
            if drive.EDITORS[e].get("home_cache"):
                home = drive.warm_up(e, data, opts, templates)
                if home:
                    opts.home_templates[e] = home
        # the 1 GiB open without the editors left out of it
        huge_eds = [e for e in opts.huge_editors.split(",") if e in editors]
        # (T1 runs beside O1 when both are asked for)
        rest = [t for t in tasks if t != "O1" and not (t == "T1" and "O1" in tasks)]
        if rest:
            drive.run_all(opts, data, editors, rest, meta, limits)
        if "O1" in tasks:
            opts.json = os.path.join(out, "results-huge.json")
            opts.markdown = os.path.join(out, "report-huge.md")
            drive.run_all(opts, data, huge_eds, ["T1", "O1"], meta, limits)
    finally:
        shutil.rmtree(templates, ignore_errors=True)
        if not opts.keep_huge and os.path.exists(huge):
            os.unlink(huge)
    print("results in %s" % out, file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Whole-program benchmark of the editor binary `ormle`.

Runs the real binary in a pseudo-terminal (TERM=xterm, 80x24) on generated
source-like files and prints medians, in milliseconds, of:

  1. open the file and show the first screen, then quit;
  2. open, page forward once, go to the end (ESC >), type one character
     there, then quit (answering "y" to the modified-buffers question);
  3. open, type one character on the first line, save (^X^S), quit (^X^C).

`cat FILE >/dev/null` and `vim -u NONE -N -n` (when installed) are timed on
the same files doing the same things, and the peak memory of each program
opening each file is reported with its ratio to the file size: ru_maxrss
from os.wait4 (which on Linux keeps the forked Python parent's pages, so it
has a floor of ~13 MiB) and VmHWM from /proc, the program's own peak.

A screen counts as shown when the text we wait for has arrived and the
program then stayed quiet for the idle time; the figure is the moment the
last byte of that burst arrived, so the idle wait itself is not counted.

Usage: python3 bench/whole_program.py [--sizes 1,10,100] [--runs 5] [ORMLE]
The binary is ORMLE, else $ORMLE, else the newer of build/ormle and
build-bench/ormle. Nothing is built here.
"""

import argparse
import errno
import fcntl
import os
import random
import re
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

ROWS, COLS = 24, 80
SEED = 20240611
FIRST_MARK = b"//QVB_FIRST_LINE_MARK"
LAST_MARK = b"//QVB_LAST_LINE_MARK"
MODE_LINE = b"Quorvane"
LEAVE_PROMPT = b"Leave anyway"
WROTE = b"[Wrote"
VIM_FILE_MSG = re.compile(rb"\d+L, \d+B")

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


class BenchFailure(Exception):
    """One step of one run failed (timeout, early exit); the run is dropped."""


# ---- file generator ----------------------------------------------------------------------

WORDS = [
    "int", "return", "if", "else", "for", "while", "static", "const", "char",
    "size_t", "buffer", "line", "count", "value", "index", "result", "next",
    "prev", "struct", "void", "auto", "nullptr", "true", "false", "len", "ptr",
    "offset", "window", "status", "std::string", "TextLine*", "update", "dot",
    "mark", "flags", "key", "n", "i", "j", "lp", "bp", "wp",
]
PUNCT = [
    " = ", ", ", "(", ")", ";", " + ", " - ", "->", ".", " == ", " < ", "[",
    "]", " {", "}", " && ", " * ", " ", " ", " ",
]
COMMENT_WORDS = [
    "the", "line", "keeps", "its", "length", "so", "we", "never", "scan",
    "again", "when", "a", "buffer", "is", "read", "from", "disk", "and",
]


def make_line(rng):
    """One line of 0..120 bytes, about 31 on average, that looks like C++."""
    if rng.random() < 0.13:
        return ""
    target = min(120, 1 + int(rng.expovariate(1.0 / 36.0)))
    depth = rng.randrange(0, 4)
    indent = " " * min(4 * depth, target // 2)
    parts = [indent]
    n = len(indent)
    if rng.random() < 0.12:
        parts.append("// ")
        n += 3
        while n < target:
            w = rng.choice(COMMENT_WORDS) + " "
            parts.append(w)
            n += len(w)
    else:
        while n < target:
            tok = rng.choice(WORDS) + rng.choice(PUNCT)
            parts.append(tok)
            n += len(tok)
    return "".join(parts)[:target].rstrip()


def generate_apart(path, size):
    """generate() in a forked child, so this process keeps no pages from it
    (they would show in the ru_maxrss of every program forked later)."""
    rfd, wfd = os.pipe()
    pid = os.fork()
    if pid == 0:
        code = 1
        try:
            os.close(rfd)
            os.write(wfd, ("%d %d" % generate(path, size)).encode())
            code = 0
        finally:
            os._exit(code)
    os.close(wfd)
    with os.fdopen(rfd, "rb") as r:
        data = r.read()
    _, status = os.waitpid(pid, 0)
    if status != 0 or not data:
        raise SystemExit("whole_program: could not generate %s" % path)
    nbytes, nlines = map(int, data.split())
    return nbytes, nlines


def generate(path, size, seed=SEED):
    """Writes about `size` bytes of lines; returns (bytes, lines)."""
    rng = random.Random(seed)
    pool = [make_line(rng).encode() for _ in range(1 << 14)]
    total = 0
    nlines = 0
    with open(path, "wb") as f:
        first = FIRST_MARK + b" first line of the benchmark file\n"
        f.write(first)
        total += len(first)
        nlines += 1
        last = LAST_MARK + b"\n"
        while total + len(last) < size:
            chunk = rng.choices(pool, k=65536)
            data = b"\n".join(chunk) + b"\n"
            room = size - len(last) - total
            if len(data) > room:
                cut = data.rfind(b"\n", 0, room)
                if cut < 0:
                    break
                data = data[:cut + 1]
            if not data:
                break
            f.write(data)
            total += len(data)
            nlines += data.count(b"\n")
        f.write(last)
        total += len(last)
        nlines += 1
    return total, nlines


# ---- a program in a pseudo-terminal ------------------------------------------------------

class PtySession:
    """A child on a pseudo-terminal; reads its output and times the bursts."""

    def __init__(self, argv, env, cwd, timeout, idle):
        self.timeout = timeout
        self.idle = idle
        self.buf = bytearray()
        self.eof = False
        self.rusage = None
        self.status = None
        self.t0 = time.perf_counter()
        pid, fd = os.forkpty()
        if pid == 0:  # child
            try:
                os.chdir(cwd)
                fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLS, 0, 0))
                os.execve(argv[0], argv, env)
            finally:
                os._exit(127)
        self.pid = pid
        self.fd = fd
        try:
            fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLS, 0, 0))
        except OSError:
            pass

    def _read(self, wait):
        """Reads what is there within `wait` seconds; returns arrival time or None."""
        if self.eof:
            return None
        r, _, _ = select.select([self.fd], [], [], max(0.0, wait))
        if not r:
            return None
        try:
            data = os.read(self.fd, 65536)
        except OSError as e:
            if e.errno == errno.EIO:  # the child closed the terminal
                self.eof = True
                return None
            raise
        now = time.perf_counter()
        if not data:
            self.eof = True
            return None
        self.buf += data
        return now

    def mark(self):
        return len(self.buf)

    def send(self, data):
        t = time.perf_counter()
        os.write(self.fd, data)
        return t

    def wait_for(self, what, since, cond):
        """Reads until cond(output since `since`) holds and the idle time passes
        with no output; returns the arrival time of the last byte."""
        deadline = time.perf_counter() + self.timeout
        last = None
        while True:
            now = time.perf_counter()
            if now > deadline:
                self.kill()
                raise BenchFailure("timed out after %.0f s waiting for %s" % (self.timeout, what))
            if cond(self.buf[since:]):
                break
            if self.eof:
                raise BenchFailure("the program ended while waiting for %s" % what)
            t = self._read(min(0.5, deadline - now))
            if t is not None:
                last = t
        if last is None:
            last = time.perf_counter()
        while True:  # the burst ends when the program stays quiet
            now = time.perf_counter()
            if now > deadline:
                self.kill()
                raise BenchFailure("output never settled after %s" % what)
            t = self._read(self.idle)
            if t is None:
                return last
            last = t

    def wait_output(self, what, since):
        return self.wait_for(what, since, lambda b: len(b) > 0)

    def timed(self, data, what, cond=None):
        """Sends data and returns the time until the output it caused (or
        the output that satisfies cond) has arrived and settled."""
        since = self.mark()
        t_send = self.send(data)
        if cond is None:
            return self.wait_output(what, since) - t_send
        return self.wait_for(what, since, cond) - t_send

    def finish(self, prompt=None, answer=None):
        """Reads to the end of output, answering `prompt` once; reaps the child.
        Returns True when the prompt was seen (and answered)."""
        deadline = time.perf_counter() + self.timeout
        since = self.mark()
        asked = False
        while not self.eof:
            now = time.perf_counter()
            if now > deadline:
                self.kill()
                raise BenchFailure("the program did not exit within %.0f s" % self.timeout)
            if prompt is not None and not asked and prompt in self.buf[since:]:
                asked = True
                self.send(answer)
            self._read(min(0.5, deadline - now))
        self._reap()
        return asked

    def _reap(self):
        if self.status is None:
            _, self.status, self.rusage = os.wait4(self.pid, 0)
            os.close(self.fd)

    def kill(self):
        if self.status is None:
            try:
                os.kill(self.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self._reap()

    def hwm_bytes(self):
        """The program's own peak so far (VmHWM), free of the forked parent's pages."""
        try:
            with open("/proc/%d/status" % self.pid) as f:
                for line in f:
                    if line.startswith("VmHWM:"):
                        return int(line.split()[1]) * 1024
        except (OSError, ValueError, IndexError):
            pass
        return None

    def peak_bytes(self):
        return self.rusage.ru_maxrss * 1024 if self.rusage else None


# ---- the programs ------------------------------------------------------------------------

class Program:
    name = ""

    def __init__(self, path, env, cwd, timeout, idle):
        self.path = path
        self.env = env
        self.cwd = cwd
        self.timeout = timeout
        self.idle = idle
        self.notes = []

    def start(self, file):
        return PtySession(self.argv(file), self.env, self.cwd, self.timeout, self.idle)

    def check_saved(self, file):
        """The save step counts only if the file on disk has the two typed keys."""
        with open(file, "rb") as f:
            head = f.read(len(FIRST_MARK) + 2)
        if head != b"xy" + FIRST_MARK:
            raise BenchFailure("after the save the file starts %r, not the typed \"xy\"" % head)

    def note(self, text):
        if text not in self.notes:
            self.notes.append(text)


class Ormle(Program):
    name = "ormle"

    def argv(self, file):
        return [self.path, file]

    def first_screen(self, s):
        return s.wait_for("the first screen", 0,
                          lambda b: FIRST_MARK in b and b.find(MODE_LINE, b.find(FIRST_MARK)) >= 0)

    def open_quit(self, file):
        s = self.start(file)
        try:
            t = self.first_screen(s)
            hwm = s.hwm_bytes()
            s.send(b"\x18\x03")
            if s.finish(LEAVE_PROMPT, b"y"):
                self.note("asked to leave an unchanged buffer")
        finally:
            s.kill()
        return {"open": t - s.t0}, (s.peak_bytes(), hwm)

    def open_end_type(self, file):
        s = self.start(file)
        r = {}
        try:
            t_open = self.first_screen(s) - s.t0
            r["page"] = s.timed(b"\x16", "the next page")  # ^V: one page forward, at the start
            r["end"] = s.timed(b"\x1b>", "the last line after ESC >", lambda b: LAST_MARK in b)  # M->
            r["open_end"] = t_open + r["end"]
            r["key_end"] = s.timed(b"x", "the echo of a key at the end")
            r["key_end2"] = s.timed(b"y", "the echo of a second key at the end")
            s.send(b"\x18\x03")
            if not s.finish(LEAVE_PROMPT, b"y"):
                self.note("quitting a changed buffer did not ask \"Leave anyway\"")
        finally:
            s.kill()
        return r

    def change_save(self, file):
        s = self.start(file)
        r = {}
        try:
            self.first_screen(s)
            r["key_start"] = s.timed(b"x", "the echo of a key on line 1")
            r["key_start2"] = s.timed(b"y", "the echo of a second key on line 1")
            r["save"] = s.timed(b"\x18\x13", "\"[Wrote\" after ^X^S", lambda b: WROTE in b)  # ^X^S
            s.send(b"\x18\x03")
            if s.finish(LEAVE_PROMPT, b"y"):
                self.note("asked \"Leave anyway\" after a save (answered y)")
            self.check_saved(file)
        finally:
            s.kill()
        return r


class Vim(Program):
    name = "vim"

    def argv(self, file):
        return [self.path, "-u", "NONE", "-N", "-n", file]

    def first_screen(self, s):
        # The first line and vim's file message ('"name" 123L, 456B').
        return s.wait_for("vim's first screen", 0,
                          lambda b: FIRST_MARK in b and VIM_FILE_MSG.search(b) is not None)

    def open_quit(self, file):
        s = self.start(file)
        try:
            t = self.first_screen(s)
            hwm = s.hwm_bytes()
            s.send(b":q\r")
            s.finish()
        finally:
            s.kill()
        return {"open": t - s.t0}, (s.peak_bytes(), hwm)

    def open_end_type(self, file):
        s = self.start(file)
        r = {}
        try:
            t_open = self.first_screen(s) - s.t0
            r["page"] = s.timed(b"\x06", "the next page")  # ^F
            r["end"] = s.timed(b"G", "the last line after G", lambda b: LAST_MARK in b)
            r["open_end"] = t_open + r["end"]
            m = s.mark()
            s.send(b"o")
            s.wait_output("insert mode", m)
            r["key_end"] = s.timed(b"x", "the echo of a key at the end")
            r["key_end2"] = s.timed(b"y", "the echo of a second key at the end")
            m = s.mark()
            s.send(b"\x1b")
            s.wait_output("normal mode", m)
            s.send(b":q!\r")
            s.finish()
        finally:
            s.kill()
        return r

    def change_save(self, file):
        s = self.start(file)
        r = {}
        try:
            self.first_screen(s)
            m = s.mark()
            s.send(b"i")
            s.wait_output("insert mode", m)
            r["key_start"] = s.timed(b"x", "the echo of a key on line 1")
            r["key_start2"] = s.timed(b"y", "the echo of a second key on line 1")
            m = s.mark()
            s.send(b"\x1b")
            s.wait_output("normal mode", m)
            r["save"] = s.timed(b":w\r", "\"written\" after :w", lambda b: b"written" in b)
            s.send(b":q\r")
            s.finish()
            self.check_saved(file)
        finally:
            s.kill()
        return r


def time_cat(file, timeout):
    """cat FILE >/dev/null: (seconds, ru_maxrss bytes). Forked like the editors,
    so its ru_maxrss shows the floor that the forked parent leaves in that figure."""
    cat = shutil.which("cat") or "/bin/cat"
    null = os.open(os.devnull, os.O_WRONLY)
    t0 = time.perf_counter()
    pid = os.fork()
    if pid == 0:
        try:
            os.dup2(null, 1)
            os.execv(cat, [cat, file])
        finally:
            os._exit(127)
    os.close(null)
    deadline = t0 + timeout
    while True:
        wpid, status, ru = os.wait4(pid, os.WNOHANG)
        if wpid:
            t = time.perf_counter()
            break
        if time.perf_counter() > deadline:
            os.kill(pid, signal.SIGKILL)
            os.wait4(pid, 0)
            raise BenchFailure("cat did not finish within %.0f s" % timeout)
        time.sleep(0.0002)
    if status != 0:
        raise BenchFailure("cat exited with status %d" % status)
    return t - t0, ru.ru_maxrss * 1024


# ---- report ------------------------------------------------------------------------------

STEPS = [
    ("open", "open + first screen"),
    ("open_end", "open + go to end (total)"),
    ("page", "page forward at the start (step)"),
    ("end", "go to the end (step)"),
    ("key_end", "first keystroke at the end"),
    ("key_end2", "next keystroke at the end"),
    ("key_start", "first keystroke on line 1"),
    ("key_start2", "next keystroke on line 1"),
    ("save", "save after one change (step)"),
]


def median_ms(values):
    return statistics.median(values) * 1000.0 if values else None


def fmt_ms(v):
    if v is None:
        return "–"
    return "%.1f" % v if v < 100 else "%.0f" % v


def fmt_ratio(a, b):
    if a is None or b is None or b <= 0:
        return "–"
    return "%.2f" % (a / b)


def fmt_mib(v):
    return "–" if v is None else "%.1f" % (v / (1 << 20))


def size_label(mb):
    return "%g MB" % mb


def main():
    ap = argparse.ArgumentParser(description="Whole-program benchmark of ormle in a pseudo-terminal.")
    ap.add_argument("binary", nargs="?", help="path of ormle (default $ORMLE, else build/ or build-bench/)")
    ap.add_argument("--sizes", default="1,10,100", help="file sizes in MB, comma-separated (default 1,10,100)")
    ap.add_argument("--runs", type=int, default=5, help="runs per measure; medians are printed (default 5)")
    ap.add_argument("--timeout", type=float, default=120.0, help="hard limit of every wait, seconds (default 120)")
    ap.add_argument("--idle-ms", type=float, default=50.0, help="quiet time that ends a burst of output (default 50)")
    ap.add_argument("--no-vim", action="store_true", help="do not time vim")
    ap.add_argument("--dir", help="where to generate the files (default: a new temporary directory)")
    args = ap.parse_args()

    binary = args.binary or os.environ.get("ORMLE")
    if not binary:
        found = [p for p in (os.path.join(REPO, "build", "ormle"),
                             os.path.join(REPO, "build-bench", "ormle"))
                 if os.access(p, os.X_OK)]
        binary = max(found, key=os.path.getmtime) if found else os.path.join(REPO, "build", "ormle")
    binary = os.path.abspath(binary)
    if not (os.path.isfile(binary) and os.access(binary, os.X_OK)):
        print("whole_program: the editor binary %s is missing (build it first, e.g. `make build`, "
              "or give its path as an argument or in ORMLE=path)" % binary, file=sys.stderr)
        return 2
    try:
        sizes = [float(x) for x in args.sizes.split(",") if x.strip()]
    except ValueError:
        print("whole_program: --sizes takes numbers of MB separated by commas", file=sys.stderr)
        return 2
    if not sizes or any(s <= 0 for s in sizes) or args.runs < 1:
        print("whole_program: need at least one positive size and --runs >= 1", file=sys.stderr)
        return 2

    vim_path = None if args.no_vim else shutil.which("vim")
    notes = []
    if vim_path is None:
        notes.append("vim columns skipped: " + ("--no-vim given" if args.no_vim else "vim is not installed"))

    work = args.dir or tempfile.mkdtemp(prefix="ormle-whole-")
    os.makedirs(work, exist_ok=True)
    home = os.path.join(work, "home")
    os.makedirs(home, exist_ok=True)
    env = {
        "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
        "HOME": home,  # no start-up files of the user's
        "TERM": "xterm",
        "LINES": str(ROWS),
        "COLUMNS": str(COLS),
        "LANG": "C",
        "USER": os.environ.get("USER", "bench"),
        "SHELL": "/bin/sh",
    }
    idle = args.idle_ms / 1000.0
    progs = [Ormle(binary, env, home, args.timeout, idle)]
    if vim_path:
        progs.append(Vim(vim_path, env, home, args.timeout, idle))

    # results[size][prog][step] = [seconds...]; mem[size][prog] = [bytes...]
    results, mem, info = {}, {}, {}
    try:
        for mb in sizes:
            path = os.path.join(work, "f%g.txt" % mb)
            t0 = time.perf_counter()
            nbytes, nlines = generate_apart(path, int(mb * 1_000_000))
            print("generated %s: %d bytes, %d lines (%.1f bytes a line) in %.1f s"
                  % (size_label(mb), nbytes, nlines, nbytes / nlines, time.perf_counter() - t0),
                  file=sys.stderr, flush=True)
            info[mb] = (nbytes, nlines)
            results[mb] = {p.name: {} for p in progs}
            results[mb]["cat"] = {}
            mem[mb] = {p.name: [] for p in progs}
            mem[mb]["cat"] = []
            save_path = os.path.join(work, "save%g.txt" % mb)
            time_cat(path, args.timeout)  # warm the page cache
            for run in range(args.runs):
                try:
                    t, peak = time_cat(path, args.timeout)
                    results[mb]["cat"].setdefault("open", []).append(t)
                    mem[mb]["cat"].append((peak, None))
                except BenchFailure as e:
                    notes.append("%s cat run %d: %s" % (size_label(mb), run + 1, e))
                for p in progs:
                    for scenario in ("open_quit", "open_end_type", "change_save"):
                        target = path
                        if scenario == "change_save":  # saving changes the file: use a copy
                            shutil.copyfile(path, save_path)
                            target = save_path
                        try:
                            out = getattr(p, scenario)(target)
                        except BenchFailure as e:
                            notes.append("%s %s %s run %d: %s" % (size_label(mb), p.name, scenario, run + 1, e))
                            print("  FAILED: %s" % notes[-1], file=sys.stderr, flush=True)
                            continue
                        if scenario == "open_quit":
                            out, peak = out
                            mem[mb][p.name].append(peak)
                        for k, v in out.items():
                            results[mb][p.name].setdefault(k, []).append(v)
                print("  %s run %d/%d done" % (size_label(mb), run + 1, args.runs), file=sys.stderr, flush=True)
            for f in (path, save_path):
                if os.path.exists(f):
                    os.unlink(f)
    finally:
        if not args.dir:
            shutil.rmtree(work, ignore_errors=True)

    for p in progs:
        for n in p.notes:
            notes.append("%s: %s" % (p.name, n))
    report(results, mem, info, sizes, args, binary, vim_path, notes)
    return 0


def report(results, mem, info, sizes, args, binary, vim_path, notes):
    names = ["ormle"] + (["vim"] if vim_path else [])
    out = []
    out.append("## ormle whole-program benchmark")
    out.append("")
    load = os.getloadavg() if hasattr(os, "getloadavg") else (0, 0, 0)
    out.append("Figures are from one run on a shared machine (%d cores, load average %.2f at the end); "
               "treat differences under ~20%% as noise." % (os.cpu_count() or 0, load[0]))
    out.append("")
    out.append("- binary: `%s`; vim: %s" % (binary, "`%s`" % vim_path if vim_path else "not timed"))
    out.append("- terminal: pseudo-terminal, TERM=xterm, %dx%d; medians of %d runs, milliseconds; "
               "a screen is done at the last byte of its burst (burst ends after %g ms of quiet)"
               % (COLS, ROWS, args.runs, args.idle_ms))
    for mb in sizes:
        nbytes, nlines = info[mb]
        out.append("- %s file: %d bytes, %d lines (%.1f bytes a line)" % (size_label(mb), nbytes, nlines, nbytes / nlines))
    out.append("")
    out.append("### Times (ms, median)")
    out.append("")
    head = "| file | step | ormle |" + (" vim |" if vim_path else "") + " cat | ormle/cat |" + (" ormle/vim |" if vim_path else "")
    out.append(head)
    out.append("|" + "---|" * (head.count("|") - 1))
    med = {}
    for mb in sizes:
        for key, label in STEPS:
            row = {n: median_ms(results[mb].get(n, {}).get(key, [])) for n in names + ["cat"]}
            med[(mb, key)] = row
            if key != "open":
                row["cat"] = None
            cells = [size_label(mb), label, fmt_ms(row["ormle"])]
            if vim_path:
                cells.append(fmt_ms(row["vim"]))
            cells.append(fmt_ms(row["cat"]))
            cells.append(fmt_ratio(row["ormle"], row["cat"]))
            if vim_path:
                cells.append(fmt_ratio(row["ormle"], row["vim"]))
            out.append("| " + " | ".join(cells) + " |")
    out.append("")
    out.append("### Peak memory opening the file (MiB, median)")
    out.append("")
    out.append("ru_maxrss is the child's figure from os.wait4 after it quit; on Linux it keeps the "
               "pages the forked Python parent had before exec, so it has a floor (cat's column shows it). "
               "VmHWM is the program's own high-water mark, read from /proc when its first screen was done; "
               "the memory target uses it.")
    out.append("")
    head = "| file | program | ru_maxrss | ru_maxrss/file | VmHWM | VmHWM/file |"
    out.append(head)
    out.append("|" + "---|" * (head.count("|") - 1))
    peaks = {}
    for mb in sizes:
        nbytes = info[mb][0]
        for n in names + ["cat"]:
            got = mem[mb].get(n) or []
            rss = [x[0] for x in got if x[0] is not None]
            hwm = [x[1] for x in got if x[1] is not None]
            rss = statistics.median(rss) if rss else None
            hwm = statistics.median(hwm) if hwm else None
            peaks[(mb, n)] = hwm if hwm is not None else rss
            out.append("| %s | %s | %s | %s | %s | %s |" % (
                size_label(mb), n, fmt_mib(rss), fmt_ratio(rss, nbytes), fmt_mib(hwm), fmt_ratio(hwm, nbytes)))
    out.append("")

    big = max(sizes)
    tag = size_label(big)
    out.append("### Targets (on the %s file%s)" % (tag, "" if big >= 100 else "; the targets are set for 100 MB"))
    out.append("")
    out.append("| target | measured | met |")
    out.append("|---|---|---|")

    def verdict(ok):
        return "–" if ok is None else ("yes" if ok else "**no**")

    o = med[(big, "open")]
    if vim_path:
        r = (o["ormle"] / o["vim"]) if o["ormle"] and o["vim"] else None
        out.append("| open + show ≤ 0.5 × vim | %s ms vs vim %s ms = %s× | %s |"
                   % (fmt_ms(o["ormle"]), fmt_ms(o["vim"]), fmt_ratio(o["ormle"], o["vim"]),
                      verdict(None if r is None else r <= 0.5)))
    else:
        out.append("| open + show ≤ 0.5 × vim | vim not timed | – |")
    r = (o["ormle"] / o["cat"]) if o["ormle"] and o["cat"] else None
    out.append("| open + show ≤ 10 × cat | %s ms vs cat %s ms = %s× | %s |"
               % (fmt_ms(o["ormle"]), fmt_ms(o["cat"]), fmt_ratio(o["ormle"], o["cat"]),
                  verdict(None if r is None else r <= 10)))
    pk = peaks[(big, "ormle")]
    r = pk / info[big][0] if pk else None
    out.append("| peak memory (VmHWM) ≤ 1.8 × file size | %s MiB for %s = %s× | %s |"
               % (fmt_mib(pk), tag, fmt_ratio(pk, info[big][0]), verdict(None if r is None else r <= 1.8)))

    def no_more(a, b):
        # Allow 20% plus 1 ms for noise: these are single-digit milliseconds.
        return None if a is None or b is None else a <= b * 1.2 + 1.0

    e, pg = med[(big, "end")]["ormle"], med[(big, "page")]["ormle"]
    out.append("| going to the end costs no more than a page move at the start | %s ms vs %s ms | %s |"
               % (fmt_ms(e), fmt_ms(pg), verdict(no_more(e, pg))))
    ke, ks = med[(big, "key_end")]["ormle"], med[(big, "key_start")]["ormle"]
    out.append("| the first keystroke at the end costs no more than on line 1 | %s ms vs %s ms | %s |"
               % (fmt_ms(ke), fmt_ms(ks), verdict(no_more(ke, ks))))
    ke2, ks2 = med[(big, "key_end2")]["ormle"], med[(big, "key_start2")]["ormle"]
    out.append("| the next keystroke at the end costs no more than on line 1 | %s ms vs %s ms | %s |"
               % (fmt_ms(ke2), fmt_ms(ks2), verdict(no_more(ke2, ks2))))
    small = min(sizes)
    if small != big:
        ks_small = med[(small, "key_start")]["ormle"]
        out.append("| (shape) first keystroke on line 1: %s vs %s | %s ms vs %s ms | %s |"
                   % (tag, size_label(small), fmt_ms(ks), fmt_ms(ks_small), verdict(no_more(ks, ks_small))))
    out.append("")
    out.append("\"No more than\" allows 20% + 1 ms for noise. Steps are timed from the key sent to the last "
               "byte of the redraw it caused.")
    if notes:
        out.append("")
        out.append("### Notes")
        out.append("")
        for n in notes:
            out.append("- " + n)
    print("\n".join(out))


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Kills ormle with SIGKILL at random moments of a typing session and
measures what the journal lost.

Each run is a fresh editor in a pseudo-terminal on a fresh folder: it types
lines into a file at a steady pace (one key every few milliseconds: letters,
line breaks and deletions), noting the time each key was sent, and
is killed at a random moment. The journal is then read back by a second
editor (the visit's recovery question answered y, the text written to
another file); the recovered text must be the text after some key of the
session (a prefix of its keys), and the loss is the time between that key
and the kill.

    bench/crash.py [--runs 500] [--jobs 6] [--binary build/ormle]

Prints the runs, the moments, the loss at the median, 99th percentile and
worst, and any run whose recovery was not a prefix of the session.
"""
import argparse
import os
import pty
import random
import select
import shutil
import signal
import statistics
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

BASE = "first line\nsecond line\nthird line\n"


def session_keys(rng, n):
    """Keys of the session, and a model of the text after each (None when
    the model cannot tell, e.g. after a kill whose extent depends on the
    line)."""
    keys = []
    for i in range(n):
        r = rng.random()
        if r < 0.85:
            keys.append(bytes([rng.choice(b"abcdefghijklmnopqrstuvwxyz ")]))
        elif r < 0.93:
            keys.append(b"\r")
        else:
            keys.append(b"\x08")   # delete backwards
    return keys


def model(keys):
    """The text after each key, as the editor makes it for these keys (typed
    at the start of the first line)."""
    texts = []
    before, after = "", BASE
    for k in keys:
        if k == b"\r":
            before += "\n"
        elif k == b"\x08":
            before = before[:-1]
        else:
            before += k.decode()
        texts.append(before + after)
    return texts


def pump(fd, seconds):
    end = time.time() + seconds
    out = b""
    while True:
        left = end - time.time()
        if left <= 0:
            return out
        r, _, _ = select.select([fd], [], [], left)
        if r:
            try:
                data = os.read(fd, 65536)
            except OSError:
                return out
            if not data:
                return out
            out += data


def start(binary, folder, args):
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(folder)
        env = {"TERM": "xterm", "HOME": folder, "PATH": os.environ.get("PATH", "/bin:/usr/bin"),
               "XDG_STATE_HOME": folder + "/state"}
        os.execve(binary, [binary] + args, env)
    return pid, fd


def one_run(binary, seed, pace):
    rng = random.Random(seed)
    folder = tempfile.mkdtemp(prefix="ormle_crash_")
    try:
        with open(folder + "/f", "w") as f:
            f.write(BASE)
        keys = session_keys(rng, 400)
        texts = model(keys)
        pid, fd = start(binary, folder, ["f"])
        pump(fd, 0.3)
        kill_at = time.time() + rng.uniform(0.05, len(keys) * pace)
        sent = []   # (time the key was sent)
        for k in keys:
            if time.time() >= kill_at:
                break
            os.write(fd, k)
            sent.append(time.time())
            pump(fd, pace)
        os.kill(pid, signal.SIGKILL)
        killed = time.time()
        os.waitpid(pid, 0)
        os.close(fd)
        # the recovery
        pid, fd = start(binary, folder, ["f"])
        out = pump(fd, 0.5)
        recovered = BASE
        if b"Unsaved changes from" in out:
            os.write(fd, b"y")
            pump(fd, 0.3)
            os.write(fd, b"\x18\x17out\r")
            out = pump(fd, 0.5)
            with open(folder + "/out") as f:
                recovered = f.read()
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
        os.close(fd)
        # which moment: the latest key whose text it is
        n = len(sent)
        for i in range(n - 1, -1, -1):
            if texts[i] == recovered:
                return (killed - sent[i], True, killed - sent[0] if sent else 0)
        if recovered == BASE:
            return (killed - (sent[0] if sent else killed), True, 0)
        return (None, False, recovered)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--runs", type=int, default=500)
    ap.add_argument("--jobs", type=int, default=6)
    ap.add_argument("--pace", type=float, default=0.004, help="seconds between keys")
    ap.add_argument("--binary", default=os.path.join(os.path.dirname(__file__), "..", "build", "ormle"))
    a = ap.parse_args()
    binary = os.path.abspath(a.binary)
    with ThreadPoolExecutor(a.jobs) as ex:
        results = list(ex.map(lambda s: one_run(binary, s, a.pace), range(a.runs)))
    losses = sorted(r[0] for r in results if r[1])
    bad = [r for r in results if not r[1]]
    print(f"runs {a.runs}, each killed once at a random moment (SIGKILL), keys every {a.pace * 1000:.0f} ms")
    if losses:
        q99 = losses[min(len(losses) - 1, int(len(losses) * 0.99))]
        print(f"loss (time between the last recovered key and the kill): median {statistics.median(losses) * 1000:.0f} ms, "
              f"99th percentile {q99 * 1000:.0f} ms, worst {losses[-1] * 1000:.0f} ms")
    print(f"recoveries that were not the text of an earlier moment: {len(bad)}")
    for b in bad[:5]:
        print("  recovered:", repr(b[2])[:200])
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Bracketed-paste benchmark of the editor binary `ormle`.

Runs the real binary in a pseudo-terminal (TERM=xterm-256color, 80x24) on a
new file and pastes generated source-like text (default 1 MiB, lines of
assorted indentation with LF ends) wrapped in the bracketed-paste markers,
then saves with ^X^S. The figure is the time from the first byte of the
paste being written to the "[Wrote" message arriving, median of the runs;
the saved file is checked to hold exactly the pasted text.

For comparison the same text without the markers (as a terminal without
bracketed paste types it) is timed on a smaller slice, and the time per
byte of both is printed with their ratio.

Usage: python3 bench/paste.py [--size BYTES] [--typed-size BYTES] [--runs N] [ORMLE]
"""

import argparse
import os
import pty
import select
import shutil
import signal
import statistics
import struct
import fcntl
import tempfile
import termios
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ROWS, COLS = 24, 80


def text_of(size):
    lines, total, i = [], 0, 0
    while total < size:
        line = "\t" * (i % 6) + "value_%d = compute(%d, \"%s\");\n" % (i, i * 7, "x" * (i % 23))
        lines.append(line)
        total += len(line)
        i += 1
    return "".join(lines)[:size].rsplit("\n", 1)[0] + "\n"


def run_once(binary, text, bracketed):
    work = tempfile.mkdtemp(prefix="ormle-paste-")
    try:
        pid, fd = pty.fork()
        if pid == 0:
            os.chdir(work)
            env = dict(os.environ, TERM="xterm-256color", HOME=work, LC_ALL="C")
            os.execve(binary, [binary, "pasted.txt"], env)
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLS, 0, 0))
        out = bytearray()

        def wait_for(marker, timeout):
            end = time.monotonic() + timeout
            while marker not in out:
                left = end - time.monotonic()
                if left <= 0:
                    raise RuntimeError("timed out waiting for %r" % marker)
                r, _, _ = select.select([fd], [], [], left)
                if r:
                    try:
                        out.extend(os.read(fd, 65536))
                    except OSError:
                        raise RuntimeError("the editor went away")
            return time.monotonic()

        def write_all(data):
            view = memoryview(data)
            while view:
                r, w, _ = select.select([fd], [fd], [], 5)
                if r:
                    out.extend(os.read(fd, 65536))
                if w:
                    n = os.write(fd, view[:4096])
                    view = view[n:]

        wait_for(b"pasted.txt ==", 10)
        payload = text.encode()
        if bracketed:
            payload = b"\033[200~" + payload + b"\033[201~"
        start = time.monotonic()
        write_all(payload)
        write_all(b"\x18\x13")
        done = wait_for(b"[Wrote", 120)
        with open(os.path.join(work, "pasted.txt"), "rb") as f:
            saved = f.read()
        write_all(b"\x18\x03")
        os.waitpid(pid, 0)
        os.close(fd)
        return done - start, saved
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--size", type=int, default=1 << 20)
    ap.add_argument("--typed-size", type=int, default=64 << 10)
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("binary", nargs="?", default=os.environ.get("ORMLE", os.path.join(REPO, "build", "ormle")))
    a = ap.parse_args()
    binary = os.path.abspath(a.binary)

    text = text_of(a.size)
    times = []
    for _ in range(a.runs):
        t, saved = run_once(binary, text, True)
        if saved != (text + "\n").encode() and saved != text.encode():
            raise SystemExit("the saved file differs from the pasted text")
        times.append(t)
    pasted = statistics.median(times)
    print("bracketed paste of %d bytes (%d lines): median %.3f s over %d runs (%.1f ns/byte)"
          % (len(text), text.count("\n"), pasted, a.runs, pasted / len(text) * 1e9))

    typed_text = text_of(a.typed_size)
    typed = statistics.median(run_once(binary, typed_text, False)[0] for _ in range(max(1, a.runs // 2)))
    print("the same text typed without markers, %d bytes: median %.3f s (%.1f ns/byte)"
          % (len(typed_text), typed, typed / len(typed_text) * 1e9))
    print("per byte, typed / pasted: %.1f" % ((typed / len(typed_text)) / (pasted / len(text))))


if __name__ == "__main__":
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    main()

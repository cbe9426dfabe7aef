#!/usr/bin/env python3
"""Plays the engine against itself over the xboard protocol, acting as the GUI.

Not part of the test suite (it runs for minutes). Each side gets "level 40 1 0",
"time"/"otim" before every move, a ping before every move and pondering on
("hard"), as a graphical interface would send them. A game ends by a result line
of either engine; it fails on an illegal move, a time forfeit, an error line, a
hang (no move within the move timeout) or an engine that exits.

usage: selfplay_match.py BINARY [GAMES] [BOOK]
"""

import os
import queue
import shutil
import subprocess
import sys
import tempfile
import threading
import time

RESULTS = ("1-0", "0-1", "1/2-1/2")
PERIOD_MS = 60000
MOVES_PER_PERIOD = 40
MOVE_TIMEOUT_S = 60
MAX_PLIES = 400


class Engine:
    def __init__(self, binary, workdir):
        self.proc = subprocess.Popen([binary], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, cwd=workdir, text=True, bufsize=1)
        self.lines = queue.Queue()
        self.ping = 0
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)

    def send(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def wait(self, accept, timeout):
        """Next line for which accept() is true; None on timeout or exit.
        Lines that signal a fault are returned as well."""
        end = time.monotonic() + timeout
        while True:
            left = end - time.monotonic()
            if left <= 0:
                return None
            try:
                line = self.lines.get(timeout=left)
            except queue.Empty:
                return None
            if line is None:
                return "EXITED"
            if line.startswith(("Illegal move", "Error", "tellusererror", "ERROR")):
                return line
            if accept(line):
                return line

    def sync(self):
        self.ping += 1
        self.send("ping %d" % self.ping)
        want = "pong %d" % self.ping
        return self.wait(lambda l: l == want, MOVE_TIMEOUT_S) == want

    def quit(self):
        try:
            self.send("quit")
            self.proc.wait(timeout=10)
        except Exception:
            self.proc.kill()
        return self.proc.returncode


def is_move_or_result(line):
    return line.startswith("move ") or line.startswith(RESULTS)


def play_game(engines, white):
    """engines[white] plays White. Answers (result, reason, plies)."""
    clock = [PERIOD_MS, PERIOD_MS]  # by colour
    moves_made = [0, 0]
    for e in engines:
        for line in ("new", "random", "level 40 1 0", "hard", "nopost"):
            e.send(line)
    by_colour = [engines[white], engines[1 - white]]
    names = ("White", "Black")
    side = 0
    plies = 0
    # A GUI pings before it hands an engine the move (or "go").
    if not by_colour[0].sync() or not by_colour[1].sync():
        return None, "no pong after new", 0
    by_colour[0].send("time %d" % (clock[0] // 10))
    by_colour[0].send("otim %d" % (clock[1] // 10))
    by_colour[0].send("go")
    started = time.monotonic()
    while plies < MAX_PLIES:
        mover, other = by_colour[side], by_colour[1 - side]
        line = mover.wait(is_move_or_result, MOVE_TIMEOUT_S)
        used = int((time.monotonic() - started) * 1000)
        if line is None:
            return None, "hang: no move from %s" % names[side], plies
        if line == "EXITED" or not is_move_or_result(line):
            return None, "fault from %s: %s" % (names[side], line), plies
        if line.startswith(RESULTS):
            return line, "claimed by %s" % names[side], plies
        clock[side] -= used
        if clock[side] < 0:
            return None, "time forfeit by %s" % names[side], plies
        moves_made[side] += 1
        if moves_made[side] % MOVES_PER_PERIOD == 0:
            clock[side] += PERIOD_MS
        plies += 1
        # The mover may have ended the game with its own move.
        end = mover.wait(lambda l: l.startswith(RESULTS), 0.2)
        if end and end.startswith(RESULTS):
            return end, "after %s's own move" % names[side], plies
        if end:
            return None, "fault from %s: %s" % (names[side], end), plies
        if not other.sync():
            return None, "no pong from %s" % names[1 - side], plies
        other.send("time %d" % (clock[1 - side] // 10))
        other.send("otim %d" % (clock[side] // 10))
        other.send(line[5:])
        started = time.monotonic()
        side = 1 - side
    return "1/2-1/2 {adjudicated}", "move limit", plies


def main():
    binary = os.path.abspath(sys.argv[1])
    games = int(sys.argv[2]) if len(sys.argv) > 2 else 4
    book = sys.argv[3] if len(sys.argv) > 3 else None
    failures = 0
    for g in range(games):
        dirs = [tempfile.mkdtemp(prefix="quelmark_match_") for _ in range(2)]
        if book:
            for d in dirs:
                shutil.copy(book, os.path.join(d, "openings.bok"))
        engines = [Engine(binary, d) for d in dirs]
        for e in engines:
            e.send("xboard")
            e.send("protover 2")
            if not e.wait(lambda l: l.startswith("feature ") and "done=1" in l, 30):
                print("game %d: no feature line" % (g + 1))
                return 1
        white = g % 2
        result, reason, plies = play_game(engines, white)
        for e in engines:
            if result:
                e.send("result %s" % result)
        codes = [e.quit() for e in engines]
        ok = result is not None and codes == [0, 0]
        failures += not ok
        print("game %d: %s (%s), %d half-moves, exit codes %s" %
              (g + 1, result or "FAILED", reason, plies, codes))
        if ok:
            for d in dirs:
                shutil.rmtree(d, ignore_errors=True)
        else:
            print("  logs kept in", dirs)
    print("%d of %d games ended properly" % (games - failures, games))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

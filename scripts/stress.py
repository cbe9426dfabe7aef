#!/usr/bin/env python3
"""Throws hostile and badly timed input at the real program.

Each case starts the program in a fresh temporary working directory whose
three log files already hold a line, feeds it input (with pauses where the
timing matters) and checks: the exit status, that no sanitizer report was
printed, that every "ping" got its "pong" in order, and that "log.info",
"log.result" and "log.testsuite" only grew.

    scripts/stress.py [--binary build/x86-64/quelmark] [--seed 1] [--rounds 3]
                      [--quick] [--case NAME] [--threads N] [--verbose]

--quick runs every case once (the test command does this); --rounds repeats
the whole set with new random choices. --threads N has every xboard and UCI
game search with N threads ("cores N", "setoption name Threads"). Python standard library only.
"""

import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
LOGS = ("log.info", "log.result", "log.testsuite")
SANITIZER_MARKS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                   "UndefinedBehaviorSanitizer", "ThreadSanitizer", "SUMMARY: ")
BOOK = "e2e4e7e5g1f3b8c6\ne2e4c7c5g1f3d7d6\nd2d4d7d5c2c4e7e6\n"
PERFT_SUITE = (
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - D1 20; D2 400; D3 8902; D4 197281;\n"
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - D1 48; D2 2039;\n"
    "not an epd line at all\n"
    "8/8/8/8/8/8/8/8 w - - D1 1;\n"
    "4k3/8/8/8/8/8/8/4K3 w - - D0 1; D1 5;\n"
    "\n"
)
SEARCH_SUITE = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - bm e4 d4; id \"start\";\n"
# Hang guard for one case (--case-timeout); no case needs more than a few
# seconds of thinking.
CASE_TIMEOUT = 120.0
# Search threads of the xboard and UCI games (--threads).
THREADS = 1


class Failure(Exception):
    pass


class Engine:
    """The program in a scratch directory, with its output collected as it comes."""

    def __init__(self, binary, files=None):
        self.dir = tempfile.mkdtemp(prefix="quelmark_stress_")
        self.before = {}
        for name in LOGS:
            text = "line from an earlier run of %s\n" % name
            with open(os.path.join(self.dir, name), "w") as f:
                f.write(text)
            self.before[name] = text.encode()
        for name, text in (files or {}).items():
            with open(os.path.join(self.dir, name), "w") as f:
                f.write(text)
        env = dict(os.environ)
        env.setdefault("ASAN_OPTIONS", "detect_leaks=1")
        env.setdefault("UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1")
        self.proc = subprocess.Popen([binary], cwd=self.dir, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
        self.out = bytearray()
        self.err = bytearray()
        self.cond = threading.Condition()
        self.out_closed = False
        self.readers = [threading.Thread(target=self._read, args=(self.proc.stdout, self.out)),
                        threading.Thread(target=self._read, args=(self.proc.stderr, self.err))]
        for r in self.readers:
            r.daemon = True
            r.start()
        self.started = time.monotonic()

    def _read(self, stream, sink):
        while True:
            chunk = os.read(stream.fileno(), 65536)
            with self.cond:
                if not chunk:
                    if sink is self.out:
                        self.out_closed = True
                    self.cond.notify_all()
                    return
                sink.extend(chunk)
                self.cond.notify_all()

    def send(self, data):
        if isinstance(data, str):
            data = data.encode()
        try:
            self.proc.stdin.write(data)
            self.proc.stdin.flush()
        except BrokenPipeError:
            pass  # it ended already; the checks say whether it should have

    def close_input(self):
        try:
            self.proc.stdin.close()
        except BrokenPipeError:
            pass

    def wait_for(self, text, timeout=60.0, after=0):
        """Waits until text appears in standard output at or after offset after;
        answers the offset just past it."""
        if isinstance(text, str):
            text = text.encode()
        deadline = time.monotonic() + timeout
        with self.cond:
            while True:
                at = self.out.find(text, after)
                if at >= 0:
                    return at + len(text)
                left = deadline - time.monotonic()
                if left <= 0 or self.out_closed:
                    raise Failure("no %r within %.0f s%s" % (
                        text.decode(errors="replace"), timeout,
                        " (output ended)" if self.out_closed else ""))
                self.cond.wait(min(left, 0.2))

    def finish(self, expect_status=0):
        """Closes input, waits for the end and runs the common checks."""
        self.close_input()
        left = max(1.0, CASE_TIMEOUT - (time.monotonic() - self.started))
        try:
            status = self.proc.wait(timeout=left)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            raise Failure("hang: still running after %.0f s" % CASE_TIMEOUT)
        for r in self.readers:
            r.join(timeout=10)
        err = self.err.decode(errors="replace")
        for mark in SANITIZER_MARKS:
            if mark in err:
                at = err.find(mark)
                raise Failure("sanitizer report:\n" + err[max(0, at - 200):at + 1500])
        if status != expect_status:
            raise Failure("exit status %d, expected %d; last output:\n%s\n%s" %
                          (status, expect_status, self.out[-600:].decode(errors="replace"),
                           err[-600:]))
        for name in LOGS:
            with open(os.path.join(self.dir, name), "rb") as f:
                now = f.read()
            if not now.startswith(self.before[name]):
                raise Failure("%s lost what it held before the run" % name)
        with open(os.path.join(self.dir, "log.info"), "rb") as f:
            if b"------------------------------\n" not in f.read():
                raise Failure("log.info lacks the start line of this run")
        return status

    def text(self):
        return self.out.decode(errors="replace")

    def cleanup(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        shutil.rmtree(self.dir, ignore_errors=True)


def check_pongs(out, numbers):
    """Every ping number answered once, in the order sent."""
    got = []
    for line in out.splitlines():
        if line.startswith("pong "):
            got.append(line[5:].strip())
    want = [str(n) for n in numbers]
    if got != want:
        missing = [n for n in want if n not in got]
        raise Failure("pongs out of order or missing: %d sent, %d answered, first missing %s, "
                      "first answers %s" % (len(want), len(got), missing[:3], got[:5]))


def random_text(rng, length, alphabet):
    return "".join(rng.choice(alphabet) for _ in range(length))


# Cases. Each takes (binary, rng) and raises Failure.

def case_line_lengths(binary, rng):
    """Lines of 0 to 10000 bytes, in console and then in xboard mode."""
    lengths = [0, 1, 97, 98, 99, 100, 101, 200, 1023, 1024, 4096, 10000]
    lengths += [rng.randint(0, 10000) for _ in range(6)]
    rng.shuffle(lengths)
    alphabet = "abcdefghijklmnopqrstuvwxyz ABCDEFGH0123456789/-=+#;\"'\t"
    # Avoid lines that start a search or a suite by accident.
    safe = lambda s: s if not s[:4] in ("play", "star", "test", "perf", "xboa", "save") else "x" + s
    e = Engine(binary)
    try:
        for n in lengths:
            e.send(safe(random_text(rng, n, alphabet)) + "\n")
        e.send("show\nxboard\nprotover 2\n")
        for n in lengths:
            e.send(safe(random_text(rng, n, alphabet)) + "\n")
        e.send("ping 1\nquit\n")
        e.finish(0)
        check_pongs(e.text(), [1])
        if "feature ping=1" not in e.text():
            raise Failure("no feature line after the long lines")
    finally:
        e.cleanup()


def case_binary_bytes(binary, rng):
    """Random bytes, NUL and carriage returns included, then a clean quit."""
    e = Engine(binary)
    try:
        data = bytearray()
        for _ in range(40):
            line = bytes(rng.randrange(256) for _ in range(rng.randint(0, 300)))
            data += line.replace(b"\n", b"\r") + b"\n"
        mode = rng.choice(["console", "xboard"])
        if mode == "xboard":
            data = b"xboard\n" + data
        e.send(bytes(data) + b"\nping 7\nquit\n")
        e.finish(0)
        if mode == "xboard":
            check_pongs(e.text(), [7])
    finally:
        e.cleanup()


def case_no_final_newline(binary, rng):
    """A last line without its newline, then end of input: the program ends by itself."""
    e = Engine(binary)
    try:
        last = rng.choice(["quit", "show", "e2e4", "ping 3", "setboard " + START_FEN, "xyzzy"])
        if rng.random() < 0.5:
            e.send("xboard\nprotover 2\n" + last)
        else:
            e.send("help\n" + last)
        e.finish(0)
    finally:
        e.cleanup()


def xboard_game_start(e, seconds=1):
    e.send("xboard\nprotover 2\nnew\nhard\nst %d\n" % seconds)
    if THREADS > 1:
        e.send("cores %d\n" % THREADS)
    at = e.wait_for("feature ")
    e.send("e2e4\n")
    return at


def case_quit_idle(binary, rng):
    e = Engine(binary)
    try:
        mode = rng.choice(["console", "xboard"])
        if mode == "xboard":
            e.send("xboard\n")
        time.sleep(rng.uniform(0, 0.3))
        e.send("quit\n")
        e.finish(0)
    finally:
        e.cleanup()


def case_quit_thinking(binary, rng):
    """quit while the engine thinks on its own move: it may still move, then it ends."""
    e = Engine(binary, {"openings.bok": ""})
    try:
        xboard_game_start(e, 2)
        time.sleep(rng.uniform(0, 1.5))
        e.send("quit\n")
        e.finish(0)
    finally:
        e.cleanup()


def case_quit_pondering(binary, rng):
    """quit after the engine's move, while it finds a move to predict or ponders."""
    e = Engine(binary, {"openings.bok": ""})
    try:
        xboard_game_start(e, 1)
        e.wait_for("\nmove ", timeout=60)
        time.sleep(rng.uniform(0, 1.0))
        e.send("quit\n")
        e.finish(0)
    finally:
        e.cleanup()


def case_quit_testsuite(binary, rng, with_search=False):
    """quit during "testsuite": acted on after the summary, which is logged whole."""
    suite = PERFT_SUITE + (SEARCH_SUITE if with_search else "")
    e = Engine(binary, {"suite.epd": suite})
    try:
        e.send("testsuite suite.epd\n")
        time.sleep(rng.uniform(0, 0.5))
        e.send("quit\n")
        e.finish(0)
        with open(os.path.join(e.dir, "log.testsuite")) as f:
            log = f.read()
        if "Total positions: %d" % (5 + with_search) not in log or "Parse errors:" not in log:
            raise Failure("test-suite summary missing or wrong:\n" + log[-400:])
    finally:
        e.cleanup()


def case_pings_during_search(binary, rng):
    """Hundreds of pings while the engine thinks and then ponders: every pong, in order."""
    e = Engine(binary, {"openings.bok": ""})
    try:
        xboard_game_start(e, 1)
        count = rng.randint(200, 400)
        numbers = list(range(1, count + 1))
        e.send("".join("ping %d\n" % n for n in numbers[:count // 2]))
        e.wait_for("\nmove ", timeout=60)
        # The rest reach it while it looks for a move to predict or ponders.
        e.send("".join("ping %d\n" % n for n in numbers[count // 2:]))
        e.wait_for("pong %d\n" % count, timeout=60)
        e.send("quit\n")
        e.finish(0)
        check_pongs(e.text(), numbers)
    finally:
        e.cleanup()


def case_new_force_pondering(binary, rng):
    """"new" or "force" while pondering; the engine then plays on normally."""
    e = Engine(binary, {"openings.bok": ""})
    try:
        xboard_game_start(e, 1)
        mark = e.wait_for("\nmove ", timeout=60)
        time.sleep(rng.uniform(0, 0.8))
        if rng.random() < 0.5:
            e.send("new\nst 1\ne2e4\n")
        else:
            e.send("force\ngo\n")
        e.wait_for("\nmove ", timeout=60, after=mark)
        e.send("ping 11\nquit\n")
        e.finish(0)
        check_pongs(e.text(), [11])
    finally:
        e.cleanup()


def malformed_fens(rng):
    fens = [
        "", "x", "8/8/8/8/8/8/8/8 w - - 0 1", START_FEN[:20], START_FEN + " extra",
        START_FEN.replace("K", "Q"), START_FEN.replace("k", "K"), START_FEN.replace("8", "9"),
        START_FEN.replace(" 0 1", " 100 1"), START_FEN.replace(" 0 1", " 0 0"),
        START_FEN.replace("KQkq -", "KQkq e9"), START_FEN.replace("RNBQKBNR", "RNBQ1BNR"),
        START_FEN.replace("w", "w  "), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
        "/" * 90, "8" * 95, "k7/8/8/8/8/8/8/7K w KQkq - 0 1", "pppppppp" * 10,
    ]
    for _ in range(4):
        chars = list(START_FEN)
        for _ in range(rng.randint(1, 4)):
            chars[rng.randrange(len(chars))] = chr(rng.randint(33, 126))
        fens.append("".join(chars))
    rng.shuffle(fens)
    return fens


def case_setboard_malformed(binary, rng):
    """Malformed "setboard" lines in the middle of a game change nothing and break nothing."""
    e = Engine(binary, {"openings.bok": ""})
    try:
        xboard_game_start(e, 1)
        mark = e.wait_for("\nmove ", timeout=60)
        fens = malformed_fens(rng)
        e.send("".join("setboard %s\n" % f for f in fens))
        e.send("ping 5\n")
        mark = e.wait_for("pong 5\n", timeout=60, after=mark)
        e.send("new\nst 1\nd2d4\n")
        e.wait_for("\nmove ", timeout=60, after=mark)
        e.send("quit\n")
        e.finish(0)
        check_pongs(e.text(), [5])
    finally:
        e.cleanup()


def case_overlong_pondering(binary, rng):
    """A line over 98 characters while the engine looks for a move to predict or
    ponders: reported, and the engine still answers what follows."""
    e = Engine(binary, {"openings.bok": ""})
    try:
        xboard_game_start(e, 1)
        mark = e.wait_for("\nmove ", timeout=60)
        # At once: the search for a move to predict lasts only some 50 ms.
        e.send("x" * rng.randint(99, 400) + "\nping 9\n")
        e.wait_for("pong 9\n", timeout=30, after=mark)
        e.send("quit\n")
        e.finish(0)
        check_pongs(e.text(), [9])
    finally:
        e.cleanup()


# UCI mode.

UCI_LINE_STARTS = ("id name ", "id author ", "option name ", "uciok", "readyok", "info ",
                   "bestmove ")


def check_uci_output(out, goes=None, readies=None):
    """From the answer to "uci" on, every line is a protocol line (no console
    text leaks), with one bestmove per go and one readyok per isready."""
    at = out.find("id name ")
    if at < 0:
        raise Failure("no answer to uci")
    lines = out[at:].splitlines()
    for line in lines:
        if not line.startswith(UCI_LINE_STARTS):
            raise Failure("not a UCI line on standard output: %r" % line[:200])
    if goes is not None:
        got = sum(1 for l in lines if l.startswith("bestmove "))
        if got != goes:
            raise Failure("%d bestmove lines for %d go commands" % (got, goes))
    if readies is not None:
        got = sum(1 for l in lines if l == "readyok")
        if got != readies:
            raise Failure("%d readyok for %d isready" % (got, readies))


def uci_start(e, options=()):
    e.send("uci\n")
    e.wait_for("uciok\n")
    if THREADS > 1:
        e.send("setoption name Threads value %d\n" % THREADS)
    for line in options:
        e.send(line + "\n")


HOSTILE_UCI = [
    "position", "position fen", "position fen x", "position startpos moves e2e5",
    "position startpos moves e2e4 e7e5 e1e2 e8e7 e2e1 e7e8 junk", "position fen " + START_FEN[:30],
    "position startpos moves " + "e7e8q " * 20, "position fen 8/8/8/8/8/8/8/8 w - - 0 1",
    "setoption", "setoption name", "setoption name Hash value 64", "setoption name OwnBook value 7",
    "setoption name Move Overhead value -4", "setoption name Move Overhead value 99999999999999",
    "debug", "debug sideways", "register", "register name x code y", "ucinewgame junk",
    "go depth -3", "go nodes -1 depth 2", "go wtime x btime y depth 2", "go mate 0 depth 2",
    "go movetime -50", "go searchmoves e2e5 h7h5 depth 2", "go wtime 99999999999999999999 depth 2",
    "go depth 99999999999", "stop", "ponderhit", "uci", "xboard", "new", "quit now", "   ",
    "\tisready", "joho isready", "setoption name Threads value 0",
    "setoption name Threads value 999", "setoption name Threads value many", "setoption name Hash value 0",
    "setoption name Hash value 99999999", "setoption name Clear Hash",
]


UCI_COMMANDS = ("uci", "debug", "isready", "setoption", "register", "ucinewgame", "position",
                "go", "stop", "ponderhit", "quit")
UCI_LONGEST_LINE = 16382


def uci_command_word(line):
    """The command the engine takes a line for: its first command word."""
    if len(line) > UCI_LONGEST_LINE:
        return None
    for w in line.split():
        if w in UCI_COMMANDS:
            return w
    return None


def case_uci_hostile(binary, rng):
    """Malformed UCI lines of every command and long lines, each answered; the
    engine then still plays: one bestmove per go, one readyok per isready."""
    e = Engine(binary, {"openings.bok": ""})
    try:
        uci_start(e)
        lines = list(HOSTILE_UCI)
        alphabet = "abcdefgh12345678 qrnbk/-moves position fen go\t"
        lines += [random_text(rng, rng.randint(0, 20000), alphabet) for _ in range(8)]
        rng.shuffle(lines)
        goes = readies = 0
        for line in lines:
            if uci_command_word(line) == "quit":
                continue
            if uci_command_word(line) == "go":
                # Every go ends by its depth or time; an infinite one waits for the next line.
                line += " depth 3 movetime 200"
            word = uci_command_word(line)
            goes += word == "go"
            readies += word == "isready"
            e.send(line + "\nisready\n")
            readies += 1
        e.send("stop\nposition startpos moves e2e4\ngo depth 3\nisready\nquit\n")
        goes += 1
        readies += 1
        e.finish(0)
        check_uci_output(e.text(), goes=goes, readies=readies)
    finally:
        e.cleanup()


def case_uci_isready_and_stop(binary, rng):
    """isready during go infinite and go ponder is answered at once; stop and
    ponderhit give one bestmove each, at the time the protocol says."""
    e = Engine(binary, {"openings.bok": ""})
    try:
        uci_start(e, ["setoption name Ponder value true"])
        goes = readies = 0
        mark = 0
        for _ in range(3):
            kind = rng.choice(["infinite", "ponder", "ponderhit"])
            e.send("position startpos moves e2e4 e7e5\n")
            if kind == "infinite":
                e.send("go infinite\n")
            else:
                e.send("go ponder wtime 2000 btime 2000\n")
            goes += 1
            for _ in range(rng.randint(1, 20)):
                e.send("isready\n")
                readies += 1
                mark = e.wait_for("readyok\n", timeout=10, after=mark)
            time.sleep(rng.uniform(0, 0.5))
            if "bestmove" in e.text()[e.text().rfind("readyok"):]:
                raise Failure("bestmove before stop or ponderhit (%s)" % kind)
            e.send("ponderhit\n" if kind == "ponderhit" else "stop\n")
            mark = e.wait_for("bestmove ", timeout=30, after=mark)
        e.send("isready\nquit\n")
        readies += 1
        e.finish(0)
        check_uci_output(e.text(), goes=goes, readies=readies)
    finally:
        e.cleanup()


def case_uci_quit(binary, rng):
    """quit at odd moments in UCI mode: idle, searching, infinite, pondering,
    or input ending instead."""
    e = Engine(binary, {"openings.bok": ""})
    try:
        uci_start(e)
        when = rng.choice(["idle", "movetime", "infinite", "ponder", "eof"])
        if when != "idle":
            e.send("position startpos\n")
            e.send({"movetime": "go movetime 2000\n", "infinite": "go infinite\n",
                    "ponder": "go ponder wtime 60000 btime 60000\n",
                    "eof": "go infinite\n"}[when])
        time.sleep(rng.uniform(0, 0.5))
        if when != "eof":
            e.send("quit\n")
        e.finish(0)
        check_uci_output(e.text())
    finally:
        e.cleanup()


def case_uci_long_game(binary, rng):
    """A game of hundreds of moves sent whole in each position line, as GUIs do."""
    e = Engine(binary, {"openings.bok": ""})
    try:
        uci_start(e)
        # Knights out and back: legal for as long as we like (the fifty-move
        # rule aside, which the engine only scores).
        shuffle = ["g1f3", "g8f6", "f3g1", "f6g8"]
        moves = ["e2e4", "e7e5"] + shuffle * rng.randint(20, 150)
        e.send("position startpos moves %s\ngo depth 3\nisready\n" % " ".join(moves))
        e.wait_for("readyok\n", timeout=60)
        e.send("quit\n")
        e.finish(0)
        check_uci_output(e.text(), goes=1)
        if "info string illegal" in e.text():
            raise Failure("a legal game was refused:\n" + e.text()[-500:])
    finally:
        e.cleanup()


def case_uci_option_changes(binary, rng):
    """Threads, Hash and Clear Hash between searches and during them (where they
    wait for the search to end), with ponder hits and misses in between."""
    e = Engine(binary, {"openings.bok": ""})
    try:
        uci_start(e, ["setoption name Ponder value true"])
        goes = readies = 0
        moves = ["e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6"]
        for i in range(4):
            e.send("setoption name Threads value %d\n" % rng.choice([1, 2, 4, 8]))
            e.send("setoption name Hash value %d\n" % rng.choice([1, 2, 16, 32]))
            e.send("position startpos moves %s\n" % " ".join(moves[:i + 1]))
            kind = rng.choice(["movetime", "ponderhit", "ponder_stop", "infinite"])
            with e.cond:
                start = len(e.out)
            e.send({"movetime": "go movetime 300\n", "ponderhit": "go ponder wtime 3000 btime 3000\n",
                    "ponder_stop": "go ponder wtime 3000 btime 3000\n",
                    "infinite": "go infinite\n"}[kind])
            goes += 1
            time.sleep(rng.uniform(0, 0.4))
            # Options sent while it searches take effect when it ends.
            e.send("setoption name Threads value %d\n" % rng.choice([1, 3, 8]))
            e.send(rng.choice(["setoption name Clear Hash\n", "setoption name Hash value 4\n", ""]))
            e.send("isready\n")
            readies += 1
            e.wait_for("readyok\n", timeout=10, after=start)
            if kind == "ponderhit":
                e.send("ponderhit\n")
            elif kind != "movetime":
                e.send("stop\n")
            e.wait_for("bestmove ", timeout=30, after=start)
        e.send("isready\nquit\n")
        readies += 1
        e.finish(0)
        check_uci_output(e.text(), goes=goes, readies=readies)
    finally:
        e.cleanup()


CASES = [
    ("line_lengths", case_line_lengths),
    ("binary_bytes", case_binary_bytes),
    ("no_final_newline", case_no_final_newline),
    ("quit_idle", case_quit_idle),
    ("quit_thinking", case_quit_thinking),
    ("quit_pondering", case_quit_pondering),
    ("quit_testsuite", case_quit_testsuite),
    ("pings_during_search", case_pings_during_search),
    ("new_force_pondering", case_new_force_pondering),
    ("setboard_malformed", case_setboard_malformed),
    ("overlong_pondering", case_overlong_pondering),
    ("uci_hostile", case_uci_hostile),
    ("uci_isready_and_stop", case_uci_isready_and_stop),
    ("uci_quit", case_uci_quit),
    ("uci_long_game", case_uci_long_game),
    ("uci_option_changes", case_uci_option_changes),
]
# Only in full runs: ten seconds of thinking on one test-suite position.
SLOW_CASES = [("quit_testsuite_search", lambda b, r: case_quit_testsuite(b, r, True))]


def main():
    global CASE_TIMEOUT, THREADS
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--binary", default=os.path.join(ROOT, "build", "x86-64", "quelmark"))
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--quick", action="store_true", help="every case once, no slow cases")
    ap.add_argument("--case", action="append", help="run only this case (repeatable)")
    ap.add_argument("--case-timeout", type=float, default=CASE_TIMEOUT,
                    help="seconds before a case counts as hung")
    ap.add_argument("--threads", type=int, default=1, help="search threads of the games")
    ap.add_argument("--verbose", action="store_true")
    args = ap.parse_args()
    THREADS = args.threads
    args.binary = os.path.abspath(args.binary)
    CASE_TIMEOUT = args.case_timeout
    if not os.access(args.binary, os.X_OK):
        sys.exit("no program at %s (build it first)" % args.binary)

    cases = CASES + ([] if args.quick else SLOW_CASES)
    if args.case:
        cases = [c for c in CASES + SLOW_CASES if c[0] in args.case]
    rounds = 1 if args.quick else args.rounds
    rng = random.Random(args.seed)
    failures = 0
    runs = 0
    for rnd in range(rounds):
        for name, fn in cases:
            runs += 1
            t0 = time.monotonic()
            try:
                fn(args.binary, random.Random(rng.random()))
                if args.verbose:
                    print("ok   %-24s round %d  %.1f s" % (name, rnd + 1, time.monotonic() - t0))
            except Failure as f:
                failures += 1
                print("FAIL %-24s round %d: %s" % (name, rnd + 1, f))
    print("stress: %d cases run, %d failed (seed %d)" % (runs, failures, args.seed))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Won endings played out against Stockfish as the defender, over UCI.

    scripts/conversion.py KIND STARTS [--engine PATH] [--moves N] [--base S]
                          [--limit N] [--parallel P] [--seed N] [--fen FEN ...]
                          [--lines]

KIND is KQK, KRK or KBNK: STARTS random positions of that ending (fixed
seed), the strong side to move, are played from both colours' point of view
(white strong in even starts, black in odd ones). Quelmark plays the strong
side, Stockfish at full strength the lone king; the clock is MOVES moves in
BASE seconds for each side (default 40 in 60). A game ends at mate,
stalemate, threefold repetition, the fifty-move rule, or after LIMIT moves of
the strong side. Stockfish's own mate distance from each start (a search of
depth 30) is printed beside the moves Quelmark needed.

Stockfish also serves as the referee: it reports the position after each
move ("d"), and a search of depth 1 on a position without a move tells mate
from stalemate. Needs the Debian package stockfish. A tool, not a CI test.
"""

import argparse
import random
import os
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

ROOT = __file__.rsplit("/", 2)[0]


class Engine:
    def __init__(self, command):
        self.p = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, text=True, bufsize=1,
                                  cwd=tempfile.mkdtemp(prefix="conversion-"))
        self.send("uci")
        self.wait("uciok")

    def send(self, line):
        self.p.stdin.write(line + "\n")
        self.p.stdin.flush()

    def wait(self, prefix):
        lines = []
        while True:
            line = self.p.stdout.readline()
            if not line:
                raise RuntimeError("engine ended")
            lines.append(line.rstrip("\n"))
            if line.startswith(prefix):
                return lines

    def ready(self):
        self.send("isready")
        self.wait("readyok")

    def quit(self):
        try:
            self.send("quit")
            self.p.wait(timeout=5)
        except Exception:
            self.p.kill()


def square(i):
    return "abcdefgh"[i % 8] + "87654321"[i // 8]


def fen_of(board, white_to_move):
    rows = []
    for r in range(8):
        row, empty = "", 0
        for f in range(8):
            c = board.get(r * 8 + f)
            if c:
                if empty:
                    row += str(empty)
                    empty = 0
                row += c
            else:
                empty += 1
        rows.append(row + (str(empty) if empty else ""))
    return "/".join(rows) + (" w" if white_to_move else " b") + " - - 0 1"


def random_start(kind, strong_white, rng, referee):
    """A legal start with the strong side to move and a move to make."""
    pieces = {"KQK": "Q", "KRK": "R", "KBNK": "BN"}[kind]
    while True:
        squares = rng.sample(range(64), 2 + len(pieces))
        k, lone = squares[0], squares[1]
        if max(abs(k % 8 - lone % 8), abs(k // 8 - lone // 8)) <= 1:
            continue
        board = {k: "K", lone: "k"}
        for s, p in zip(squares[2:], pieces):
            board[s] = p
        if not strong_white:
            board = {s: (c.lower() if c.isupper() else c.upper()) for s, c in board.items()}
        fen = fen_of(board, strong_white)
        # The lone king must not stand in check with the strong side to move
        # (an illegal position), and the position must not be over already.
        referee.send("position fen " + fen)
        referee.send("d")
        lines = referee.wait("Checkers:")
        if lines[-1].split(":", 1)[1].strip():
            continue
        flipped = fen.replace(" w ", " x ").replace(" b ", " w ").replace(" x ", " b ")
        referee.send("position fen " + flipped)
        referee.send("d")
        if referee.wait("Checkers:")[-1].split(":", 1)[1].strip():
            continue  # the side not to move would be in check
        return fen


def referee_state(referee, fen, moves):
    """(fen after the moves, 'mate' / 'stalemate' / None)."""
    referee.send("position fen %s moves %s" % (fen, " ".join(moves)) if moves else "position fen " + fen)
    referee.send("d")
    lines = referee.wait("Checkers:")
    now = next(l.split(":", 1)[1].strip() for l in lines if l.startswith("Fen:"))
    checkers = lines[-1].split(":", 1)[1].strip()
    referee.send("go depth 1")
    out = referee.wait("bestmove")
    if out[-1].split()[1] == "(none)":
        return now, "mate" if checkers else "stalemate"
    return now, None


def stockfish_distance(referee, fen):
    referee.send("position fen " + fen)
    referee.send("go depth 30")
    out = referee.wait("bestmove")
    for line in reversed(out):
        f = line.split()
        if "score" in f:
            i = f.index("score")
            return int(f[i + 2]) if f[i + 1] == "mate" else None
    return None


def play(start, args):
    quelmark = Engine([args.engine])
    stockfish = Engine(["/usr/games/stockfish"])
    referee = Engine(["/usr/games/stockfish"])
    for e in (quelmark, stockfish, referee):
        e.send("ucinewgame")
        e.ready()
    optimum = stockfish_distance(referee, start)
    strong_white = start.split()[1] == "w"
    moves, seen = [], {}
    clock = [args.base * 1000.0, args.base * 1000.0]  # [strong, defender]
    played = [0, 0]
    result, mate_scores = None, []
    fen = start
    while True:
        now, over = referee_state(referee, start, moves)
        if over:
            result = over
            break
        key = " ".join(now.split()[:4])
        seen[key] = seen.get(key, 0) + 1
        if seen[key] >= 3:
            result = "repetition"
            break
        if int(now.split()[4]) >= 100:
            result = "fifty moves"
            break
        mover = 0 if (now.split()[1] == "w") == strong_white else 1
        if mover == 0 and played[0] >= args.limit:
            result = "limit"
            break
        engine = quelmark if mover == 0 else stockfish
        left = args.moves - played[mover] % args.moves
        wtime, btime = (clock[0], clock[1]) if strong_white else (clock[1], clock[0])
        engine.send("position fen %s moves %s" % (start, " ".join(moves)) if moves else "position fen " + start)
        t0 = time.monotonic()
        engine.send("go wtime %d btime %d movestogo %d" % (max(wtime, 1), max(btime, 1), left))
        out = engine.wait("bestmove")
        used = (time.monotonic() - t0) * 1000
        clock[mover] -= used
        if clock[mover] < 0:
            result = "strong side lost on time" if mover == 0 else "defender lost on time"
            break
        played[mover] += 1
        if played[mover] % args.moves == 0:
            clock[mover] += args.base * 1000.0
        if mover == 0:
            info = [l for l in out if l.startswith("info") and " score " in l]
            if info:
                f = info[-1].split()
                i = f.index("score")
                mate_scores.append(int(f[i + 2]) if f[i + 1] == "mate" else None)
            else:
                mate_scores.append(None)
        moves.append(out[-1].split()[1])
    for e in (quelmark, stockfish, referee):
        e.quit()
    return {"start": start, "optimum": optimum, "result": result, "moves": played[0],
            "mates": mate_scores, "line": moves}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("kind", choices=["KQK", "KRK", "KBNK"])
    ap.add_argument("starts", type=int)
    ap.add_argument("--engine", default=ROOT + "/build/x86-64/quelmark")
    ap.add_argument("--moves", type=int, default=40)
    ap.add_argument("--base", type=float, default=60)
    ap.add_argument("--limit", type=int, default=0, help="strong-side moves (default 20, 30, 60 by kind)")
    ap.add_argument("--parallel", type=int, default=2)
    ap.add_argument("--seed", type=int, default=2026)
    ap.add_argument("--fen", nargs="*", default=[])
    ap.add_argument("--lines", action="store_true", help="print the moves of each game")
    args = ap.parse_args()
    args.engine = os.path.abspath(args.engine)
    if not args.limit:
        args.limit = {"KQK": 20, "KRK": 30, "KBNK": 60}[args.kind]
    rng = random.Random(args.seed)
    referee = Engine(["/usr/games/stockfish"])
    starts = list(args.fen) or [random_start(args.kind, n % 2 == 0, rng, referee) for n in range(args.starts)]
    referee.quit()
    with ThreadPoolExecutor(max_workers=args.parallel) as pool:
        games = list(pool.map(lambda s: play(s, args), starts))
    worst = 0
    for n, g in enumerate(games, 1):
        mated = g["result"] == "mate"
        if mated:
            worst = max(worst, g["moves"])
        # The announced distance should fall by one or more each move.
        mates = [m for m in g["mates"] if m is not None]
        rises = sum(1 for a, b in zip(mates, mates[1:]) if b >= a)
        print("%2d %-40s optimum %4s  %-12s in %2d moves  mate announced at %s, distance not falling %d times" % (
            n, g["start"], "m%d" % g["optimum"] if g["optimum"] else "-", g["result"], g["moves"],
            ("move %d (mate in %d)" % (next(i for i, m in enumerate(g["mates"]) if m is not None) + 1, mates[0])
             if mates else "none"), rises))
        if args.lines:
            print("   " + " ".join(g["line"]))
        sys.stdout.flush()
    won = sum(1 for g in games if g["result"] == "mate")
    print("%s: %d of %d mated, worst %d moves" % (args.kind, won, len(games), worst))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Chess960 positions and their perft counts.

    scripts/chess960.py starts
        The 960 start positions in the usual numbering (0..959, 518 is the
        standard one), one EPD line each: "<placement> w KQkq - id "SP n";".
    scripts/chess960.py count DEPTH [--stockfish PATH] < positions
        For each line (EPD or FEN, its operations kept), the leaf counts of
        depths 1..DEPTH from Stockfish with UCI_Chess960 on, written as
        operations "D1 n; D2 n; ...". Lines starting with # are copied.

The numbering: n mod 4 puts the light-squared bishop on b, d, f or h;
(n / 4) mod 4 the dark-squared one on a, c, e or g; (n / 16) mod 6 the queen
on that free square counted from the a-file; n / 96 (0..9) picks two of the
five squares left for the knights; king and rooks take the last three, the
king in the middle. A tool for making suites/chess960.epd, not a CI test.
"""

import argparse
import subprocess
import sys

# The ten ways to put two knights on five free squares, in numbering order.
KNIGHTS = [(0, 1), (0, 2), (0, 3), (0, 4), (1, 2), (1, 3), (1, 4), (2, 3), (2, 4), (3, 4)]


def back_rank(n):
    rank = [None] * 8
    rank[2 * (n % 4) + 1] = "B"
    n //= 4
    rank[2 * (n % 4)] = "B"
    n //= 4
    free = [f for f in range(8) if rank[f] is None]
    rank[free[n % 6]] = "Q"
    n //= 6
    free = [f for f in range(8) if rank[f] is None]
    for k in KNIGHTS[n]:
        rank[free[k]] = "N"
    free = [f for f in range(8) if rank[f] is None]
    for f, piece in zip(free, "RKR"):
        rank[f] = piece
    return "".join(rank)


def starts():
    for n in range(960):
        white = back_rank(n)
        placement = f"{white.lower()}/pppppppp/8/8/8/8/PPPPPPPP/{white}"
        print(f'{placement} w KQkq - id "SP {n}";')


class Stockfish:
    def __init__(self, path):
        self.p = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, text=True, bufsize=1)
        self.send("uci")
        self.wait("uciok")
        self.send("setoption name UCI_Chess960 value true")
        self.send("isready")
        self.wait("readyok")

    def send(self, line):
        self.p.stdin.write(line + "\n")
        self.p.stdin.flush()

    def wait(self, prefix):
        for line in self.p.stdout:
            if line.startswith(prefix):
                return line
        sys.exit("stockfish ended")

    def perft(self, fen, depth):
        self.send("position fen " + fen)
        self.send(f"go perft {depth}")
        return int(self.wait("Nodes searched").split()[-1])


def count(depth, path):
    sf = Stockfish(path)
    for line in sys.stdin:
        line = line.rstrip("\n")
        if not line.strip() or line.startswith("#"):
            print(line)
            continue
        fields = line.split(" ")
        position = " ".join(fields[:4])
        rest = " ".join(fields[4:])
        # A FEN's two counters are no operations; EPD lines have none.
        if len(fields) >= 6 and fields[4].isdigit() and fields[5].rstrip(";").isdigit():
            rest = " ".join(fields[6:])
        counts = " ".join(f"D{d} {sf.perft(position + ' 0 1', d)};" for d in range(1, depth + 1))
        print(f"{position} {rest + ' ' if rest else ''}{counts}", flush=True)
    sf.send("quit")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    sub = parser.add_subparsers(dest="what", required=True)
    sub.add_parser("starts")
    c = sub.add_parser("count")
    c.add_argument("depth", type=int)
    c.add_argument("--stockfish", default="/usr/games/stockfish")
    args = parser.parse_args()
    if args.what == "starts":
        starts()
    else:
        count(args.depth, args.stockfish)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Length of the principal variation at each depth, over UCI.

Searches five middlegame positions of the bench set to a depth (default 16)
with one thread and fresh tables each, and prints for every depth the median
and the shortest line (in moves) that the last "info depth D ... pv" line of
that depth carried, and the depth's seldepth when the program reports one.
A measuring tool, not a test: run it on an idle core.

    bench/pv_lengths.py [--depth 16] [--program build/x86-64/quelmark]
"""
import argparse
import statistics
import subprocess

# Middlegames of the bench set (src/shell/bench.h).
POSITIONS = [
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "r2q1rk1/pp2bppp/2n1pn2/2pp4/3P1B2/2PBPN2/PP1N1PPP/R2QK2R w KQ - 0 9",
    "2rq1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1PN1PN2/PB2BPPP/2RQ1RK1 w - - 0 11",
    "r1b2rk1/2q1bppp/p2ppn2/1p6/3BPP2/2N2B2/PPPQ2PP/R4RK1 w - - 0 14",
    "r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 7",
]


def search(program, fen, depth):
    """The last info line of each depth as {depth: (pv length, seldepth)}."""
    commands = f"uci\nucinewgame\nposition fen {fen}\ngo depth {depth}\n"
    proc = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True)
    proc.stdin.write(commands)
    proc.stdin.flush()
    lines = {}
    for line in proc.stdout:
        words = line.split()
        if words[:1] == ["bestmove"]:
            break
        if words[:2] != ["info", "depth"] or "pv" not in words:
            continue
        d = int(words[2])
        sel = int(words[words.index("seldepth") + 1]) if "seldepth" in words else None
        lines[d] = (len(words) - words.index("pv") - 1, sel)
    proc.stdin.write("quit\n")
    proc.stdin.close()
    proc.wait()
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--depth", type=int, default=16)
    parser.add_argument("--program", default="build/x86-64/quelmark")
    args = parser.parse_args()
    runs = [search(args.program, fen, args.depth) for fen in POSITIONS]
    print("depth  median  shortest  seldepth (median)  lengths")
    for d in range(2, args.depth + 1):
        found = [r[d] for r in runs if d in r]
        if not found:
            continue
        lengths = [n for n, _ in found]
        sels = [s for _, s in found if s is not None]
        sel = f"{statistics.median(sels):g}" if sels else "-"
        print(f"{d:5}  {statistics.median(lengths):6g}  {min(lengths):8}  {sel:>17}  "
              f"{' '.join(str(n) for n in lengths)}")


if __name__ == "__main__":
    main()

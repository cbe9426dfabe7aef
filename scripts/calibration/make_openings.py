#!/usr/bin/env python3
"""Builds openings.pgn, the balanced start positions of scripts/calibrate.py.

Every line of the engine's own book (book/openings.san, main lines written by
hand) is played to its end, searched by the engine to a fixed depth, and kept
when the score is within --margin centipawns of equality. Repeated lines are
written once.

    scripts/calibration/make_openings.py --engine build/x86-64/quelmark
"""
import argparse
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def book_lines():
    san = [l.split() for l in open(os.path.join(ROOT, 'book/openings.san'))
           if l.strip() and not l.startswith('#')]
    bok = [l.strip() for l in open(os.path.join(ROOT, 'book/openings.bok')) if l.strip()]
    if len(san) != len(bok):
        sys.exit('openings.san and openings.bok differ in length: rebuild the book first')
    seen = set()
    for moves, coords in zip(san, bok):
        moves = [m for m in moves if not re.fullmatch(r'\d+\.+|x\d+', m)]
        if coords in seen:
            continue
        seen.add(coords)
        yield moves, [coords[i:i + 4] for i in range(0, len(coords), 4)]


def score_of(engine, coords, depth):
    engine.stdin.write('position startpos moves %s\ngo depth %d\n' % (' '.join(coords), depth))
    engine.stdin.flush()
    score = None
    for line in engine.stdout:
        m = re.search(r' score (cp|mate) (-?\d+)', line)
        if m:
            score = int(m.group(2)) if m.group(1) == 'cp' else 100000
        if line.startswith('bestmove'):
            return score


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument('--engine', default=os.path.join(ROOT, 'build/x86-64/quelmark'))
    ap.add_argument('--depth', type=int, default=10)
    ap.add_argument('--margin', type=int, default=50)
    ap.add_argument('--out', default=os.path.join(HERE, 'openings.pgn'))
    args = ap.parse_args()
    engine = subprocess.Popen([args.engine], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              text=True, cwd='/tmp')
    engine.stdin.write('uci\nsetoption name OwnBook value false\nisready\n')
    kept = total = 0
    with open(args.out, 'w') as out:
        for moves, coords in book_lines():
            total += 1
            score = score_of(engine, coords, args.depth)
            if score is None or abs(score) > args.margin:
                continue
            kept += 1
            text = []
            for i, m in enumerate(moves):
                if i % 2 == 0:
                    text.append('%d.' % (i // 2 + 1))
                text.append(m)
            out.write('[Event "balanced opening %d"]\n[Result "*"]\n\n%s *\n\n' %
                      (kept, ' '.join(text)))
    engine.stdin.write('quit\n')
    engine.stdin.flush()
    engine.wait()
    print('%d of %d lines kept (|score| <= %d at depth %d)' % (kept, total, args.margin, args.depth))


if __name__ == '__main__':
    main()

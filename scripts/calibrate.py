#!/usr/bin/env python3
"""Measures the strength levels: each anchor against Stockfish at the same Elo.

Run it after any change of the search or the evaluation. Every game has a core
for each engine (pinned with taskset), colours are swapped on each opening of
scripts/calibration/openings.pgn, the engines' own books are off, and no
engine ponders unless asked. Prints, per level, the score, the games, the Elo
difference with its 95% interval and the correction it suggests.

  scripts/calibrate.py --fastchess PATH [--levels 1350,1500,1700,1900] [--games 100]
  scripts/calibrate.py --fastchess PATH --pair 1200:1400      (the engine against itself)
  scripts/calibrate.py --cutechess PATH --ponder 1500         (pondering against not)

The cores come from --cores (a list such as 7-10 or 7,8,9,10), else from
QUELMARK_CORES, else from the script's own affinity; one game per two cores.
fastchess and cutechess-cli may also be given in FASTCHESS and CUTECHESS.
Nothing in the tests or CI needs this script or those programs.
"""
import argparse
import glob
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
OPENINGS = os.path.join(HERE, 'calibration', 'openings.pgn')


def parse_cores(text):
    cores = []
    for part in text.split(','):
        part = part.strip()
        if not part:
            continue
        if '-' in part:
            lo, hi = part.split('-')
            cores.extend(range(int(lo), int(hi) + 1))
        else:
            cores.append(int(part))
    return cores


def results_of(pgn_base, name):
    """Wins, draws, losses and time losses of engine `name` in the PGN files
    of a match (one per pair of cores: BASE.*.pgn)."""
    wins = draws = losses = time_losses = 0
    text = ''
    for path in sorted(glob.glob(glob.escape(pgn_base) + '.*.pgn')):
        text += open(path, errors='replace').read() + '\n'
    for game in re.split(r'\n(?=\[Event )', text):
        tags = dict(re.findall(r'^\[(\w+) "(.*)"\]', game, re.M))
        white, result = tags.get('White'), tags.get('Result')
        if name not in (white, tags.get('Black')):
            continue
        won = '1-0' if white == name else '0-1'
        if result == won:
            wins += 1
        elif result == '1/2-1/2':
            draws += 1
        elif result in ('1-0', '0-1'):
            losses += 1
            if 'time' in tags.get('Termination', '') or 'on time' in game:
                time_losses += 1
    return wins, draws, losses, time_losses


def elo_of(score):
    # A clean sweep has no finite difference; 800 says "far apart".
    score = min(max(score, 0.01), 0.99)
    return -400 * math.log10(1 / score - 1)


def summary(wins, draws, losses):
    """Score, Elo difference and its 95% interval, from the side counted."""
    n = wins + draws + losses
    if n == 0:
        return 0.0, 0.0, 0.0, 0.0
    s = (wins + 0.5 * draws) / n
    var = (wins * (1 - s) ** 2 + draws * (0.5 - s) ** 2 + losses * s ** 2) / n
    half = 1.96 * math.sqrt(var / n)
    return s, elo_of(s), elo_of(s - half), elo_of(s + half)


def quelmark_options(level):
    # The engine's book is off: the openings come from the balanced set.
    options = {'OwnBook': 'false', 'Threads': '1', 'Hash': '32'}
    if level:
        options.update({'UCI_LimitStrength': 'true', 'UCI_Elo': str(level)})
    return options


def run_match(args, first, second, pgn_base, log):
    """Plays `first` against `second`, each (name, path, options, ponders):
    one runner per pair of cores, each engine pinned to a core of its own,
    the games shared out among the pairs and written to BASE.<pair>.pgn."""
    slots = [args.cores[i:i + 2] for i in range(0, 2 * args.concurrency, 2)]
    rounds = (args.games + 1) // 2
    runs = []
    with open(log, 'a') as out:
        for k, (core_a, core_b) in enumerate(slots):
            share = rounds // len(slots) + (1 if k < rounds % len(slots) else 0)
            if share == 0:
                continue
            work = os.path.join(args.work, str(k))
            os.makedirs(work, exist_ok=True)
            cmd = [args.cutechess if args.ponder else args.fastchess]
            for (name, path, options, ponders), core in ((first, core_a), (second, core_b)):
                if args.ponder:
                    cmd += ['-engine', 'cmd=taskset', 'arg=-c', 'arg=%d' % core, 'arg=' + path,
                            'name=' + name, 'proto=uci', 'dir=' + work]
                    cmd += ['ponder'] if ponders else []
                else:
                    cmd += ['-engine', 'cmd=taskset', 'args=-c %d %s' % (core, path),
                            'name=' + name]
                cmd += ['option.%s=%s' % kv for kv in options.items()]
            pgn = '%s.%d.pgn' % (pgn_base, k)
            cmd += ['-each', 'tc=' + args.tc, 'timemargin=%d' % args.timemargin,
                    '-openings', 'file=' + args.openings, 'format=pgn', 'order=random',
                    '-srand', str(args.seed + k), '-rounds', str(share), '-games', '2',
                    '-repeat', '-concurrency', '1', '-recover']
            cmd += ['-pgnout', pgn] if args.ponder else ['-pgnout', 'file=' + pgn,
                                                         '-ratinginterval', '0']
            out.write(' '.join(cmd) + '\n')
            out.flush()
            # Engines run in the work folder: their logs land there, not in the
            # repository. The runner itself shares the pair's cores.
            runs.append(subprocess.Popen(
                ['taskset', '-c', '%d,%d' % (core_a, core_b)] + cmd,
                stdout=open(os.path.join(args.out, 'runner.%d.log' % k), 'a'),
                stderr=subprocess.STDOUT, cwd=work))
    for r in runs:
        r.wait()


def row(label, wins, draws, losses, time_losses, suggestion=''):
    s, elo, lo, hi = summary(wins, draws, losses)
    n = wins + draws + losses
    if n == 0:
        print('| %s | | no games | | | |' % label)
        return
    print('| %s | %.1f%% | %d (+%d =%d -%d) | %+.0f (%+.0f..%+.0f) | %d | %s |' %
          (label, 100 * s, n, wins, draws, losses, elo, lo, hi, time_losses, suggestion))
    sys.stdout.flush()


def suggestion_for(level, wins, draws, losses):
    s, elo, _, _ = summary(wins, draws, losses)
    if wins + draws + losses == 0:
        return ''
    if 0.40 <= s <= 0.60:
        return 'none (within 40-60%)'
    # The level plays like level + elo: its settings belong there, and this
    # level wants those of level - elo.
    return 'plays like %d: give %d the settings of %d' % (round(level + elo), level,
                                                         round(level - elo))


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0],
                                 formatter_class=argparse.RawDescriptionHelpFormatter,
                                 epilog='\n'.join(__doc__.splitlines()[2:]))
    ap.add_argument('--engine', default=os.path.join(ROOT, 'build/x86-64/quelmark'))
    ap.add_argument('--stockfish', default='/usr/games/stockfish')
    ap.add_argument('--fastchess', default=os.environ.get('FASTCHESS', ''))
    ap.add_argument('--cutechess', default=os.environ.get('CUTECHESS', ''))
    ap.add_argument('--levels', default='1350,1500,1700,1900',
                    help='levels played against Stockfish at the same Elo')
    ap.add_argument('--pair', help='LOW:HIGH, the engine at LOW against itself at HIGH')
    ap.add_argument('--ponder', type=int, help='LEVEL, pondering against not at that level')
    ap.add_argument('--games', type=int, default=100, help='games per level (even)')
    ap.add_argument('--tc', default='10+0.1')
    ap.add_argument('--timemargin', type=int, default=100,
                    help='ms past the clock before a game is lost on time')
    ap.add_argument('--cores', default=os.environ.get('QUELMARK_CORES', ''))
    ap.add_argument('--openings', default=OPENINGS)
    ap.add_argument('--seed', type=int, default=int(time.time()) % 100000,
                    help='order of the openings (from the time by default)')
    ap.add_argument('--out', help='folder for the games and logs (a new one by default); '
                    'games played into a folder again add to its sample')
    ap.add_argument('--report', action='store_true',
                    help='play nothing: the table of the games already in --out')
    args = ap.parse_args()

    if args.report and not args.out:
        sys.exit('calibrate: --report reads the games of --out')
    args.engine = os.path.abspath(args.engine)
    args.openings = os.path.abspath(args.openings)
    args.cores = parse_cores(args.cores) if args.cores else sorted(os.sched_getaffinity(0))
    args.concurrency = len(args.cores) // 2
    args.out = os.path.abspath(args.out or tempfile.mkdtemp(prefix='quelmark_calibrate_'))
    os.makedirs(args.out, exist_ok=True)
    args.work = os.path.join(args.out, 'work')
    os.makedirs(args.work, exist_ok=True)
    log = os.path.join(args.out, 'runner.log')
    if not args.report:
        if args.concurrency < 1:
            sys.exit('calibrate: every game needs two cores of its own; give --cores')
        for path in (args.engine, args.openings):
            if not os.path.exists(path):
                sys.exit('calibrate: %s not found' % path)
        runner = args.cutechess if args.ponder else args.fastchess
        if not runner or not shutil.which(runner):
            sys.exit('calibrate: give the path of %s (--%s or %s)' %
                     (('cutechess-cli', 'cutechess', 'CUTECHESS') if args.ponder else
                      ('fastchess', 'fastchess', 'FASTCHESS')))
        print('engine %s, %s, %d games each, %d at a time on cores %s, opening seed %d; '
              'games and logs in %s' % (args.engine, args.tc, args.games, args.concurrency,
                                         ','.join(map(str, args.cores)), args.seed, args.out))
        print()

    if args.pair or args.ponder:
        if args.pair:
            low, high = (int(x) for x in args.pair.split(':'))
            first = ('Quelmark %d' % low, args.engine, quelmark_options(low), False)
            second = ('Quelmark %d' % high, args.engine, quelmark_options(high), False)
            pgn = os.path.join(args.out, 'pair-%d-%d' % (low, high))
            if not args.report:
                run_match(args, first, second, pgn, log)
            label = '%d against %d' % (low, high)
        else:
            first = ('Quelmark %d ponder' % args.ponder, args.engine,
                     dict(quelmark_options(args.ponder), Ponder='true'), True)
            second = ('Quelmark %d' % args.ponder, args.engine, quelmark_options(args.ponder),
                      False)
            pgn = os.path.join(args.out, 'ponder-%d' % args.ponder)
            if not args.report:
                run_match(args, first, second, pgn, log)
            label = '%d pondering against not' % args.ponder
        print('| match | score of the first | games | Elo difference (95%) | time losses '
              '(first) | |')
        print('|---|---|---|---|---|---|')
        row(label, *results_of(pgn, first[0]))
        return

    print('| level | score against Stockfish at that Elo | games | Elo difference (95%) '
          '| time losses | suggested correction |')
    print('|---|---|---|---|---|---|')
    for level in (int(x) for x in args.levels.split(',')):
        name = 'Quelmark %d' % level
        sf = {'Threads': '1', 'Hash': '16', 'UCI_LimitStrength': 'true', 'UCI_Elo': str(level)}
        pgn = os.path.join(args.out, 'level-%d' % level)
        if not args.report:
            run_match(args, (name, args.engine, quelmark_options(level), False),
                      ('Stockfish %d' % level, args.stockfish, sf, False), pgn, log)
        wins, draws, losses, time_losses = results_of(pgn, name)
        row(str(level), wins, draws, losses, time_losses,
            suggestion_for(level, wins, draws, losses))


if __name__ == '__main__':
    main()

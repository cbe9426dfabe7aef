#!/usr/bin/env python3
"""Summary of a match played by scripts/gui_match.sh.

    scripts/gui_match_summary.py games.pgn MOVES BASE INC [xboard.debug]

Prints each game's result, Quelmark's score, losses on time (its own and the
opponent's), illegal moves and unfinished games, and the mean depth and thinking time of Quelmark's moves
(from xboard's {score/depth time} annotations) split by the time left on its
clock when it started the move: under 8 s, and 8 s or more. The clock is read
from the "time" commands xboard sent to Quelmark (its debug log); without the
log it is worked out from the annotated times.
"""

import re
import sys

ENGINE = "Quelmark"


def parse_pgn(path):
    games = []
    tags, text = {}, []
    with open(path, errors="replace") as f:
        for line in f:
            m = re.match(r'\[(\w+) "(.*)"\]', line)
            if m:
                if text:
                    games.append((tags, " ".join(text)))
                    tags, text = {}, []
                tags[m.group(1)] = m.group(2)
            elif line.strip():
                text.append(line.strip())
    if tags:
        games.append((tags, " ".join(text)))
    return games


def moves_of(movetext):
    """(side, san, comment) for every move; side 0 = White."""
    tokens = re.findall(r"\{[^}]*\}|\S+", movetext)
    moves = []
    for tok in tokens:
        if tok.startswith("{"):
            if moves and moves[-1][2] is None:
                moves[-1] = (moves[-1][0], moves[-1][1], tok[1:-1])
            continue
        if re.match(r"^\d+\.+$", tok) or tok in ("1-0", "0-1", "1/2-1/2", "*"):
            continue
        tok = re.sub(r"^\d+\.+", "", tok)
        if not tok:
            continue
        moves.append((len(moves) % 2, tok, None))
    return moves


def result_comment(movetext):
    m = re.search(r"\{([^}]*)\}\s*(1-0|0-1|1/2-1/2|\*)\s*$", movetext)
    return (m.group(1), m.group(2)) if m else ("", "*")


def annotation(comment):
    """(depth, seconds) from "+0.26/7 0.4"; the time is left out when it is 0."""
    if not comment:
        return None
    m = re.match(r"\s*[-+]?[\d.]+/(\d+)(?:\s+([\d.]+))?", comment)
    if not m:
        return None
    return int(m.group(1)), float(m.group(2) or 0)


def annotated_score(comment):
    """The score in pawns of "+0.26/7 0.4", None without one."""
    m = re.match(r"\s*([-+]?[\d.]+)/\d+", comment or "")
    return float(m.group(1)) if m else None


def mate_moves(score):
    """xboard shows a mate in n as +1000.0n (mated: -1000.0n); 0 for other scores."""
    if score is None or abs(score) < 999.5:
        return 0
    n = int(round((abs(score) - 1000) * 100))
    return n if score > 0 else -n


def debug_clocks(path):
    """Per game, the clock (ms) Quelmark was told before each of its moves."""
    games, clocks, last = [], None, None
    with open(path, errors="replace") as f:
        for line in f:
            if ">first : new" in line:
                if clocks is not None:
                    games.append(clocks)
                clocks, last = [], None
            elif ">first : time " in line:
                try:
                    last = int(line.split("time ", 1)[1]) * 10
                except ValueError:
                    pass
            elif re.search(r"<first : move \S+", line) and clocks is not None:
                clocks.append(last)
    if clocks is not None:
        games.append(clocks)
    # xboard also sends "new" before the match starts.
    return [g for g in games if g]


def base_ms(base):
    if ":" in base:
        m, s = base.split(":")
        return (int(m) * 60 + float(s)) * 1000
    return float(base) * 60000


def main():
    pgn, moves_per_period, base, inc = sys.argv[1], int(sys.argv[2]), sys.argv[3], float(sys.argv[4])
    told = debug_clocks(sys.argv[5]) if len(sys.argv) > 5 else []
    period = base_ms(base)
    score = [0, 0, 0]  # wins, draws, losses
    on_time, opponent_on_time, illegal, unfinished = [], [], [], []
    low, high = [], []  # (depth, seconds)
    mate_depths = []  # (depth, mate in n) of each of Quelmark's moves with a mate score
    to_mate = []  # (game, own moves from the first mate announced to the game's end, result)
    drawn_from_won = []  # (game, best score) of draws with +3 or more on some move
    games = parse_pgn(pgn)
    for n, (tags, text) in enumerate(games, 1):
        side = 0 if tags.get("White", "").lower().startswith(ENGINE.lower()) else 1
        comment, result = result_comment(text)
        print("game %2d  %-5s %-24s %-24s %-7s {%s}" % (
            n, "white" if side == 0 else "black", tags.get("White", "?")[:24],
            tags.get("Black", "?")[:24], result, comment))
        if result == "*":
            unfinished.append(n)
        elif result == "1/2-1/2":
            score[1] += 1
        elif (result == "1-0") == (side == 0):
            score[0] += 1
        else:
            score[2] += 1
        if "on time" in comment.lower() and result not in ("1/2-1/2", "*"):
            lost = (result == "1-0") != (side == 0)
            (on_time if lost else opponent_on_time).append((n, comment))
        if "illegal" in comment.lower():
            illegal.append((n, comment))
        own = [m for m in moves_of(text) if m[0] == side]
        scores = [annotated_score(c) for _, _, c in own]
        for (_, _, c), sc in zip(own, scores):
            if mate_moves(sc):
                mate_depths.append((annotation(c)[0], mate_moves(sc)))
        first = next((k for k, sc in enumerate(scores) if mate_moves(sc) > 0), None)
        if first is not None:
            to_mate.append((n, len(own) - first, result, mate_moves(scores[first])))
        top = max((sc for sc in scores if sc is not None), default=None)
        if result == "1/2-1/2" and top is not None and top >= 3:
            drawn_from_won.append((n, "mate" if mate_moves(top) > 0 else "%+.2f" % top))
        clocks = told[n - 1] if n - 1 < len(told) and len(told[n - 1]) == len(own) else None
        left = period
        for k, (_, _, c) in enumerate(own):
            clock = clocks[k] if clocks else left
            a = annotation(c)
            if clock is not None:
                bucket = low if clock < 8000 else high
                bucket.append(a)
            used = a[1] * 1000 if a else 0
            left += inc * 1000 - used
            if moves_per_period > 0 and inc <= 0 and (k + 1) % moves_per_period == 0:
                left += period
    played = sum(score)
    points = score[0] + score[1] / 2
    print()
    print("%s: +%d =%d -%d, %.1f/%d (%.0f%%)" % (
        ENGINE, score[0], score[1], score[2], points, played, 100 * points / played if played else 0))
    print("%s lost on time: %s" % (ENGINE, on_time or "none"))
    print("the opponent lost on time: %s" % (opponent_on_time or "none"))
    print("illegal moves: %s" % (illegal or "none"))
    print("unfinished games: %s" % (unfinished or "none"))
    if len(sys.argv) > 5:
        with open(sys.argv[5], errors="replace") as f:
            bad = [l.strip() for l in f if re.search(r"[Ii]llegal move|forfeit|crash", l)]
        print("illegal-move, forfeit or crash lines in xboard's debug log: %d" % len(bad))
        for l in bad[:5]:
            print("   ", l)
    clocks_told = [c for g in told for c in g if c is not None]
    if clocks_told:
        clocks_told.sort()
        print("clock %s was told before its moves: lowest %d ms, median %d ms" % (
            ENGINE, clocks_told[0], clocks_told[len(clocks_told) // 2]))
    own_mates = [d for d, m in mate_depths if m > 0]
    print("%s moves with a mate score: %d%s, of them for %s: %d%s" % (
        ENGINE, len(mate_depths),
        ", mean depth %.1f" % (sum(d for d, _ in mate_depths) / len(mate_depths)) if mate_depths else "",
        ENGINE, len(own_mates), ", mean depth %.1f" % (sum(own_mates) / len(own_mates)) if own_mates else ""))
    # Moves of Quelmark from its first mate announcement to the end of the
    # game, with the distance announced then and how the game ended.
    for g, moves, result, announced in to_mate:
        print("game %2d: mate in %d announced, %d moves to the end (%s)" % (g, announced, moves, result))
    mated = [m for g, m, r, a in to_mate if r not in ("1/2-1/2", "*")]
    if mated:
        print("moves from the first mate announcement to the end of a decided game: mean %.1f, most %d" % (
            sum(mated) / len(mated), max(mated)))
    print("games drawn after a score of +3 or more: %d %s" % (len(drawn_from_won), drawn_from_won or ""))
    for name, rows in (("under 8 s", low), ("8 s or more", high)):
        seen = [r for r in rows if r]
        if seen:
            print("%s moves with %s on the clock: %d (%d unannotated), mean depth %.1f, "
                  "mean time %.2f s" % (ENGINE, name, len(rows), len(rows) - len(seen),
                                        sum(r[0] for r in seen) / len(seen),
                                        sum(r[1] for r in seen) / len(seen)))
        else:
            print("%s moves with %s on the clock: %d, none annotated" % (ENGINE, name, len(rows)))


if __name__ == "__main__":
    main()

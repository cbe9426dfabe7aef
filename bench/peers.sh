#!/usr/bin/env bash
# Search speed side by side: Quelmark, HoiChess (xboard) and GNU Chess (its
# UCI mode, gnuchess -u) search the same positions for the same fixed time on
# the same processor core, one engine after the other, over several rounds.
# Prints each engine's nodes per second (median of the rounds) and Quelmark's
# ratio to each (median of the per-round ratios, each measured in the same
# minutes). A measuring tool, not a test.
#
#   bench/peers.sh [seconds per search (5)] [rounds (3)]
#
# QUELMARK=path picks the program (default build/x86-64/quelmark, built when
# missing); PEERS_CORE=n the core (default the last one). Installs hoichess
# and gnuchess with apt-get when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-5}
rounds=${2:-3}

missing=()
for pkg in hoichess gnuchess; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "ok installed" || missing+=("$pkg")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  apt-get -o DPkg::Lock::Timeout=600 update -qq
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
    --no-install-recommends "${missing[@]}"
fi

quelmark=${QUELMARK:-build/x86-64/quelmark}
if [[ -z ${QUELMARK:-} && ! -x $quelmark ]]; then
  cmake --preset x86-64 >/dev/null
  cmake --build --preset x86-64 -j "$(nproc)" --target quelmark >/dev/null
fi
core=${PEERS_CORE:-$(($(nproc) - 1))}

exec python3 - "$(realpath "$quelmark")" "$seconds" "$rounds" "$core" <<'PYTHON'
import os, re, select, statistics, subprocess, sys, tempfile, time

quelmark, seconds, rounds, core = sys.argv[1], float(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
HOICHESS = "/usr/games/hoichess"
GNUCHESS = "/usr/games/gnuchess"

def suite_fen(path, key):
    """The position of the suite line holding key, with move counters added."""
    with open(path) as f:
        for line in f:
            if key in line:
                return " ".join(line.split()[:4]) + " 0 1"
    sys.exit(f"{key} not found in {path}")

POSITIONS = [
    ("start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"),
    ("kiwipete", suite_fen("suites/perft.epd", "r3k2r/p1ppqpb1/bn2pnp1/3PN3")),
    ("middlegame WAC.047", suite_fen("suites/wac.epd", '"WAC.047"')),
    ("middlegame WAC.147", suite_fen("suites/wac.epd", '"WAC.147"')),
    ("middlegame WAC.216", suite_fen("suites/wac.epd", '"WAC.216"')),
    ("endgame WAC.230", suite_fen("suites/wac.epd", '"WAC.230"')),
    ("endgame WAC.002", suite_fen("suites/wac.epd", '"WAC.002"')),
    ("endgame WAC.124", suite_fen("suites/wac.epd", '"WAC.124"')),
]

class Engine:
    def __init__(self, argv, cwd):
        self.p = subprocess.Popen(["taskset", "-c", core] + argv, cwd=cwd, stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, bufsize=0)
        self.buffer = b""

    def send(self, line):
        self.p.stdin.write((line + "\n").encode())

    def line(self, deadline):
        """The next output line, or None once the deadline has passed."""
        while b"\n" not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.p.stdout], [], [], left)[0]:
                return None
            chunk = os.read(self.p.stdout.fileno(), 65536)
            if not chunk:
                return None
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        return line.decode(errors="replace").rstrip("\r")

    def wait_for(self, pattern, timeout):
        deadline = time.monotonic() + timeout
        while True:
            line = self.line(deadline)
            if line is None:
                return None
            m = re.search(pattern, line)
            if m:
                return m

    def close(self, quit_line):
        try:
            self.send(quit_line)
            self.p.wait(timeout=5)
        except Exception:
            self.p.kill()
            self.p.wait()

def run_quelmark(fen, cwd):
    # xboard mode, fixed time per move. Its statistics give the nodes; the time
    # is the wall clock from "go" to its move, so the move report is counted too.
    e = Engine([quelmark], cwd)
    for line in ["xboard", "protover 2", "new", "force", "easy", f"setboard {fen}",
                 f"st {int(seconds)}", "ping 1"]:
        e.send(line)
    e.wait_for(r"^pong 1", 30)
    start = time.monotonic()
    e.send("go")
    m = e.wait_for(r"Visited nodes\s*: tot=(\d+)", seconds + 30)
    e.wait_for(r"^move ", 30)
    elapsed = time.monotonic() - start
    e.close("quit")
    return int(m.group(1)), elapsed

def run_hoichess(fen, cwd):
    # Analysis mode, stopped after the fixed time; "." reports time and nodes.
    e = Engine([HOICHESS], cwd)
    for line in ["xboard", "protover 2", "new", "force", f"setboard {fen}", "post", "ping 1"]:
        e.send(line)
    e.wait_for(r"^pong 1", 30)
    e.send("analyze")
    time.sleep(seconds)
    e.send(".")
    m = e.wait_for(r"^stat01: (\d+) (\d+)", 30)
    e.send("exit")
    e.close("quit")
    return int(m.group(2)), int(m.group(1)) / 100.0

def run_gnuchess(fen, cwd):
    # UCI, fixed move time, its own book off; its last info line has both figures.
    e = Engine([GNUCHESS, "-u"], cwd)
    for line in ["uci", "setoption name OwnBook value false", "setoption name Hash value 32",
                 "ucinewgame", f"position fen {fen}", "isready"]:
        e.send(line)
    e.wait_for(r"^readyok", 30)
    e.send(f"go movetime {int(seconds * 1000)}")
    deadline = time.monotonic() + seconds + 30
    nodes = elapsed = None
    while True:
        line = e.line(deadline)
        if line is None or line.startswith("bestmove"):
            break
        t = re.search(r"\btime (\d+)", line)
        n = re.search(r"\bnodes (\d+)", line)
        if t and n:
            elapsed, nodes = int(t.group(1)) / 1000.0, int(n.group(1))
    e.close("quit")
    return nodes, elapsed

ENGINES = [("Quelmark", run_quelmark), ("HoiChess", run_hoichess), ("GNU Chess", run_gnuchess)]
print(f"core {core}, {seconds:g} s per search, {len(POSITIONS)} positions, {rounds} rounds")
print(f"Quelmark: {quelmark}")
rates = {name: [] for name, _ in ENGINES}
per_position = {(name, pos): [] for name, _ in ENGINES for pos, _ in POSITIONS}
with tempfile.TemporaryDirectory() as cwd:  # no book, and the logs stay out of the tree
    for r in range(rounds):
        totals = {name: [0, 0.0] for name, _ in ENGINES}
        for pos, fen in POSITIONS:
            # Alternate the order so drift in the machine's speed hits every engine alike.
            order = ENGINES[r % 3:] + ENGINES[:r % 3]
            for name, run in order:
                nodes, elapsed = run(fen, cwd)
                if not nodes or not elapsed:
                    sys.exit(f"{name} gave no node count on {pos}")
                totals[name][0] += nodes
                totals[name][1] += elapsed
                per_position[(name, pos)].append(nodes / elapsed)
        line = []
        for name, _ in ENGINES:
            rates[name].append(totals[name][0] / totals[name][1])
            line.append(f"{name} {rates[name][-1] / 1e6:.2f}M")
        print(f"round {r + 1}: " + ", ".join(line) + " nodes/s")

print()
width = max(len(pos) for pos, _ in POSITIONS)
print(f"{'position':{width}}  " + "  ".join(f"{name:>10}" for name, _ in ENGINES) + "   (median nodes/s)")
for pos, _ in POSITIONS:
    cells = [f"{statistics.median(per_position[(name, pos)]) / 1e6:9.2f}M" for name, _ in ENGINES]
    print(f"{pos:{width}}  " + "  ".join(cells))
print(f"{'all positions':{width}}  " +
      "  ".join(f"{statistics.median(rates[name]) / 1e6:9.2f}M" for name, _ in ENGINES))
print()
for name, _ in ENGINES[1:]:
    ratios = [q / o for q, o in zip(rates["Quelmark"], rates[name])]
    print(f"Quelmark / {name}: {statistics.median(ratios):.2f} (rounds: " +
          ", ".join(f"{x:.2f}" for x in ratios) + ")")
PYTHON

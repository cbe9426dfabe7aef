#!/usr/bin/env bash
# Plays Quelmark against Fairy-Max inside a real xboard (headless, under
# xvfb-run) and summarises the results. A tool, not a CI test: a game at
# 40 moves in 1 minute takes a few minutes.
#   scripts/gui_match.sh [games] [out-dir]
# Needs the Debian packages xboard, fairymax and xvfb (installed when missing).
set -euo pipefail
cd "$(dirname "$0")/.."
games=${1:-4}
out=${2:-/tmp/quelmark-gui-match}
for pkg in xboard fairymax xvfb xauth; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "ok installed" ||
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$pkg"
done
[ -x build/x86-64/quelmark ] || { cmake --preset x86-64 >/dev/null && cmake --build --preset x86-64 -j "$(nproc)" --target quelmark >/dev/null; }

rm -rf "$out" && mkdir -p "$out"
cp book/openings.bok "$out/"
engine=$(pwd)/build/x86-64/quelmark
# Fairy-Max reads uninitialised memory on some starts unless its address space is fixed.
fairymax="setarch x86_64 -R /usr/games/fairymax"

cd "$out"
timeout $((games * 600)) xvfb-run -a /usr/games/xboard -noGUI -mg "$games" -sgf games.pgn \
  -fcp "$engine" -fd "$out" -scp "$fairymax" -sd "$out" \
  -tc 1 -mps 40 -inc -1 -ponder \
  -debug -nameOfDebugFile xboard.debug -saveSettingsOnExit false -popupExitMessage false \
  -popupMoveErrors false -autoCallFlag true -matchPause 1000 -soundMove "" \
  > xboard.out 2>&1 || echo "xboard ended with status $?"

echo "results:"
grep -E '^\[(White|Black|Result|Termination) ' games.pgn || true
grep -E '^[^[].*\{' games.pgn | grep -oE '\{[^}]*\} *(1-0|0-1|1/2-1/2|\*)' || true
echo "illegal-move or forfeit lines in the debug log:"
grep -ciE 'illegal move|forfeit|loses on time|crash' xboard.debug || true

#!/usr/bin/env bash
# Plays Quelmark against another engine inside a real xboard (headless, under
# xvfb-run), both engines pondering (unless PONDER=0), and summarises the
# games. A tool, not a CI test: a game takes from one to several minutes.
#
#   scripts/gui_match.sh [--uci] OPPONENT MOVES BASE INC GAMES [OUT_DIR] [ENGINE]
#
#   --uci     load Quelmark as a UCI engine (xboard -fUCI, through polyglot;
#             its log goes to OUT_DIR/polyglot.log)
#   OPPONENT  fairymax, sjeng, phalanx, gnuchess, gnuchess-uci, quelmark (the
#             same program) or stockfish (gnuchess-uci and stockfish over UCI,
#             through polyglot; OPPONENT_OPTIONS="UCI_LimitStrength=true,UCI_Elo=1400"
#             sets Stockfish's options; ENGINE_OPTIONS="Strength=1400" sets
#             Quelmark's). gnuchess-uci is GNU Chess's own engine without its
#             xboard front end.
#   MOVES     moves per period of a conventional control; 0 for none
#   BASE      time of a period (or of the whole game): minutes or min:sec
#   INC       seconds added after each move, fractions allowed; 0 for none
#   GAMES     number of games, colours alternating
#   OUT_DIR   where the PGN, the logs and xboard's debug log go
#             (default /tmp/quelmark-gui-match)
#   ENGINE    the Quelmark program to play (default build/x86-64/quelmark)
#
# PONDER=0 turns pondering off for both (xboard -xponder): a game then keeps one
# core busy instead of two.
# VARIANT=fischerandom plays Chess960: xboard draws a start position for each
# game (-variant fischerandom; both engines must offer the variant).
# SMP_CORES=N and HASH_MB=M give xboard -smpCores N and -defaultHashSize M:
# it sends "cores N" and "memory M" to the engines that ask for them
# (Quelmark over xboard; over UCI polyglot turns them into Threads and Hash).
#
# Examples: 40 moves in 20 s against Fairy-Max, 10 s + 0.1 s against Sjeng:
#   scripts/gui_match.sh fairymax 40 0:20 0 20
#   scripts/gui_match.sh sjeng 0 0:10 0.1 20
#   scripts/gui_match.sh --uci fairymax 40 1 0 20
# Needs the Debian packages xboard, xvfb, xauth, the opponent's package and
# with --uci polyglot (installed when missing).
set -euo pipefail
cd "$(dirname "$0")/.."
uci=0 packages_extra=()
if [ "${1:-}" = "--uci" ]; then uci=1; shift; fi
if [ $# -lt 5 ]; then
  sed -n '2,30p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi
opponent=$1 moves=$2 base=$3 inc=$4 games=$5
out=${6:-/tmp/quelmark-gui-match}
engine=${7:-$(pwd)/build/x86-64/quelmark}
case "$opponent" in
  # Fairy-Max reads uninitialised memory on some starts unless its address space is fixed.
  fairymax) opponent_cmd="setarch x86_64 -R /usr/games/fairymax" pkg=fairymax ;;
  sjeng) opponent_cmd="/usr/games/sjeng" pkg=sjeng ;;
  phalanx) opponent_cmd="/usr/games/phalanx" pkg=phalanx ;;
  # through a wrapper: on its own it drops "protover 2" and holds its moves back
  gnuchess) opponent_cmd="$(pwd)/scripts/gnuchess-xboard.sh" pkg=gnuchess ;;
  # UCI: xboard runs it through polyglot; its options come from OPPONENT_OPTIONS.
  gnuchess-uci) opponent_cmd="/usr/games/gnuchess --uci" pkg=gnuchess ;;
  stockfish) opponent_cmd="/usr/games/stockfish" pkg=stockfish ;;
  # Quelmark against itself, e.g. two levels: OPPONENT_OPTIONS="Strength=1300"
  quelmark) opponent_cmd="" pkg=xboard ;;
  *) echo "unknown opponent: $opponent (fairymax, sjeng, phalanx, gnuchess, gnuchess-uci, stockfish or quelmark)" >&2; exit 2 ;;
esac
# e.g. OPPONENT_OPTIONS='UCI_LimitStrength=true,UCI_Elo=1400' for Stockfish
opponent_protocol=()
if [ "$opponent" = stockfish ] || [ "$opponent" = gnuchess-uci ]; then
  opponent_protocol=(-sUCI)
  packages_extra=(polyglot)
fi
# polyglot takes a check option as 1 or 0 and silently drops "true" or "false"
opponent_options=$(sed -E 's/=true(,|$)/=1\1/g; s/=false(,|$)/=0\1/g' <<<"${OPPONENT_OPTIONS:-}")
[ -n "$opponent_options" ] && opponent_protocol+=(-secondOptions "$opponent_options")
# e.g. ENGINE_OPTIONS='Strength=1400' for Quelmark (UCI_Elo=1400 with --uci)
engine_options=$(sed -E 's/=true(,|$)/=1\1/g; s/=false(,|$)/=0\1/g' <<<"${ENGINE_OPTIONS:-}")
first_options=()
[ -n "$engine_options" ] && first_options=(-firstOptions "$engine_options")
packages=(xboard xvfb xauth "$pkg")
((uci)) && packages+=(polyglot)
packages+=("${packages_extra[@]}")
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" ||
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$p"
done
if [ -z "${7:-}" ] && [ ! -x "$engine" ]; then
  cmake --preset x86-64 >/dev/null && cmake --build --preset x86-64 -j 8 --target quelmark >/dev/null
fi
engine=$(realpath "$engine")
[ "$opponent" = quelmark ] && opponent_cmd=$engine
book=$(pwd)/book/openings.bok
summary=$(pwd)/scripts/gui_match_summary.py

# xboard: a positive increment makes an incremental control (moves per session
# are ignored then); -1 a conventional one.
if awk "BEGIN { exit !($inc > 0) }"; then
  clock=(-tc "$base" -inc "$inc")
else
  clock=(-tc "$base" -mps "$moves" -inc -1)
  [ "$moves" -gt 0 ] || clock=(-tc "$base" -mps 10000 -inc -1)
fi

# Over UCI xboard starts polyglot with the engine (its -adapterCommand), here
# with a log of every line between them.
protocol=()
if ((uci)); then
  protocol=(-fUCI -adapterCommand "/usr/games/polyglot -noini -log true -lf $out/polyglot.log -ec \"%fcp\" -ed \"%fd\"")
elif [ "$opponent" = stockfish ] || [ "$opponent" = gnuchess-uci ]; then
  # the adapter serves both engines; xboard turns %fcp into the second's command
  # (its log shows the setoption lines the options became)
  protocol=(-adapterCommand "/usr/games/polyglot -noini -log true -lf $out/polyglot.log -ec \"%fcp\" -ed \"%fd\"")
fi

# the second program gets a directory of its own (logs, book) also against itself
opponent_dir=$out/$opponent
[ "$opponent" = quelmark ] && opponent_dir=$out/opponent
smp=()
[ -n "${SMP_CORES:-}" ] && smp+=(-smpCores "$SMP_CORES")
[ -n "${HASH_MB:-}" ] && smp+=(-defaultHashSize "$HASH_MB")
ponder=(-ponder)
[ "${PONDER:-1}" = 0 ] && ponder=(-xponder)
variant=()
[ -n "${VARIANT:-}" ] && variant=(-variant "$VARIANT")

rm -rf "$out" && mkdir -p "$out/quelmark" "$opponent_dir"
[ "$opponent" = quelmark ] && cp "$book" "$opponent_dir/"
cp "$book" "$out/quelmark/"
cd "$out"
# A hang guard only: no game at these controls needs more than a few minutes.
timeout $((games * 900)) xvfb-run -a /usr/games/xboard -noGUI -mg "$games" -sgf games.pgn \
  -fcp "$engine" -fd "$out/quelmark" "${protocol[@]}" "${first_options[@]}" -scp "$opponent_cmd" -sd "$opponent_dir" "${opponent_protocol[@]}" \
  "${clock[@]}" "${smp[@]}" "${ponder[@]}" "${variant[@]}" -pgnExtendedInfo true -showThinking true \
  -debug -nameOfDebugFile xboard.debug -saveSettingsOnExit false -popupExitMessage false \
  -popupMoveErrors false -autoCallFlag true -matchPause 1000 -soundMove "" \
  > xboard.out 2>&1 || echo "xboard ended with status $?"

python3 "$summary" games.pgn "$moves" "$base" "$inc" xboard.debug

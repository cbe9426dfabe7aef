#!/bin/sh
# GNU Chess 6.2.7 for xboard (scripts/gui_match.sh gnuchess). Started plainly it
# keeps only the first line of the first input it reads, and its output waits
# in a buffer; with --xboard it answers nothing in time. So it gets "xboard"
# on its own first (the mode in which it reads every line), then xboard's own
# lines, and writes a line as soon as it is complete.
{ echo xboard; sleep 1; exec cat; } | exec stdbuf -oL /usr/games/gnuchess "$@"

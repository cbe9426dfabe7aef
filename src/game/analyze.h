// xboard analyze mode: the engine searches the GUI's position without a clock
// and never moves; moves, "new", "setboard" and take-backs restart it.
#pragma once

#include "board/board.h"

// Set by "analyze", cleared by "exit".
extern int analyze_mode;

// The command loop should start (or restart) the analysis: analyze mode is on
// and the analysis of this position has not ended by itself (depth limit, mate).
bool analysis_wanted();
// The position changed: analyse it anew.
void restart_analysis();

// Runs the analysis of b until it ends by itself or input stops it. A
// position without a legal move, or whose side not to move is in check, is not
// searched.
void run_analysis(board* b);

// The answer to ".": "stat01: time nodes ply mvleft mvtot mvname" of the
// running analysis, or of the last one when none runs.
void print_analysis_stat();

// Handles a move line in analyze mode ("usermove" stripped): a legal move is
// made on b (the engine never answers it) and the analysis restarts; else the
// usual error. Answers whether the move was made.
bool analysis_move(char* line, board* b);

// A line that arrives during the analysis: true when it was answered at
// once; false when the search must stop and leave it for the command loop.
// The clock settings (time, otim, st) and "bk" are the protocol's: poll_input
// hands them to it before asking here.
bool analysis_line(char* line);

// The position of the running (or last) analysis.
board analysed_position();

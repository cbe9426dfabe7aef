// Input seen by a running search: answered, deferred, or stopping the search.
#pragma once

#include "board/board.h"

// Called by the search every 1000 nodes while pondering is enabled (and always
// in an analysis), with the
// board of the node it is at. May change search_state and search_aborted.
void poll_input(board* b);

// Set by poll_input when the opponent plays the predicted move: the ponder
// search has become the engine's own. The ponder turn clears it.
extern int prediction_hit;

// A line that takes the engine's move away: the interface ended the game,
// set up another position or takes moves back, or the run ends.
bool cancels_engine_move(const char* line);
// Such a line waits, or "quit" or the end of input: a move the engine found
// now would be one the interface did not ask for.
bool engine_move_unwanted();

// Hands the search its input poll (poll_input) and its report of a completed
// depth (uci_depth_done in UCI mode); the search calls nothing above itself.
void register_search_hooks();

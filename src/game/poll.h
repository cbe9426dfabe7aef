// Input seen by a running search: answered, deferred, or stopping the search.
#pragma once

#include "board/board.h"

// Called by the search every 1000 nodes while pondering is enabled (and always
// in an analysis), with the
// board of the node it is at. May change search_state and search_aborted.
void poll_input(board* b);

// Hands the search its input poll (poll_input) and its report of a completed
// depth (uci_depth_done in UCI mode); the search calls nothing above itself.
void register_search_hooks();

// Input seen by a running search: answered, deferred, or stopping the search.
#pragma once

#include "board/board.h"

// Called by the search every 1000 nodes while pondering is enabled, with the
// board of the node it is at. May change search_state and search_aborted.
void poll_input(board* b);

// Static evaluation of a position.
#pragma once

#include <atomic>

#include "board/board.h"

// Each colour's material and pawn_material when the root move list of the
// current search was built; 0 before the first search. Atomic: a helper
// still unwinding from the last search may read them while the main thread
// builds the next root list.
extern std::atomic<int> root_material[2];
extern std::atomic<int> root_pawn_material[2];

// Score for the side to move; never 0. alpha and beta only steer the two
// lazy exits (pass -1000000, 1000000 to switch them off). Writes only the
// board's evaluation scratch.
int evaluate(board* b, int alpha, int beta);

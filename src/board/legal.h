// Legality of one move.
#pragma once

#include "board/board.h"
#include "board/move.h"

// 1 when m (from, to, piece, move_type; any promotion piece) is a pseudo-legal
// move of the side to move that does not leave its king attacked. Fills the
// undo fields of m from the board; the board is unchanged afterwards.
int is_legal_move(move* m, board* b);

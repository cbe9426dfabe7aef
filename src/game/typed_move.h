// Moves as people type them at the console, read without a word printed:
// coordinates (e2e4, e2-e4, e2xe4, E2E4, e7e8=Q, e7e8q, b7b8 for a queen),
// castling (O-O, 0-0, O-O-O, 0-0-0) and SAN (Nf3, exd5, b8 for a queen, and a
// lower-case piece letter where no pawn move starts so: nf3, qxd5, never b).
// xboard and UCI read their moves as the protocols write them
// (board/notation.h).
#pragma once

#include "board/board.h"
#include "board/move.h"

constexpr int TYPED_NO_MOVE = 0;  // the text is no move
constexpr int TYPED_ILLEGAL = 1;  // a move, but not one the side to move may play
constexpr int TYPED_LEGAL = 2;    // *m holds it

// Reads text as a move of the side to move in b; the board is unchanged
// afterwards.
int read_typed_move(const char* text, board* b, move* m);

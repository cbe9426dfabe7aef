// Legal moves with checks and pins worked out first, so that none needs to be
// made to be tested, and leaf counts that count the last ply without making
// its moves (the fast perft of UCI's "go perft").
#pragma once

#include <cstdint>

#include "board/board.h"
#include "board/move.h"

// More than any position has (218).
constexpr int LEGAL_MOVES_MAX = 256;

// The legal moves of the side to move, every promotion piece included, into
// out (LEGAL_MOVES_MAX entries); answers how many. The side not to move must
// not be in check.
int generate_legal_moves(const board* b, move* out);

// How many generate_legal_moves would give.
int count_legal_moves(const board* b);

// Positions depth plies below b (depth 0: 1), by the rules alone: no
// repetition or fifty-move cut-off. The board is as before afterwards.
uint64_t leaf_count(board* b, int depth);

// The legal moves of b into moves (LEGAL_MOVES_MAX entries) and the
// positions depth - 1 plies below each into leaves (depth >= 1); answers how
// many moves. What "go perft" prints.
int leaf_count_by_move(board* b, int depth, move* moves, uint64_t* leaves);

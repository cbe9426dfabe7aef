// The alpha-beta node search below the root, and the null move.
#pragma once

#include "board/board.h"
#include "board/move.h"

// Moves kept per node for the cut-off bookkeeping.
constexpr int SEARCHED_MOVES_KEPT = 256;

int alpha_beta(board* b, int alpha, int beta, int depth, int null_move_ok,
               int ply, int extend, int white_checks, int black_checks,
               int pv_node, move* best_move);

// The poll every 1000 nodes (alpha-beta and quiescence): the clock, then input.
// True when the search is to stop; from then on every node polls and unwinds.
bool poll_search(board* b);

void make_null_move(board* b);
void unmake_null_move(board* b, int saved_passant);

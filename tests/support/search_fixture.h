// Set-up for tests that drive the node searches directly at a fixed depth.
#pragma once

#include "board/board.h"
#include "board/move.h"

// Builds the tables, hash tables, game record and killer table once.
void search_test_init();

// A fresh position with every per-search table and counter cleared, the
// clock disarmed and input polling off. Fails the test on a bad FEN.
board search_position(const char* fen);

// alpha_beta over the full window at a PV node of ply 1.
int search_score(board* b, int depth, move* best);

// Smallest n <= max_moves such that the side to move forces mate in n, by
// plain legal-move minimax (no pruning, no tables); 0 when there is none.
int brute_force_mate(board* b, int max_moves);

// After the move m (legal, side to move's), does every reply still allow
// mate in n - 1 more moves (or is it mate already)?
bool move_forces_mate(board* b, move m, int n);

// Coordinate text of a move ("e2e4"), for readable expectations.
const char* square_pair(const move& m);

// Helpers for the evaluation tests: boards from FEN with a pawn hash table,
// colour-mirrored FEN, and the term functions run in evaluation order.
#pragma once

#include <string>

#include "board/board.h"
#include "eval/pawns.h"

// Tables, fixed Zobrist keys and an all-never-written pawn hash table.
void eval_test_init();

// A board from FEN (no legality checks), after eval_test_init.
board eval_board(const char* fen);

// The same position with colours swapped: ranks mirrored, piece colours,
// side to move, castling rights and the en-passant square swapped.
std::string mirror_fen(const std::string& fen);

// The pawn record of a position computed afresh (the table entry is
// forgotten first), and its two scores.
pawn_info fresh_pawn_info(const board& b);

// Totals added by one piece term, run as evaluate would reach it: flags,
// pawn record and endgame kind from a full evaluation, tropism reset to 0.
struct term_result {
  int white;
  int black;
  board after;  // the scratch area as the term left it
};
using term_fn = void (*)(board*, int*, int*);
term_result run_term(const board& b, term_fn fn);

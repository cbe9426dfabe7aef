// Perft: leaf counts through the search's move picker and hash tables, with
// a whole-board check after every unmake.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "search/root.h"

// Counts the legal leaf positions depth plies below b (depth >= 1), prints
// "Perft to depth %d: %d nodes.\n" and returns the count. Leaves cut off by
// the repetition check or the fifty-move countdown are not counted.
int perft(board* b, int depth);

// Full-width node below the perft root; scores are those of the leaves (0),
// mates, and 500000 for a position whose side to move can take the king.
int perft_search(board* b, int alpha, int beta, int depth, int ply);

// First untried entry, replaced by any later untried one of strictly higher
// score; -1 when every entry has been tried.
int pick_untried(const board* b, const root_move_entry* list, int count, const uint8_t* tried);

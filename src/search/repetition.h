// The keys of the positions on the way to the one searched, for repetition
// detection: each search thread's repetition_list (search/thread.h), indexed
// by half_move_number. The main thread's is the game's, written by the game
// record and its search; a helper's is a copy up to the root.
#pragma once

#include <cstdint>

#include "board/board.h"

struct repetition_entry {
  uint64_t key;
  int8_t countdown;  // fifty_move_countdown of the position
};

// Stores b's key and countdown at its half_move_number (growing the list when needed)
// and answers 1 when the position now stands `times` times since the last irreversible
// move, else 0. The game's rule is threefold; the search scores a second occurrence
// as a draw already, so that it never steers into a repetition it could avoid.
int check_repetition(const board* b, int times = 3);

// A search thread's own list: count keys copied from another thread's list,
// with room for as many more positions (the search's plies) before it grows.
void copy_repetition_list(const repetition_entry* keys, int count, int room);
void free_repetition_list();

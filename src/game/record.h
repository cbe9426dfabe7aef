// The game record: positions and moves played, and the keys for repetition detection.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "board/move.h"
#include "search/thread.h"

struct game_history_entry {
  board position;  // the position before the move
  ::move move;     // the move played from it
};

struct repetition_entry {
  uint64_t key;
  int8_t countdown;  // fifty_move_countdown of the position
};

// Indexed by half_move_number, capacity game_history_size (shell/settings.h).
// The keys for repetition detection are the main thread's repetition_list
// (search/thread.h), as the search writes them too; both are allocated
// zero-filled by alloc_game_record.
extern game_history_entry* game_history;

void alloc_game_record();
void free_game_record();

// Stores b's key and countdown at its half_move_number (growing the list when needed)
// and answers 1 when the position now stands `times` times since the last irreversible
// move, else 0. The game's rule is threefold; the search scores a second occurrence
// as a draw already, so that it never steers into a repetition it could avoid.
int check_repetition(const board* b, int times = 3);

// A search thread's own list: count keys copied from another thread's list,
// with room for as many more positions (the search's plies) before it grows.
void copy_repetition_list(const repetition_entry* keys, int count, int room);
void free_repetition_list();

// The game record: positions and moves played, and the keys for repetition detection.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "board/move.h"

struct game_history_entry {
  board position;  // the position before the move
  ::move move;     // the move played from it
};

struct repetition_entry {
  uint64_t key;
  int8_t countdown;  // fifty_move_countdown of the position
};

// Both indexed by half_move_number; capacities in game_history_size and
// repetition_list_size (shell/settings.h). Allocated zero-filled by alloc_game_record.
extern game_history_entry* game_history;
extern repetition_entry* repetition_list;

void alloc_game_record();
void free_game_record();

// Stores b's key and countdown at its half_move_number (growing the list when needed)
// and answers 1 when the position now stands three times since the last irreversible
// move, else 0.
int check_repetition(const board* b);

// The game record: positions and moves played; the keys for repetition
// detection are the search's (search/repetition.h).
#pragma once

#include <cstdint>

#include "board/board.h"
#include "board/move.h"
#include "search/repetition.h"
#include "search/thread.h"

struct game_history_entry {
  board position;  // the position before the move
  ::move move;     // the move played from it
};

// Indexed by half_move_number, capacity game_history_size (base/settings.h).
// The keys for repetition detection are the main thread's repetition_list
// (search/thread.h), as the search writes them too; both are allocated
// zero-filled by alloc_game_record.
extern game_history_entry* game_history;

void alloc_game_record();
void free_game_record();

// The move of the game that led to b, null when the record has none (the
// search's search_previous_move).
const move* move_before(const board* b);

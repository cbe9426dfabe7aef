// The game record: positions and moves played; the keys for repetition
// detection are the search's (search/repetition.h).
#pragma once

#include <cstdint>

#include "board/board.h"
#include "board/move.h"
#include "search/repetition.h"
#include "search/thread.h"

// The fifty-move countdown of the game never goes below this: it is 8 bits,
// and a long run of reversible moves must not wrap it to a fresh count.
constexpr int FIFTY_COUNTDOWN_FLOOR = -60;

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

// A move of the game as the record keeps it (the countdown floored); a
// take-back replays the record through this too, so that both agree.
void make_game_move(board* b, move* m);

// The game on the board starts here: take-backs go no further back. For "new"
// and a position set up from FEN; it clears the game's result.
void start_game_record(const board* b);
// The half-move of the game's first position.
int game_record_start();
// The first half-move from which game_history holds, move by move, the line
// that led to b, within the present game; b->half_move_number when none.
int game_line_start(const board* b);

// The result line of the present game once a result has ended it while it
// ran ("1-0 {White mates}"), else "".
const char* game_result();
void set_game_result(const char* line);
void clear_game_result();

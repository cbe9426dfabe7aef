// The move list of the root position: one entry per move, with the score
// the root search gives it.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "board/move.h"
#include "board/tables.h"
#include "board/types.h"

struct root_move_entry {
  bitboard from_bit;
  bitboard to_bit;
  int32_t type;
  int32_t move_type;
  int32_t score;
};

// The move of a root entry: squares, piece and type (no undo fields).
inline move root_entry_move(const root_move_entry& e) {
  move m{};
  m.from_square = static_cast<int8_t>(first_bit(e.from_bit));
  m.to_square = static_cast<int8_t>(first_bit(e.to_bit));
  m.moving_piece = static_cast<int8_t>(e.type);
  m.move_type = static_cast<uint8_t>(e.move_type);
  return m;
}

// Resets the search statistics, records the evaluation's root snapshot and
// allocates *list with one entry per pseudo-legal move (queen promotions
// only), score 0. Release it with free_root_move_list. A position whose side
// to move can take the enemy king is fatal.
void build_root_move_list(board* b, root_move_entry** list, int* count);

// Releases a list made by build_root_move_list (nullptr is fine).
void free_root_move_list(root_move_entry* list);

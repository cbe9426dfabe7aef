// The nine-byte move record with its undo fields.
#pragma once

#include <cstdint>

#include "board/types.h"

struct move {
  int8_t from_square;
  int8_t to_square;
  int8_t moving_piece;
  uint8_t move_type;
  int8_t old_to_square;  // written by make_move
  uint8_t old_castling[2];
  int8_t old_passant;
  int8_t old_fifty;
};

static_assert(sizeof(move) == 9, "the move record is nine bytes");

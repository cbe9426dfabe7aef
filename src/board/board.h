// The position record: redundant bitboards, square array, keys and material.
#pragma once

#include <cstdint>

#include "board/types.h"

struct board {
  bitboard piece[2][6];
  bitboard all_pieces[2];
  bitboard rot90[2];
  bitboard rot_a1h8[2];
  bitboard rot_a8h1[2];
  uint8_t castling[2];
  int8_t passant;  // 0 = no target
  int8_t capture_bonus[2];
  int8_t fifty_move_countdown;
  int32_t half_move_number;
  int8_t side_to_move;
  uint64_t hash_key;
  uint64_t pawn_hash_key;
  int32_t material[2];
  int32_t pawn_material[2];
  int32_t piece_count[2];
  int8_t boardarr[64];
  // Square of the rook each right castles with, [colour][QUEEN_SIDE or
  // KING_SIDE]; the corners unless set-up found a Chess960 right. Last, with
  // the flag, so that the fields every move touches keep their places.
  int8_t castle_rook[2][2];
  // 1 when some right's king or rook stands off e1/a1/h1 (e8/a8/h8): the
  // castling moves are then the king taking its own rook (b1a1), since the
  // king's target may be a square it could step to, or its own.
  uint8_t castle_960;
  // Evaluation scratch; set-up, make and unmake never touch it. On a
  // 16-byte boundary: perft compares the fields before it a pair of words
  // at a time.
  alignas(16) int8_t king_attack_on[2];
  int32_t king_tropism[2];
  int32_t king_shelter[2];
};

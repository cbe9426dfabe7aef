// Endgame classification, special endgames and endgame king placement.
#pragma once

#include "board/board.h"
#include "board/tables.h"
#include "board/types.h"

// Values of endgame_kind (eval_thread).
enum endgame_kind_value : int {
  ENDGAME_NONE = 0,
  ENDGAME_LONE_ROOK = 1,
  ENDGAME_LONE_QUEEN = 2,
  ENDGAME_GENERAL = 3,
  ENDGAME_PAWNS = 4,
  ENDGAME_KRPKR = 5,
  ENDGAME_KBNK = 6
};

// Penalty for the lone king's square against king, bishop and knight, by the
// colour of the bishop's squares (a8 = 0 .. h1 = 63).
extern const int kbnk_dark_bishop_table[64];
extern const int kbnk_light_bishop_table[64];

// Endgame king tables for white (a8 = 0 .. h1 = 63); black reads square ^ 56.
extern const int endgame_king_both_wings[64];  // pawns on a-d and on e-h
extern const int endgame_king_kingside[64];    // pawns only on e-h
extern const int endgame_king_queenside[64];   // pawns only on a-d

// Classifies the material into endgame_kind (set by every call, read by the
// later evaluation steps) and applies that kind's terms to
// the two totals (some kinds replace them). Reads the current pawn_info.
void evaluate_endgame(const board* b, int* white_total, int* black_total);

// The endgame king table for the pawns of b, or nullptr when there are none.
inline const int* endgame_king_table(const board* b) {
  constexpr bitboard queenside_files = 0x0f0f0f0f0f0f0f0full;
  const bitboard pawns = b->piece[WHITE][PAWN] | b->piece[BLACK][PAWN];
  const bool queenside = (pawns & queenside_files) != 0;
  const bool kingside = (pawns & ~queenside_files) != 0;
  if (queenside && kingside) return endgame_king_both_wings;
  if (kingside) return endgame_king_kingside;
  if (queenside) return endgame_king_queenside;
  return nullptr;
}

// Step 8 of evaluate when endgame_kind is not ENDGAME_NONE: each king gains
// its square's value in the table chosen by the pawns.
inline void add_endgame_king_placement(const board* b, int* white_total,
                                       int* black_total) {
  const int* table = endgame_king_table(b);
  if (table == nullptr) return;
  *white_total += table[lowest_bit(b->piece[WHITE][KING])];
  *black_total += table[lowest_bit(b->piece[BLACK][KING]) ^ 56];
}

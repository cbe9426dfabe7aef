#include "board/attacks.h"

bitboard xray_attackers(const board* b, square s, bitboard removed, int d) {
  const bitboard line = ray[s][d + 9];
  const bool diagonal = d == 7 || d == -7 || d == 9 || d == -9;
  const bitboard sliders =
      b->piece[WHITE][QUEEN] | b->piece[BLACK][QUEEN] |
      (diagonal ? b->piece[WHITE][BISHOP] | b->piece[BLACK][BISHOP]
                : b->piece[WHITE][ROOK] | b->piece[BLACK][ROOK]);
  if (!(line & sliders & ~removed)) return 0;
  // Only the nearest piece left on the ray can see s along it; rays towards
  // higher squares meet it at their lowest bit.
  const bitboard blockers = line & (b->all_pieces[WHITE] | b->all_pieces[BLACK]) & ~removed;
  const int first = d > 0 ? first_bit(blockers) : last_bit(blockers);
  return square_bit[first] & sliders;
}

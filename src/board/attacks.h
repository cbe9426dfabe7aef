// Which pieces attack a square, and the x-ray step of the static exchange.
#pragma once

#include "board/board.h"
#include "board/tables.h"
#include "board/types.h"

// Every piece of either colour attacking s; a piece on s itself is never in.
inline bitboard attackers_of(const board* b, square s) {
  const bitboard queens = b->piece[WHITE][QUEEN] | b->piece[BLACK][QUEEN];
  const bitboard straight = b->piece[WHITE][ROOK] | b->piece[BLACK][ROOK] | queens;
  const bitboard diagonal = b->piece[WHITE][BISHOP] | b->piece[BLACK][BISHOP] | queens;
  return (straight & rook_attacks_bb(b, s)) | (diagonal & bishop_attacks_bb(b, s)) |
         ((b->piece[WHITE][KNIGHT] | b->piece[BLACK][KNIGHT]) & knight_attacks[s]) |
         ((b->piece[WHITE][KING] | b->piece[BLACK][KING]) & king_attacks[s]) |
         (b->piece[BLACK][PAWN] & pawn_attacks[WHITE][s]) |
         (b->piece[WHITE][PAWN] & pawn_attacks[BLACK][s]);
}

// The union of pawn_attacks[c] over the pawns: one diagonal step towards the
// promotion rank each way, with the steps that would wrap around the board
// edge dropped.
inline bitboard pawns_attack(bitboard pawns, int c) {
  constexpr bitboard not_a_file = ~0x0101010101010101ull;
  constexpr bitboard not_h_file = ~0x8080808080808080ull;
  return c == WHITE ? ((pawns >> 9) & not_h_file) | ((pawns >> 7) & not_a_file)
                    : ((pawns << 7) & not_h_file) | ((pawns << 9) & not_a_file);
}

// Every square a piece of colour c attacks: the squares s whose
// attackers_of(b, s) holds a piece of c.  One pass over c's pieces, for
// callers that would otherwise ask square by square.
inline bitboard squares_attacked_by(const board* b, int c) {
  const bitboard* own = b->piece[c];
  bitboard a = pawns_attack(own[PAWN], c);
  for (bitboard p = own[KNIGHT]; p; p &= p - 1) a |= knight_attacks[first_bit(p)];
  for (bitboard p = own[BISHOP] | own[QUEEN]; p; p &= p - 1) a |= bishop_attacks_bb(b, first_bit(p));
  for (bitboard p = own[ROOK] | own[QUEEN]; p; p &= p - 1) a |= rook_attacks_bb(b, first_bit(p));
  for (bitboard p = own[KING]; p; p &= p - 1) a |= king_attacks[first_bit(p)];
  return a;
}

// Colour k's king is attacked by the other colour: attackers_of(king square)
// masked with the other colour, asked of that colour's pieces alone.  The
// leapers go first and a slider family is looked up only when one of it
// stands on a line through the king.
inline bool in_check(const board* b, int k) {
  const bitboard* them = b->piece[1 - k];
  const square s = first_bit(b->piece[k][KING]);
  if ((them[KNIGHT] & knight_attacks[s]) | (them[PAWN] & pawn_attacks[k][s]) | (them[KING] & king_attacks[s]))
    return true;
  const bitboard straight = (them[ROOK] | them[QUEEN]) & rook_lines[s];
  if (straight && (straight & rook_attacks_bb(b, s))) return true;
  const bitboard diagonal = (them[BISHOP] | them[QUEEN]) & bishop_lines[s];
  return diagonal && (diagonal & bishop_attacks_bb(b, s));
}

// Whether colour `by` attacks s with the pieces standing in occupancy occ,
// which may leave out a piece that is about to move (a king stepping along a
// line, a castling rook).  Leapers first; a slider family only when one of
// it stands on a line through s.
inline bool attacked_with(const board* b, square s, int by, const occupancy& occ) {
  const bitboard* p = b->piece[by];
  if ((p[KNIGHT] & knight_attacks[s]) | (p[PAWN] & pawn_attacks[1 - by][s]) | (p[KING] & king_attacks[s]))
    return true;
  const bitboard straight = (p[ROOK] | p[QUEEN]) & rook_lines[s];
  if (straight && (straight & rook_attacks_bb(s, occ))) return true;
  const bitboard diagonal = (p[BISHOP] | p[QUEEN]) & bishop_lines[s];
  return diagonal && (diagonal & bishop_attacks_bb(s, occ));
}

// The slider of either colour (bishop/queen for d = +-7, +-9; rook/queen for
// d = +-1, +-8) on ray[s][d + 9] that attacks s once the squares of removed
// are taken out of the occupancy; empty when there is none.  Inline: the
// exchange sequence calls it once per capture.
inline bitboard xray_attackers(const board* b, square s, bitboard removed, int d) {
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

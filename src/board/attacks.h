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

// Colour k's king is attacked by the other colour: attackers_of(king square)
// masked with the other colour, asked of that colour's pieces alone.
inline bool in_check(const board* b, int k) {
  const int o = 1 - k;
  const square s = first_bit(b->piece[k][KING]);
  const bitboard queens = b->piece[o][QUEEN];
  return ((b->piece[o][KNIGHT] & knight_attacks[s]) | (b->piece[o][PAWN] & pawn_attacks[k][s]) |
          (b->piece[o][KING] & king_attacks[s]) |
          ((b->piece[o][ROOK] | queens) & rook_attacks_bb(b, s)) |
          ((b->piece[o][BISHOP] | queens) & bishop_attacks_bb(b, s))) != 0;
}

// The slider of either colour (bishop/queen for d = +-7, +-9; rook/queen for
// d = +-1, +-8) on ray[s][d + 9] that attacks s once the squares of removed
// are taken out of the occupancy; empty when there is none.
bitboard xray_attackers(const board* b, square s, bitboard removed, int d);

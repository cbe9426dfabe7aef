// Static exchange evaluation of a capture on one square.
#pragma once

#include "board/board.h"
#include "board/tables.h"
#include "board/types.h"

// The capture sequence proper, for a square the side to move attacks with a
// piece outside excluded; static_exchange below is the entry point.
int exchange_sequence(const board* b, square s, int victim_value, square* first_square,
                      int* first_type, bitboard excluded);

// The exchange value, for the side to move, of capturing on s a piece worth
// victim_value.  first_square / first_type get the least valuable attacker
// of the side to move outside excluded (which makes the first capture; the
// excluded pieces still recapture later); -1 / EMPTY when none is reported.
// Returns -1000000 when the side to move has no such attacker and 500000
// for a king victim (10000).
inline int static_exchange(const board* b, square s, int victim_value, square* first_square,
                           int* first_type, bitboard excluded) {
  // Most squares asked about have no attacker of the side to move: answer
  // those here, testing the cheap leapers first and a slider family only
  // when one of it stands on a line through s.
  const int side = b->side_to_move;
  const bitboard* own = b->piece[side];
  const bitboard allowed = ~excluded;
  if (!(((own[PAWN] & pawn_attacks[1 - side][s]) | (own[KNIGHT] & knight_attacks[s]) |
         (own[KING] & king_attacks[s])) &
        allowed)) {
    const bitboard straight = (own[ROOK] | own[QUEEN]) & rook_lines[s] & allowed;
    const bitboard diagonal = (own[BISHOP] | own[QUEEN]) & bishop_lines[s] & allowed;
    if (!(straight && (straight & rook_attacks_bb(b, s))) &&
        !(diagonal && (diagonal & bishop_attacks_bb(b, s)))) {
      *first_square = -1;
      *first_type = EMPTY;
      return -1000000;
    }
  }
  return exchange_sequence(b, s, victim_value, first_square, first_type, excluded);
}

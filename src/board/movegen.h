// Pseudo-legal move generation: one entry per piece with its target set.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "board/move.h"
#include "board/tables.h"
#include "board/types.h"

// One piece of the side to move that has at least one target.
struct move_list_entry {
  bitboard from_bit;  // the piece's square as a one-bit bitboard
  bitboard targets;
  int32_t type;
};

// Room for every piece of one side: set-up accepts up to ten of each of
// queen, rook, bishop and knight besides eight pawns and the king.
constexpr int MOVE_LIST_SIZE = 49;

// Fills list (MOVE_LIST_SIZE entries) and count with the pseudo-legal moves
// of the side to move. Returns 0, or -1 as soon as a target set holds the
// enemy king; the list then holds the entries made so far.
int generate_moves(const board* b, move_list_entry* list, int* count);

// move_type of the from/to/piece triple of m for the side to move; only the
// queen promotion is produced. Inline: every expanded target goes through it.
inline uint8_t classify_move(const board* b, const move* m) {
  const int side = b->side_to_move;
  const square from = m->from_square;
  const square to = m->to_square;
  const bitboard to_bit = square_bit[to];
  const bool capture = (b->all_pieces[1 - side] & to_bit) != 0;
  switch (m->moving_piece) {
    case PAWN: {
      uint8_t type = capture                                ? CAPTURE
                     : (pawn_attacks[side][from] & to_bit) ? uint8_t(EN_PASSANT | CAPTURE)
                                                           : QUIET;
      if (promotion_rank[side] & to_bit) type |= PROMOTE_QUEEN;
      return type;
    }
    case KING:
      if (capture) return CAPTURE;
      // A Chess960 castling: the king takes its own rook.
      if (b->all_pieces[side] & to_bit) return CASTLE;
      if (side == WHITE && from == 60 && (to == 58 || to == 62)) return CASTLE;
      if (side == BLACK && from == 4 && (to == 2 || to == 6)) return CASTLE;
      return QUIET;
    default:
      return capture ? CAPTURE : QUIET;
  }
}

// The castling targets of the side to move's king (its target on a standard
// board, the rook's square on a Chess960 one). Every square is tested, so
// they are legal as they stand.
bitboard castling_targets(const board* b);

// Targets of the side to move's king on s, castling included.
bitboard king_destinations(const board* b, square s);

// Whether the board's passant square may be taken by the side to move: it
// must be empty with the enemy pawn that passed over it beside it.
bool passant_capture_usable(const board* b);

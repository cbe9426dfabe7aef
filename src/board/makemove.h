// Make and unmake a move, add or remove one piece: every field of the board
// record but the evaluation scratch is kept up to date incrementally.
#pragma once

#include "board/board.h"
#include "board/move.h"
#include "board/tables.h"
#include "board/types.h"

// Adds a piece of colour k and type t on the empty square s.
inline void put_piece(board* b, int k, int t, square s) {
  const layout_bits& l = square_layout[s];
  b->piece[k][t] |= l.normal;
  b->all_pieces[k] |= l.normal;
  b->rot90[k] |= l.r90;
  b->rot_a1h8[k] |= l.a1h8;
  b->rot_a8h1[k] |= l.a8h1;
  b->hash_key ^= zobrist_piece[t][k][s];
  if (t == PAWN) {
    b->pawn_hash_key ^= zobrist_piece[PAWN][k][s];
    b->pawn_material[k] += 100;
  } else {
    b->material[k] += piece_value[t];
    b->piece_count[k] += t != KING;  // kings are in material, not in the count
  }
  b->boardarr[s] = static_cast<int8_t>(t);
}

// Removes the piece of colour k and type t from square s.
inline void take_piece(board* b, int k, int t, square s) {
  const layout_bits& l = square_layout[s];
  b->piece[k][t] &= ~l.normal;
  b->all_pieces[k] &= ~l.normal;
  b->rot90[k] &= ~l.r90;
  b->rot_a1h8[k] &= ~l.a1h8;
  b->rot_a8h1[k] &= ~l.a8h1;
  b->hash_key ^= zobrist_piece[t][k][s];
  if (t == PAWN) {
    b->pawn_hash_key ^= zobrist_piece[PAWN][k][s];
    b->pawn_material[k] -= 100;
  } else {
    b->material[k] -= piece_value[t];
    b->piece_count[k] -= t != KING;
  }
  b->boardarr[s] = EMPTY;
}

// Moves a piece from one square to another empty one: the same as
// take_piece then put_piece, with the counts left as they are.
inline void shift_piece(board* b, int k, int t, square from, square to) {
  const layout_bits& f = square_layout[from];
  const layout_bits& g = square_layout[to];
  const bitboard both = f.normal | g.normal;
  b->piece[k][t] ^= both;
  b->all_pieces[k] ^= both;
  b->rot90[k] ^= f.r90 | g.r90;
  b->rot_a1h8[k] ^= f.a1h8 | g.a1h8;
  b->rot_a8h1[k] ^= f.a8h1 | g.a8h1;
  const uint64_t keys = zobrist_piece[t][k][from] ^ zobrist_piece[t][k][to];
  b->hash_key ^= keys;
  if (t == PAWN) b->pawn_hash_key ^= keys;
  b->boardarr[from] = EMPTY;
  b->boardarr[to] = static_cast<int8_t>(t);
}

// Fatal path of unmake_move: a capture whose old_to_square is no piece.
[[noreturn]] void unmake_move_fault(board* b, move* m);

namespace makemove_detail {

// Castling states 1..3: some right left and not yet castled.
inline bool has_rights(int c) { return c != 0 && c != CASTLED; }

// Square of the pawn taken en passant: the mover's rank, the target's file.
inline square passant_victim(square from, square to) {
  return static_cast<square>((from & ~7) | file_of_square(to));
}

// Keys of colour k's rights among `rights` (CASTLE_QUEENSIDE, CASTLE_KINGSIDE)
// with the board's castling rooks.
inline uint64_t rights_keys(const board* b, int k, int rights) {
  uint64_t keys = 0;
  if (rights & CASTLE_QUEENSIDE)
    keys ^= castle_right_key(k, QUEEN_SIDE, file_of_square(b->castle_rook[k][QUEEN_SIDE]));
  if (rights & CASTLE_KINGSIDE)
    keys ^= castle_right_key(k, KING_SIDE, file_of_square(b->castle_rook[k][KING_SIDE]));
  return keys;
}

// The right among `rights` whose rook stands on s, or 0.
inline int rook_right(const board* b, int k, int rights, square s) {
  if (s == b->castle_rook[k][QUEEN_SIDE]) return rights & CASTLE_QUEENSIDE;
  if (s == b->castle_rook[k][KING_SIDE]) return rights & CASTLE_KINGSIDE;
  return 0;
}

}  // namespace makemove_detail

// Where a castling move puts king and rook. On a standard board the move is
// the king's two-square step (e1g1); on a Chess960 board the king takes its
// own rook (to = the rook's square) and both go to the g/f or c/d files.
struct castle_squares {
  square king_to;
  square rook_from;
  square rook_to;
};
inline castle_squares castling_squares(const board* b, square from, square to) {
  if (!b->castle_960) {
    const bool short_side = to == 62 || to == 6;
    return {to, short_side ? to + 1 : to - 2, short_side ? to - 1 : to + 1};
  }
  const square rank = from & ~7;
  const bool king_side = to > from;
  return {rank + (king_side ? 6 : 2), to, rank + (king_side ? 5 : 3)};
}

// The rest of make_move and unmake_move for a Chess960 castling, once the
// rights are done: king and rook may land on each other's squares, or stay.
void make_castle_960(board* b, move* mv);
void unmake_castle_960(board* b, move* mv);

// Colour k loses the rights `lost`, or gets the rights `back` again, their
// keys with them. Out of line: few moves change rights.
void drop_rights(board* b, int k, int lost);
void restore_rights(board* b, int k, int back);

// The undo fields a caller copies from the board before make_move.
inline void fill_undo(const board* b, move* mv) {
  mv->old_castling[WHITE] = b->castling[WHITE];
  mv->old_castling[BLACK] = b->castling[BLACK];
  mv->old_passant = b->passant;
  mv->old_fifty = b->fifty_move_countdown;
}

// hash_key after m, as make_move would leave it, for fetching the child's
// table entries before the move is made.
inline uint64_t hash_key_after(const board* b, const move* m) {
  using makemove_detail::has_rights;
  using makemove_detail::rights_keys;
  using makemove_detail::rook_right;
  const int k = b->side_to_move;
  const int o = 1 - k;
  const square from = m->from_square;
  const square to = m->to_square;
  square landing_square = to;
  const int mover = m->moving_piece;
  const unsigned type = m->move_type;
  uint64_t key = b->hash_key ^ zobrist_side;
  if (mover == KING) {
    if (type & CASTLE) {
      key ^= rights_keys(b, k, b->castling[k]) ^ zobrist_castle[k][4];
      const castle_squares c = castling_squares(b, from, to);
      key ^= zobrist_piece[ROOK][k][c.rook_from] ^ zobrist_piece[ROOK][k][c.rook_to];
      landing_square = c.king_to;
    } else if (has_rights(b->castling[k])) {
      key ^= rights_keys(b, k, b->castling[k]);
    }
  } else if (mover == ROOK && has_rights(b->castling[k])) {
    key ^= rights_keys(b, k, rook_right(b, k, b->castling[k], from));
  }
  if (type & CAPTURE) {
    if (type & EN_PASSANT) {
      key ^= zobrist_piece[PAWN][o][makemove_detail::passant_victim(from, to)];
    } else {
      const int victim = b->boardarr[to];
      if (victim >= PAWN && victim <= QUEEN) key ^= zobrist_piece[victim][o][to];
      if (victim == ROOK && has_rights(b->castling[o]))
        key ^= rights_keys(b, o, rook_right(b, o, b->castling[o], to));
    }
  }
  int new_passant = 0;
  if (mover == PAWN && (second_rank[k] & square_bit[from]) && (fourth_rank[k] & square_bit[to]))
    new_passant = k == WHITE ? from - 8 : from + 8;
  if (b->passant != new_passant) key ^= zobrist_passant[b->passant] ^ zobrist_passant[new_passant];
  const int landing = (type & PROMOTION_MASK) ? promotion_piece[type & PROMOTION_MASK] : mover;
  key ^= zobrist_piece[mover][k][from] ^ zobrist_piece[landing][k][landing_square];
  return key;
}

// Plays the move for the side to move; depth only feeds capture_bonus.
inline void make_move(board* b, move* mv, int depth) {
  using namespace makemove_detail;
  const int m = b->side_to_move;
  const int o = 1 - m;
  const square from = mv->from_square;
  const square to = mv->to_square;
  const int mover = mv->moving_piece;
  const unsigned type = mv->move_type;

  // 1. Side to move.
  b->side_to_move = static_cast<int8_t>(o);
  b->hash_key ^= zobrist_side;

  // 2. King moves give up both rights; castling also moves the rook.
  if (mover == KING) {
    if (type & CASTLE) {
      drop_rights(b, m, b->castling[m]);
      b->hash_key ^= zobrist_castle[m][4];
      b->castling[m] = CASTLED;
      if (b->castle_960) {
        make_castle_960(b, mv);
        return;
      }
      if (to == 62 || to == 6)
        shift_piece(b, m, ROOK, to + 1, to - 1);
      else
        shift_piece(b, m, ROOK, to - 2, to + 1);
    } else if (has_rights(b->castling[m])) {
      drop_rights(b, m, b->castling[m]);
    }
  } else if (mover == ROOK && has_rights(b->castling[m])) {
    // 3. A rook leaving its castling square gives up that side's right.
    if (const int lost = rook_right(b, m, b->castling[m], from)) drop_rights(b, m, lost);
  }

  // 4. Capture.
  if (!(type & CAPTURE)) {
    mv->old_to_square = EMPTY;
  } else {
    // 4.2 A rook taken on its castling square costs its owner that right.
    if (b->boardarr[to] == ROOK && has_rights(b->castling[o]))
      if (const int lost = rook_right(b, o, b->castling[o], to)) drop_rights(b, o, lost);
    if (!(type & EN_PASSANT)) {
      mv->old_to_square = b->boardarr[to];
      take_piece(b, o, b->boardarr[to], to);
    } else {
      take_piece(b, o, PAWN, passant_victim(from, to));
      mv->old_to_square = EMPTY;
    }
  }

  // 5. Move number.
  b->half_move_number += 1;

  // 6. Counters and the new en-passant square.
  int new_passant = 0;
  if (mover == PAWN) {
    b->fifty_move_countdown = 100;
    if (type & (CAPTURE | PROMOTION_MASK))
      b->capture_bonus[m] = static_cast<int8_t>(b->capture_bonus[m] + depth);
    if ((second_rank[m] & square_bit[from]) && (fourth_rank[m] & square_bit[to]))
      new_passant = m == WHITE ? from - 8 : from + 8;
  } else if (type & CAPTURE) {
    b->capture_bonus[m] = static_cast<int8_t>(b->capture_bonus[m] + depth);
    b->fifty_move_countdown = 100;
  } else {
    b->fifty_move_countdown = static_cast<int8_t>(b->fifty_move_countdown - 1);
  }

  // 7. En-passant key.
  if (b->passant != new_passant) {
    b->hash_key ^= zobrist_passant[b->passant] ^ zobrist_passant[new_passant];
    b->passant = static_cast<int8_t>(new_passant);
  }

  // 8, 9. The piece itself; a promotion puts the new piece instead.
  if (type & PROMOTION_MASK) {
    take_piece(b, m, mover, from);
    put_piece(b, m, promotion_piece[type & PROMOTION_MASK], to);
  } else {
    shift_piece(b, m, mover, from, to);
  }
}

// Takes back the move last made with this record and the same depth.
inline void unmake_move(board* b, move* mv, int depth) {
  using namespace makemove_detail;
  const int o = b->side_to_move;
  const int m = 1 - o;
  const square from = mv->from_square;
  const square to = mv->to_square;
  const int mover = mv->moving_piece;
  const unsigned type = mv->move_type;

  // 1. Side to move.
  b->side_to_move = static_cast<int8_t>(m);
  b->hash_key ^= zobrist_side;

  // 2. King moves: rights back, rook back after castling.
  if (mover == KING) {
    if (type & CASTLE) {
      b->castling[m] = 0;
      b->hash_key ^= zobrist_castle[m][4];
      restore_rights(b, m, mv->old_castling[m]);
      if (b->castle_960) {
        unmake_castle_960(b, mv);
        return;
      }
      if (to == 62 || to == 6)
        shift_piece(b, m, ROOK, to - 1, to + 1);
      else
        shift_piece(b, m, ROOK, to + 1, to - 2);
    } else if (has_rights(mv->old_castling[m])) {
      restore_rights(b, m, mv->old_castling[m] & ~b->castling[m]);
    } else {
      b->castling[m] = mv->old_castling[m];
    }
  } else if (mover == ROOK && has_rights(mv->old_castling[m])) {
    // 3. Rook back on its castling square: its right comes back.
    if (const int back = rook_right(b, m, mv->old_castling[m], from)) restore_rights(b, m, back);
  }

  // 4. A rook taken on its castling square: the owner's right comes back.
  if ((type & CAPTURE) && mv->old_to_square == ROOK && has_rights(mv->old_castling[o]))
    if (const int back = rook_right(b, o, mv->old_castling[o], to)) restore_rights(b, o, back);

  // 5. The piece back on its square.
  if (type & PROMOTION_MASK) {
    take_piece(b, m, promotion_piece[type & PROMOTION_MASK], to);
    put_piece(b, m, mover, from);
  } else {
    shift_piece(b, m, mover, to, from);
  }

  // 6. Move number.
  b->half_move_number -= 1;

  // 7. En-passant key.
  if (b->passant != mv->old_passant) {
    b->hash_key ^= zobrist_passant[b->passant] ^ zobrist_passant[mv->old_passant];
    b->passant = mv->old_passant;
  }

  // 8. Counters.
  if (mover == PAWN) {
    b->fifty_move_countdown = mv->old_fifty;
    if (type & (CAPTURE | PROMOTION_MASK))
      b->capture_bonus[m] = static_cast<int8_t>(b->capture_bonus[m] - depth);
  } else if (type & CAPTURE) {
    b->capture_bonus[m] = static_cast<int8_t>(b->capture_bonus[m] - depth);
    b->fifty_move_countdown = mv->old_fifty;
  } else {
    b->fifty_move_countdown = static_cast<int8_t>(b->fifty_move_countdown + 1);
  }

  // 9. The captured piece.
  if (!(type & CAPTURE)) return;
  if (type & EN_PASSANT) {
    put_piece(b, o, PAWN, passant_victim(from, to));
  } else if (mv->old_to_square >= PAWN && mv->old_to_square <= QUEEN) {
    put_piece(b, o, mv->old_to_square, to);
  } else {
    unmake_move_fault(b, mv);
  }
}

#include "board/movegen.h"

#include "board/attacks.h"
#include "board/tables.h"

namespace {

// Castling squares of each colour: f, g, d, c and b.
constexpr square F_SQUARE[2] = {61, 5};
constexpr square G_SQUARE[2] = {62, 6};
constexpr square D_SQUARE[2] = {59, 3};
constexpr square C_SQUARE[2] = {58, 2};
constexpr square B_SQUARE[2] = {57, 1};

inline bool attacked_by(const board* b, square s, bitboard them) {
  return (attackers_of(b, s) & them) != 0;
}

// The squares of one rank from a to b, both included.
inline bitboard rank_span(square a, square b) {
  const square low = a < b ? a : b;
  const square high = a < b ? b : a;
  return (2ULL << high) - (1ULL << low);
}

// Chess960 castling targets (the rook squares) of the king on s. Every square
// king and rook cross or land on is empty but for the two of them, and the
// king's squares from its own to its target are unattacked with the rook
// lifted off: on the rank it may have shielded the king's target.
bitboard castle_targets_960(const board* b, square s, int side, bitboard occupied) {
  bitboard targets = 0;
  const square rank = s & ~7;
  for (int wing = QUEEN_SIDE; wing <= KING_SIDE; wing++) {
    if (!(b->castling[side] & (wing == KING_SIDE ? CASTLE_KINGSIDE : CASTLE_QUEENSIDE))) continue;
    const square rook = b->castle_rook[side][wing];
    const square king_to = rank + (wing == KING_SIDE ? 6 : 2);
    const square rook_to = rank + (wing == KING_SIDE ? 5 : 3);
    const bitboard crossed = rank_span(s, king_to) | rank_span(rook, rook_to);
    if (occupied & crossed & ~(square_bit[s] | square_bit[rook])) continue;
    occupancy occ = board_occupancy(b);
    occupancy_remove(&occ, rook);
    bool safe = true;
    for (bitboard walk = rank_span(s, king_to); walk && safe; walk &= walk - 1)
      safe = !attacked_with(b, lowest_bit(walk), 1 - side, occ);
    if (safe) targets |= square_bit[rook];
  }
  return targets;
}

// Castling targets of the king on s; the rights imply king and rook squares.
inline bitboard castle_targets(const board* b, square s, int side, bitboard occupied,
                               bitboard them) {
  if (b->castle_960) return castle_targets_960(b, s, side, occupied);
  bitboard targets = 0;
  const int rights = b->castling[side];
  if (rights & CASTLE_KINGSIDE) {
    if (!(occupied & (square_bit[F_SQUARE[side]] | square_bit[G_SQUARE[side]])) &&
        !attacked_by(b, s, them) && !attacked_by(b, F_SQUARE[side], them) &&
        !attacked_by(b, G_SQUARE[side], them))
      targets |= square_bit[G_SQUARE[side]];
  }
  if (rights & CASTLE_QUEENSIDE) {
    if (!(occupied & (square_bit[B_SQUARE[side]] | square_bit[C_SQUARE[side]] |
                      square_bit[D_SQUARE[side]])) &&
        !attacked_by(b, s, them) && !attacked_by(b, D_SQUARE[side], them) &&
        !attacked_by(b, C_SQUARE[side], them))
      targets |= square_bit[C_SQUARE[side]];
  }
  return targets;
}

// The passant square is usable only when it is empty and the enemy pawn that
// passed over it is really there; set-up accepts any square, and taking a
// pawn that is not there would corrupt the board.
inline bool passant_usable(const board* b, int side) {
  const square p = b->passant;
  if (p == 0) return false;
  const square victim = side == WHITE ? p + 8 : p - 8;
  if (victim < 0 || victim > 63) return false;
  const bitboard occupied = b->all_pieces[WHITE] | b->all_pieces[BLACK];
  return !(occupied & square_bit[p]) && (b->piece[1 - side][PAWN] & square_bit[victim]);
}

}  // namespace

bool passant_capture_usable(const board* b) { return passant_usable(b, b->side_to_move); }

int generate_moves(const board* b, move_list_entry* list, int* count) {
  const int side = b->side_to_move;
  const bitboard us = b->all_pieces[side];
  const bitboard them = b->all_pieces[1 - side];
  const bitboard occupied = us | them;
  const bitboard enemy_king = b->piece[1 - side][KING];
  const occupancy occ = board_occupancy(b);
  const bitboard passant_bit = passant_usable(b, side) ? square_bit[b->passant] : 0;
  int n = 0;

  // 1. Pawns.
  for (bitboard pawns = b->piece[side][PAWN]; pawns; pawns &= pawns - 1) {
    const square s = first_bit(pawns);
    bitboard targets = 0;
    const int push = pawn_push[side][s];
    if (push >= 0 && !(occupied & square_bit[push])) {
      targets |= square_bit[push];
      if (second_rank[side] & square_bit[s]) {
        const int two = pawn_push[side][push];
        if (two >= 0 && !(occupied & square_bit[two])) targets |= square_bit[two];
      }
    }
    targets |= pawn_attacks[side][s] & (them | passant_bit);
    if (targets & enemy_king) {
      *count = n;
      return -1;
    }
    if (targets) list[n++] = {square_bit[s], targets, PAWN};
  }

  // 2, 3. Knights, bishops, rooks and queens.
  for (int type = KNIGHT; type <= QUEEN; type++) {
    for (bitboard pieces = b->piece[side][type]; pieces; pieces &= pieces - 1) {
      const square s = first_bit(pieces);
      bitboard targets;
      switch (type) {
        case KNIGHT: targets = knight_attacks[s]; break;
        case BISHOP: targets = bishop_attacks_bb(s, occ); break;
        case ROOK: targets = rook_attacks_bb(s, occ); break;
        default: targets = queen_attacks_bb(s, occ); break;
      }
      targets &= ~us;
      if (targets & enemy_king) {
        *count = n;
        return -1;
      }
      if (targets) list[n++] = {square_bit[s], targets, type};
    }
  }

  // 4. King, castling included.
  for (bitboard kings = b->piece[side][KING]; kings; kings &= kings - 1) {
    const square s = first_bit(kings);
    bitboard targets = king_attacks[s] & ~us;
    if (b->castling[side] & (CASTLE_KINGSIDE | CASTLE_QUEENSIDE))
      targets |= castle_targets(b, s, side, occupied, them);
    if (targets & enemy_king) {
      *count = n;
      return -1;
    }
    if (targets) list[n++] = {square_bit[s], targets, KING};
  }

  *count = n;
  return 0;
}

bitboard castling_targets(const board* b) {
  const int side = b->side_to_move;
  if (!(b->castling[side] & (CASTLE_KINGSIDE | CASTLE_QUEENSIDE))) return 0;
  const bitboard them = b->all_pieces[1 - side];
  return castle_targets(b, lowest_bit(b->piece[side][KING]), side, b->all_pieces[side] | them, them);
}

bitboard king_destinations(const board* b, square s) {
  // The king's own bit never matters to the attack tests masked with the
  // enemy pieces, so the squares it crosses are tested in place.
  const int side = b->side_to_move;
  const bitboard us = b->all_pieces[side];
  const bitboard them = b->all_pieces[1 - side];
  bitboard targets = king_attacks[s] & ~us;
  if (b->castling[side] & (CASTLE_KINGSIDE | CASTLE_QUEENSIDE))
    targets |= castle_targets(b, s, side, us | them, them);
  return targets;
}

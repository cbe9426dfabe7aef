/*
 * Counts or lists legal moves through one generator, and counts the positions a number of plies
 * below a board. The generator finds checks and pins first and hands target sets to a sink, which
 * either adds up their bits or writes move records, so both uses follow the same rules. Leaf
 * counting lists the moves at the upper plies, makes and unmakes each on the shared board, and at
 * the last ply only counts.
 */
#include "board/count.h"

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/tables.h"

namespace {

// A shift by 7 or 9 can wrap round the board's edge: a white pawn on h2 (55) shifted by 7 lands on
// a2 (48), and this mask drops it.
constexpr bitboard NOT_A_FILE = ~0x0101010101010101ULL;
constexpr bitboard NOT_H_FILE = ~0x8080808080808080ULL;
constexpr uint8_t PROMOTIONS[4] = {PROMOTE_QUEEN, PROMOTE_ROOK, PROMOTE_BISHOP, PROMOTE_KNIGHT};

// Counts the moves: one per target, four per promotion square.
struct tally {
  int n = 0;
  void piece(square, bitboard targets, int) { n += bit_count(targets); }
  // Pawns taken together: each target's pawn stands at target + from_delta.
  void pawns(bitboard targets, int, bool promotion) { n += bit_count(targets) << (promotion ? 2 : 0); }
  void single(square, square, int, uint8_t) { n += 1; }
};

// Writes the move records.
struct lister {
  const board* b;
  move* out;
  int n = 0;
  void single(square from, square to, int piece, uint8_t type) {
    move& m = out[n++];
    // The caller's array may hold anything, so the fields not set below are cleared.
    m = move{};
    m.from_square = static_cast<int8_t>(from);
    m.to_square = static_cast<int8_t>(to);
    m.moving_piece = static_cast<int8_t>(piece);
    m.move_type = type;
  }
  uint8_t kind(square to) const {
    return (b->all_pieces[1 - b->side_to_move] & square_bit[to]) ? CAPTURE : QUIET;
  }
  void piece(square from, bitboard targets, int type) {
    for (; targets; targets &= targets - 1) {
      const square to = lowest_bit(targets);
      single(from, to, type, kind(to));
    }
  }
  void pawns(bitboard targets, int from_delta, bool promotion) {
    for (; targets; targets &= targets - 1) {
      const square to = lowest_bit(targets);
      if (!promotion) {
        single(to + from_delta, to, PAWN, kind(to));
        continue;
      }
      for (uint8_t p : PROMOTIONS) single(to + from_delta, to, PAWN, static_cast<uint8_t>(kind(to) | p));
    }
  }
};

// The pawn pushes and captures of `pawns` (all of one side) onto `allowed`.
template <typename Sink>
inline void pawn_moves(const board* b, bitboard pawns, bitboard allowed, Sink& sink) {
  const int side = b->side_to_move;
  const bitboard them = b->all_pieces[1 - side];
  const bitboard empty = ~(b->all_pieces[side] | them);
  bitboard one, two, west, east;
  int d_one, d_two, d_west, d_east;  // from = to + d
  if (side == WHITE) {
    one = (pawns >> 8) & empty;
    two = ((one & third_rank[WHITE]) >> 8) & empty;
    west = (pawns >> 9) & NOT_H_FILE & them;
    east = (pawns >> 7) & NOT_A_FILE & them;
    d_one = 8, d_two = 16, d_west = 9, d_east = 7;
  } else {
    one = (pawns << 8) & empty;
    two = ((one & third_rank[BLACK]) << 8) & empty;
    west = (pawns << 7) & NOT_H_FILE & them;
    east = (pawns << 9) & NOT_A_FILE & them;
    d_one = -8, d_two = -16, d_west = -7, d_east = -9;
  }
  const bitboard last = promotion_rank[side];
  // Narrowed only after two was built from it, since in check a double push can block where the
  // single step does not: with the king on h4, a rook on a4 and a pawn on e2, e4 is allowed and e3
  // is not.
  one &= allowed;
  west &= allowed;
  east &= allowed;
  sink.pawns(one & ~last, d_one, false);
  sink.pawns(two & allowed, d_two, false);
  sink.pawns(west & ~last, d_west, false);
  sink.pawns(east & ~last, d_east, false);
  if ((one | west | east) & last) {
    sink.pawns(one & last, d_one, true);
    sink.pawns(west & last, d_west, true);
    sink.pawns(east & last, d_east, true);
  }
}

template <typename Sink>
inline void legal_moves_into(const board* b, Sink& sink) {
  const int side = b->side_to_move;
  const int opp = 1 - side;
  const bitboard* own = b->piece[side];
  const bitboard* enemy = b->piece[opp];
  const bitboard us = b->all_pieces[side];
  const bitboard occupied = us | b->all_pieces[opp];
  const square k = lowest_bit(own[KING]);
  const bitboard straight = enemy[ROOK] | enemy[QUEEN];
  const bitboard diagonal = enemy[BISHOP] | enemy[QUEEN];

  // 1. Checkers, and own pieces pinned to the king: an enemy slider on one of
  // the king's lines checks with nothing between and pins a lone own piece.
  bitboard checkers = (enemy[KNIGHT] & knight_attacks[k]) | (enemy[PAWN] & pawn_attacks[side][k]);
  bitboard pinned = 0;
  for (bitboard s = (straight & rook_lines[k]) | (diagonal & bishop_lines[k]); s; s &= s - 1) {
    const square sq = lowest_bit(s);
    // One bit here means a single piece in between; an enemy one is dropped by the mask with us,
    // and two or more shield the king without a pin.
    const bitboard between = between_squares[k][sq] & occupied;
    if (!between)
      checkers |= square_bit[sq];
    else if (!(between & (between - 1)))
      pinned |= between & us;
  }
  const occupancy occ = board_occupancy(b);

  // 2. King steps onto squares no enemy attacks once the king has left its own.
  bitboard steps = king_attacks[k] & ~us;
  if (steps) {
    // A slider sees through the square the king leaves: with a rook on e8 and the king on e4, e3
    // would look sheltered if the king still stood in the way.
    occupancy without_king = occ;
    occupancy_remove(&without_king, k);
    for (bitboard t = steps; t; t &= t - 1)
      if (attacked_with(b, lowest_bit(t), opp, without_king)) steps &= ~(t & -t);
    sink.piece(k, steps, KING);
  }

  // 3. En passant, tried in full: it empties two squares of one rank.
  if (b->passant != 0 && passant_capture_usable(b)) {
    const square ep = b->passant;
    const square victim = side == WHITE ? ep + 8 : ep - 8;
    // The squares an enemy pawn on ep would attack are those from which an own pawn can take
    // there.
    for (bitboard p = own[PAWN] & pawn_attacks[opp][ep]; p; p &= p - 1) {
      const square from = lowest_bit(p);
      occupancy after = occ;
      occupancy_remove(&after, from);
      occupancy_remove(&after, victim);
      occupancy_add(&after, ep);
      // With the king on a5, an own pawn on e5, the victim on d5 and an enemy rook on h5, two
      // pieces stand between, so step 1 finds no pin, yet both leave the rank and the rook checks.
      // The victim is left out of the pawn test because it may have been the checker itself.
      const bool exposed = (enemy[KNIGHT] & knight_attacks[k]) ||
                           (enemy[PAWN] & ~square_bit[victim] & pawn_attacks[side][k]) ||
                           (straight & rook_attacks_bb(k, after)) || (diagonal & bishop_attacks_bb(k, after));
      if (!exposed) sink.single(from, ep, PAWN, EN_PASSANT | CAPTURE);
    }
  }

  // 4. In double check only the king moves; in check the others must take
  // the checker or step between; a pinned piece stays on its line.
  if (checkers & (checkers - 1)) return;
  // In check neither part holds an own piece, so ~us is not needed: nothing stands between a
  // checking slider and the king, and the checker is an enemy.
  const bitboard allowed = checkers ? between_squares[k][lowest_bit(checkers)] | checkers : ~us;

  for (bitboard p = own[KNIGHT] & ~pinned; p; p &= p - 1) {
    const square s = lowest_bit(p);
    sink.piece(s, knight_attacks[s] & allowed, KNIGHT);
  }
  for (bitboard p = own[BISHOP]; p; p &= p - 1) {
    const square s = lowest_bit(p);
    bitboard t = bishop_attacks_bb(s, occ) & allowed;
    // A pinned bishop may still slide along the line, up to and including the pinner, where its
    // attacks end; pinned along a file or rank it gets nothing.
    if (pinned & square_bit[s]) t &= line_through[k][s];
    sink.piece(s, t, BISHOP);
  }
  for (bitboard p = own[ROOK]; p; p &= p - 1) {
    const square s = lowest_bit(p);
    bitboard t = rook_attacks_bb(s, occ) & allowed;
    if (pinned & square_bit[s]) t &= line_through[k][s];
    sink.piece(s, t, ROOK);
  }
  for (bitboard p = own[QUEEN]; p; p &= p - 1) {
    const square s = lowest_bit(p);
    bitboard t = queen_attacks_bb(s, occ) & allowed;
    if (pinned & square_bit[s]) t &= line_through[k][s];
    sink.piece(s, t, QUEEN);
  }

  pawn_moves(b, own[PAWN] & ~pinned, allowed, sink);
  // Pinned pawns go one at a time because each has its own line; pinned on its file, a pawn may
  // still push but not capture.
  for (bitboard p = own[PAWN] & pinned; p; p &= p - 1) {
    const square s = lowest_bit(p);
    pawn_moves(b, square_bit[s], allowed & line_through[k][s], sink);
  }

  // 5. Castling, out of check only; its squares are tested already.
  if (!checkers)
    for (bitboard t = castling_targets(b); t; t &= t - 1) sink.single(k, lowest_bit(t), KING, CASTLE);
}

}  // namespace

int generate_legal_moves(const board* b, move* out) {
  lister l{b, out};
  legal_moves_into(b, l);
  return l.n;
}

int count_legal_moves(const board* b) {
  tally t;
  legal_moves_into(b, t);
  return t.n;
}

namespace {

// The positions depth - 1 plies below the move, made and taken back.
inline uint64_t leaves_after(board* b, move* m, int depth) {
  // Saved before the move is made, because unmake_move needs the state from before it.
  fill_undo(b, m);
  make_move(b, m, 0);
  const uint64_t leaves = leaf_count(b, depth - 1);
  unmake_move(b, m, 0);
  return leaves;
}

}  // namespace

uint64_t leaf_count(board* b, int depth) {
  // A position without moves adds 0 at depth 1 or more. From the start position, depth 3 makes 20
  // and then 400 moves and sums 400 counts to 8902.
  if (depth <= 1) return depth == 1 ? static_cast<uint64_t>(count_legal_moves(b)) : 1;
  move moves[LEGAL_MOVES_MAX];
  const int n = generate_legal_moves(b, moves);
  uint64_t leaves = 0;
  for (int i = 0; i < n; i++) leaves += leaves_after(b, &moves[i], depth);
  return leaves;
}

int leaf_count_by_move(board* b, int depth, move* moves, uint64_t* leaves) {
  const int n = generate_legal_moves(b, moves);
  for (int i = 0; i < n; i++) leaves[i] = leaves_after(b, &moves[i], depth);
  return n;
}

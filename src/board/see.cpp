#include "board/see.h"

#include "board/attacks.h"
#include "board/tables.h"

namespace {

constexpr int kNoCapture = -1000000;

}  // namespace

int exchange_sequence(const board* b, square s, int victim_value, square* first_square,
                      int* first_type, bitboard excluded) {
  *first_square = -1;
  *first_type = EMPTY;

  // 1. Attackers that may make the first capture: attackers_of, with a
  // slider family looked up only when one of it stands on a line through s.
  int side = b->side_to_move;
  const bitboard queens = b->piece[WHITE][QUEEN] | b->piece[BLACK][QUEEN];
  const bitboard straight =
      (b->piece[WHITE][ROOK] | b->piece[BLACK][ROOK] | queens) & rook_lines[s];
  const bitboard diagonal =
      (b->piece[WHITE][BISHOP] | b->piece[BLACK][BISHOP] | queens) & bishop_lines[s];
  bitboard all_attackers =
      ((b->piece[WHITE][KNIGHT] | b->piece[BLACK][KNIGHT]) & knight_attacks[s]) |
      ((b->piece[WHITE][KING] | b->piece[BLACK][KING]) & king_attacks[s]) |
      (b->piece[BLACK][PAWN] & pawn_attacks[WHITE][s]) |
      (b->piece[WHITE][PAWN] & pawn_attacks[BLACK][s]);
  if (straight) all_attackers |= straight & rook_attacks_bb(b, s);
  if (diagonal) all_attackers |= diagonal & bishop_attacks_bb(b, s);
  bitboard attackers = all_attackers & ~excluded;

  // 2. No capture, or a king to take.
  if (!(attackers & b->all_pieces[side])) return kNoCapture;
  if (victim_value == 10000) return KING_CAPTURE_SCORE;

  // 3. The capture sequence, least valuable attacker first.  A square can be
  // reached by at most 63 pieces, more than the 32 of a normal game, since
  // set-up accepts up to 49 pieces a side.
  int gain[64];
  bitboard removed = 0;
  int n = 0;
  int value_on_square = victim_value;
  for (;;) {
    const bitboard mine = attackers & b->all_pieces[side];
    if (!mine) break;
    int type = PAWN;
    bitboard candidates = mine & b->piece[side][PAWN];
    while (!candidates && type < KING) candidates = mine & b->piece[side][++type];
    if (!candidates) break;
    const square from = first_bit(candidates);
    if (n == 0) {
      *first_square = from;
      *first_type = type;
      gain[0] = victim_value;
      attackers |= all_attackers & excluded;
    } else {
      gain[n] = value_on_square - gain[n - 1];
    }
    if (type != KNIGHT) {
      removed |= square_bit[from];
      attackers |= xray_attackers(b, s, removed, -direction[from][s]);
    }
    value_on_square = piece_value[type];
    attackers &= ~square_bit[from];
    side = 1 - side;
    n++;
    if (!attackers || type == KING) break;
  }

  // 4. Each side may stop capturing when going on would lose.
  if (n == 0) return kNoCapture;
  for (int i = n - 1; i >= 1; i--)
    if (gain[i] > -gain[i - 1]) gain[i - 1] = -gain[i];
  return gain[0];
}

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

  // 1. Attackers that may make the first capture.
  int side = b->side_to_move;
  const bitboard all_attackers = attackers_of(b, s);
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
    int type = PAWN;
    bitboard candidates = 0;
    for (; type <= KING; type++) {
      candidates = attackers & b->piece[side][type];
      if (candidates) break;
    }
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

/*
 * Tests one given move by looking it up among the generated moves, then making it and seeing
 * whether the mover's king is left in check. The move is taken back before the answer.
 */
#include "board/legal.h"

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/tables.h"

int is_legal_move(move* m, board* b) {
  // 1. Only the queen promotion is generated.
  uint8_t wanted = m->move_type;
  if (wanted & PROMOTION_MASK)
    wanted = static_cast<uint8_t>((wanted & ~PROMOTION_MASK) | PROMOTE_QUEEN);

  // 2. Find it among the generated moves and try it.
  if (m->from_square < 0 || m->from_square > 63 || m->to_square < 0 || m->to_square > 63)
    return 0;
  move_list_entry list[MOVE_LIST_SIZE];
  int count = 0;
  generate_moves(b, list, &count);
  for (int i = 0; i < count; i++) {
    if (list[i].type != m->moving_piece || first_bit(list[i].from_bit) != m->from_square ||
        !(list[i].targets & square_bit[m->to_square]))
      continue;
    // The copy is tried as a queen promotion whatever piece m asks for; the king's safety is the
    // same, since either piece fills the same square.
    move work = *m;
    work.move_type = classify_move(b, &work);
    if (work.move_type != wanted) return 0;
    m->old_castling[WHITE] = work.old_castling[WHITE] = b->castling[WHITE];
    m->old_castling[BLACK] = work.old_castling[BLACK] = b->castling[BLACK];
    m->old_passant = work.old_passant = b->passant;
    m->old_fifty = work.old_fifty = b->fifty_move_countdown;
    make_move(b, &work, 0);
    // make_move has passed the turn, so 1 - side_to_move is the mover.
    const bool illegal = in_check(b, 1 - b->side_to_move);
    unmake_move(b, &work, 0);
    return illegal ? 0 : 1;
  }

  // 3. Not a generated move.
  return 0;
}

// Legality of one move.
#pragma once

#include "board/attacks.h"
#include "board/board.h"
#include "board/makemove.h"
#include "board/move.h"
#include "board/movegen.h"
#include "board/tables.h"

// 1 when m (from, to, piece, move_type; any promotion piece) is a pseudo-legal
// move of the side to move that does not leave its king attacked. Fills the
// undo fields of m from the board; the board is unchanged afterwards.
int is_legal_move(move* m, board* b);

// Calls visit(m) with each legal move of the side to move (queen promotions
// only), undo fields filled, until it answers true; answers whether one did.
// The board is unchanged afterwards.
template <class F>
bool find_legal_move(board* b, F visit) {
  move_list_entry list[MOVE_LIST_SIZE];
  int count = 0;
  generate_moves(b, list, &count);
  const int mover = b->side_to_move;
  for (int i = 0; i < count; i++)
    for (bitboard t = list[i].targets; t; t &= t - 1) {
      move m{};
      m.from_square = static_cast<int8_t>(first_bit(list[i].from_bit));
      m.to_square = static_cast<int8_t>(first_bit(t));
      m.moving_piece = static_cast<int8_t>(list[i].type);
      m.move_type = classify_move(b, &m);
      fill_undo(b, &m);
      make_move(b, &m, 0);
      const bool legal = !in_check(b, mover);
      unmake_move(b, &m, 0);
      if (legal && visit(m)) return true;
    }
  return false;
}

// Whether the side to move has a move that leaves its king unattacked.
inline bool any_legal_move(board* b) {
  return find_legal_move(b, [](const move&) { return true; });
}

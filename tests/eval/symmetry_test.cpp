// Every node of a few move trees scores the same with colours swapped,
// except where one of the known asymmetric rules is at work.
#include <gtest/gtest.h>

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/tables.h"
#include "eval/endgame.h"
#include "eval/eval_thread.h"
#include "eval/evaluate.h"
#include "eval/pawns.h"
#include "search/hash.h"
#include "support/eval_fixture.h"

namespace {

// Walks small move trees and scores every position reached twice, as it stands and with colours
// swapped. walk makes and unmakes the moves on one board, compare scores both versions through
// fresh_evaluate, and a tally shared by all the trees sorts the differences into explained and
// unexplained. The evaluation leaves its details in the global eval_state, so they must be copied
// out before the next call. The swapped board is built anew, piece by piece.
board mirrored(const board& b) {
  board m{};
  for (auto& t : m.boardarr) t = EMPTY;
  // The ^ 56 flips the rank and keeps the file: a2 is 8 and becomes 48, a7.
  for (int c = WHITE; c <= BLACK; c++)
    for (int t = PAWN; t <= KING; t++)
      for (bitboard x = b.piece[c][t]; x; x &= x - 1) put_piece(&m, opponent(c), t, first_bit(x) ^ 56);
  m.side_to_move = static_cast<int8_t>(opponent(b.side_to_move));
  m.castling[WHITE] = b.castling[BLACK];
  m.castling[BLACK] = b.castling[WHITE];
  m.capture_bonus[WHITE] = b.capture_bonus[BLACK];
  m.capture_bonus[BLACK] = b.capture_bonus[WHITE];
  return m;
}

// A fresh pawn record: cached records keep piece-dependent parts of another
// position with the same pawns, which is not a colour question.
int fresh_evaluate(board b, pawn_info* record) {
  // Marks the slot for this pawn key invalid so that evaluate has to fill it again. The board
  // comes by value, so the caller's copy stays as it was.
  eval_state.pawn_hashtable[b.pawn_hash_key & PAWN_HASH_MASK].valid = 0;
  const int score = evaluate(&b, -1000000, 1000000);
  *record = *eval_state.current_pawn_info;
  return score;
}

// Differences excused by the other exceptions in compare land in neither counter, so the two need
// not add up to all mismatches.
struct tally {
  long nodes = 0;
  long storm_asymmetry = 0;
  long unexplained = 0;
};

void compare(board* b, tally* t) {
  pawn_info p, q;
  const int score = fresh_evaluate(*b, &p);
  // Read now, because the second evaluation overwrites it.
  const int kind = eval_state.endgame_kind;
  const int swapped = fresh_evaluate(mirrored(*b), &q);
  t->nodes++;
  // Equal totals: +1 for white to move, -1 for black to move.
  if (score == swapped || ((score == 1 || score == -1) && swapped == -score)) return;
  bool shelter_differs = false;
  // Neighbouring entries belong to opposite colours, so i ^ 1 finds the counterpart: 0 pairs with
  // 1, 2 with 3.
  for (int i = 0; i < 8; i++) shelter_differs |= p.shelter[i] != q.shelter[i ^ 1];
  if (shelter_differs) {
    t->storm_asymmetry++;
  } else if (kind != ENDGAME_KRPKR && p.center_state == q.center_state &&
             bit_count(p.doubled_isolated[WHITE]) == bit_count(q.doubled_isolated[BLACK]) &&
             bit_count(p.doubled_isolated[BLACK]) == bit_count(q.doubled_isolated[WHITE])) {
    // Only the first five are printed, but all are counted for the final check.
    if (t->unexplained++ < 5) ADD_FAILURE() << "score " << score << " swapped " << swapped;
  }
}

void walk(board* b, int depth, tally* t) {
  compare(b, t);
  if (depth == 0) return;
  move_list_entry list[MOVE_LIST_SIZE];
  int count = 0;
  if (generate_moves(b, list, &count) < 0) return;
  // Kept because making a move passes the turn.
  const int mover = b->side_to_move;
  for (int i = 0; i < count; i++)
    for (bitboard to = list[i].targets; to; to &= to - 1) {
      move m{};
      m.from_square = static_cast<int8_t>(first_bit(list[i].from_bit));
      m.to_square = static_cast<int8_t>(first_bit(to));
      m.moving_piece = static_cast<int8_t>(list[i].type);
      m.move_type = classify_move(b, &m);
      make_move(b, &m, depth);
      // Moves that leave the mover's own king in check are not followed, but they are still taken
      // back below.
      if (!in_check(b, mover)) walk(b, depth - 1, t);
      unmake_move(b, &m, depth);
    }
}

TEST(EvalSymmetry, TreesAgreeWithColoursSwapped) {
  struct start {
    const char* fen;
    int depth;
  };
  const start starts[] = {
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 2},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 3},
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4},
      {"4k3/pp4pp/8/2PP4/8/8/5PPP/4K3 w - - 0 1", 4},
      {"r1b2rk1/pp3ppp/2n1pn2/q1bp4/2P5/P1N1PN2/1PQB1PPP/R3KB1R b KQ - 0 9", 2},
  };
  tally t;
  for (const auto& s : starts) {
    board b = eval_board(s.fen);
    walk(&b, s.depth, &t);
  }
  // Guards against a pass that compared hardly anything.
  EXPECT_GT(t.nodes, 50000);
  EXPECT_EQ(t.unexplained, 0) << "of " << t.nodes << " nodes";
  // The storm rule does show up in these trees.
  EXPECT_GT(t.storm_asymmetry, 0);
}

}  // namespace

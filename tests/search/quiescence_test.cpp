/*
 * Checks quiescence, the capture search at the end of the main search, against scores the tests
 * work out for themselves. A test sets up a position, gets the expected score from stand_pat or by
 * replaying evasions on a copy, then compares it with the returned score and with the node
 * counters in the shared thread_state. The counters are read straight after the call, because a
 * later search adds to them.
 */
#include <gtest/gtest.h>

#include "board/attacks.h"
#include "board/evasion.h"
#include "board/makemove.h"
#include "eval/evaluate.h"
#include "search/picker.h"
#include "search/quiescence.h"
#include "search/stats.h"
#include "support/search_fixture.h"

namespace {

// An evaluation of exactly 0 becomes 1 with White to move and -1 with Black to move, so the exact
// comparisons below expect quiescence to make the same replacement.
int stand_pat(board* b, int alpha, int beta) {
  const int e = evaluate(b, alpha, beta);
  return e != 0 ? e : (b->side_to_move == WHITE ? 1 : -1);
}

}  // namespace

// Nothing worth capturing: the static score, one node, no move made.
TEST(Quiescence, QuietPositionsStandPat) {
  const char* fens[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1",   // only a losing queen capture
      "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1",    // only an en-passant capture
      "4k3/8/8/3pP3/8/8/8/4K3 b - - 0 1",
  };
  for (const char* fen : fens) {
    board b = search_position(fen);
    const int e = stand_pat(&b, -MATE_SCORE, MATE_SCORE);
    EXPECT_EQ(quiescence(&b, -MATE_SCORE, MATE_SCORE, 3, 0), e) << fen;
    // An exact 1 on each pass needs counters that start from zero for every position; nothing else
    // in this loop body clears them.
    EXPECT_EQ(thread_state.nodes_searched, 1u) << fen;
    EXPECT_EQ(thread_state.quiescence_nodes, 1u) << fen;
  }
}

TEST(Quiescence, WinningCaptureAndPromotionAreSearched) {
  board cap = search_position("4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1");
  const int e = stand_pat(&cap, -MATE_SCORE, MATE_SCORE);
  EXPECT_GT(quiescence(&cap, -MATE_SCORE, MATE_SCORE, 1, 0), e + 200);
  EXPECT_GE(thread_state.nodes_searched, 2u);

  // The pawn has nothing to capture on a8 or c8, so the gain has to come from the plain push to
  // b8.
  board push = search_position("7k/1P6/8/8/8/8/8/4K3 w - - 0 1");
  const int p = stand_pat(&push, -MATE_SCORE, MATE_SCORE);
  EXPECT_GT(quiescence(&push, -MATE_SCORE, MATE_SCORE, 1, 0), p);
  EXPECT_GE(thread_state.nodes_searched, 2u);
}

// An undefended pawn is worth 100: with alpha at or above e + 100 + 50 the
// node gives up on its captures at once.
TEST(Quiescence, DeltaTestStopsHopelessCaptures) {
  board b = search_position("4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1");
  const int e = stand_pat(&b, -MATE_SCORE, MATE_SCORE);
  for (int margin : {140, 149, 150, 160}) {
    board c = search_position("4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1");
    const int alpha = e + margin;
    // evaluate sees the window too, so this makes sure the raised alpha leaves the static score at
    // e before the limit is measured from it.
    ASSERT_EQ(stand_pat(&c, alpha, MATE_SCORE), e);
    const int score = quiescence(&c, alpha, MATE_SCORE, 1, 0);
    // At margin 149 alpha is still below e + 150 and exd5 is tried; at 150 it equals the limit, so
    // only this node is counted and e comes back, below alpha.
    if (margin < 150) {
      EXPECT_GE(thread_state.nodes_searched, 2u) << margin;
    } else {
      EXPECT_EQ(thread_state.nodes_searched, 1u) << margin;
      EXPECT_EQ(score, e);
    }
  }
}

TEST(Quiescence, CheckmatedScoresPlyMinusMate) {
  board b = search_position("R5k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1");
  EXPECT_EQ(quiescence(&b, -MATE_SCORE, MATE_SCORE, 7, -2), 7 - MATE_SCORE);
}

// In check only the first legal evasion is searched, and it decides the node.
TEST(Quiescence, FirstLegalEvasionDecides) {
  const char* fen = "4k3/8/8/8/8/8/8/3KR3 b - - 0 1";
  board b = search_position(fen);
  // The evasions are played on a copy, so b reaches quiescence untouched. step, count and scratch
  // carry the generator's progress between calls and start at zero.
  board probe = b;
  capture_entry cands[PICKER_CAPTURES];
  int32_t step = 0, count = 0;
  bitboard scratch = 0;
  move m;
  int expected = 0;
  while (next_evasion(&probe, &m, cands, &step, &count, &scratch)) {
    m.old_castling[0] = probe.castling[0];
    m.old_castling[1] = probe.castling[1];
    m.old_passant = probe.passant;
    m.old_fifty = probe.fifty_move_countdown;
    make_move(&probe, &m, 0);
    const bool legal = !in_check(&probe, BLACK);
    // White is to move after the evasion, so its score is negated to give Black's view.
    if (legal) expected = -stand_pat(&probe, -MATE_SCORE, MATE_SCORE);
    unmake_move(&probe, &m, 0);
    if (legal) break;
  }
  EXPECT_EQ(quiescence(&b, -MATE_SCORE, MATE_SCORE, 2, 0), expected);
  EXPECT_EQ(thread_state.nodes_searched, 2u);
}

// Every enemy piece under attack at once: the capture list holds them all.
TEST(Quiescence, CrowdedBoardStaysInBounds) {
  const char* fen = "bbbbbbbb/QQQQQQQQ/nnnnnnnn/rrrrrrrr/RRRRRRRR/pppppppp/3q4/K4N1k w - - 0 1";
  board b = search_position(fen);
  const board before = b;
  const int v = quiescence(&b, -MATE_SCORE, MATE_SCORE, 1, 0);
  EXPECT_GT(v, stand_pat(&b, -MATE_SCORE, MATE_SCORE));
  EXPECT_EQ(b.hash_key, before.hash_key);
  EXPECT_EQ(b.all_pieces[BLACK], before.all_pieces[BLACK]);
}

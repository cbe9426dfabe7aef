#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "board/fen.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/tables.h"
#include "game/record.h"
#include "search/hash.h"
#include "search/picker.h"
#include "search/search.h"
#include "search/state.h"
#include "search/stats.h"
#include "search/time.h"
#include "support/search_fixture.h"

namespace {

// Plays a move as the game does: made, then recorded for repetitions.
void play(board* b, int from, int to) {
  move m{};
  m.from_square = static_cast<int8_t>(from);
  m.to_square = static_cast<int8_t>(to);
  m.moving_piece = b->boardarr[from];
  m.move_type = classify_move(b, &m);
  m.old_castling[0] = b->castling[0];
  m.old_castling[1] = b->castling[1];
  m.old_passant = b->passant;
  m.old_fifty = b->fifty_move_countdown;
  make_move(b, &m, 0);
  check_repetition(b);
}

int sq(const char* name) { return (name[0] - 'a') + 8 * ('8' - name[1]); }

tt_entry tt_of(const board& b) { return load_tt(hash_detail::transposition_slot(b.hash_key)); }

}  // namespace

// Forced mates, searched from the mating side at ply 1: mated at ply 2n.
TEST(AlphaBeta, FindsForcedMatesForBothColours) {
  struct Case {
    const char* fen;
    int moves;
  };
  const Case cases[] = {
      {"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", 1},
      {"r5k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1", 1},
      {"r1b2k1r/ppp1bppp/8/1B1Q4/5q2/2P5/PPP2PPP/R3R1K1 w - - 0 1", 2},
      {"r3r1k1/ppp2ppp/2p5/5Q2/1b1q4/8/PPP1BPPP/R1B2K1R b - - 0 1", 2},
      {"6k1/8/8/8/8/8/1R6/R3K3 w - - 0 1", 2},
      {"2k5/8/8/2K5/8/8/8/7R w - - 0 1", 3},
      {"7r/8/8/8/2k5/8/8/2K5 b - - 0 1", 3},
  };
  for (const Case& c : cases) {
    board b = search_position(c.fen);
    ASSERT_EQ(brute_force_mate(&b, c.moves), c.moves) << c.fen;
    move best{};
    best.from_square = -1;
    const int score = search_score(&b, 2 * c.moves, &best);
    EXPECT_EQ(score, MATE_SCORE - 2 * c.moves) << c.fen;
    ASSERT_GE(best.from_square, 0) << c.fen;
    EXPECT_TRUE(move_forces_mate(&b, best, c.moves)) << c.fen << " best " << square_pair(best);
    // The board comes back unchanged.
    board fresh = search_position(c.fen);
    EXPECT_EQ(b.hash_key, fresh.hash_key);
    EXPECT_EQ(0, std::memcmp(b.boardarr, fresh.boardarr, sizeof b.boardarr));
  }
}

TEST(AlphaBeta, MateAndStalemateAtTheNode) {
  board mated = search_position("R5k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1");
  move best{};
  EXPECT_EQ(alpha_beta(&mated, -MATE_SCORE, MATE_SCORE, 1, 1, 5, 0, 0, 0, 1, &best), 5 - MATE_SCORE);
  board stalemated = search_position("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
  EXPECT_EQ(alpha_beta(&stalemated, -MATE_SCORE, MATE_SCORE, 1, 1, 5, 0, 0, 0, 1, &best), 0);
  EXPECT_EQ(tt_of(stalemated).flags, EXACT);
}

// Every pseudo-legal move leaves the king attacked (the rook is pinned, the
// king boxed in): twelve illegal moves, one node each, and a stalemate.
TEST(AlphaBeta, IllegalMovesCostOneNodeAndCountForNothing) {
  board b = search_position("8/6b1/8/7k/8/8/1R1n4/K1n5 w - - 0 1");
  move best{};
  best.from_square = -1;
  EXPECT_EQ(search_score(&b, 2, &best), 0);
  EXPECT_EQ(thread_state.nodes_searched, 13u);
  EXPECT_EQ(thread_state.hash_probes, 1u);
  EXPECT_EQ(best.from_square, -1);
  EXPECT_EQ(tt_of(b).flags, EXACT);
}

// Black is lost but for the queen sacrifice that leaves its king stalemated.
TEST(AlphaBeta, StalemateTrapScoresZero) {
  board b = search_position("k7/p2N4/P7/7q/8/8/3Q2PP/6RK b - - 0 1");
  move best{};
  EXPECT_EQ(search_score(&b, 4, &best), 0);
  EXPECT_STREQ(square_pair(best), "h5h2");
}

// The game is drawn at the third occurrence, but the search scores the
// second as a draw already: a line that repeats can always repeat again.
TEST(AlphaBeta, SecondOccurrenceScoresZeroFirstDoesNot) {
  board b = search_position(START_FEN);
  const char* cycle[4][2] = {{"g1", "f3"}, {"g8", "f6"}, {"f3", "g1"}, {"f6", "g8"}};
  move best{};
  const uint32_t before = thread_state.nodes_searched;
  EXPECT_NE(search_score(&b, 2, &best), 0);
  EXPECT_GT(thread_state.nodes_searched - before, 1u);
  for (auto& m : cycle) play(&b, sq(m[0]), sq(m[1]));
  const uint32_t again = thread_state.nodes_searched;
  EXPECT_EQ(search_score(&b, 2, &best), 0);
  EXPECT_EQ(thread_state.nodes_searched - again, 1u);
  EXPECT_EQ(check_repetition(&b), 0) << "the game itself goes on";

  // Counted only since the last pawn move.
  board c = search_position(START_FEN);
  for (auto& m : cycle) play(&c, sq(m[0]), sq(m[1]));
  play(&c, sq("e2"), sq("e3"));
  play(&c, sq("e7"), sq("e6"));
  EXPECT_NE(search_score(&c, 2, &best), 0);
  for (auto& m : cycle) play(&c, sq(m[0]), sq(m[1]));
  EXPECT_EQ(search_score(&c, 2, &best), 0);
}

TEST(AlphaBeta, FiftyMoveRuleComesBeforeTheHashTable) {
  int scores[2];
  uint32_t probes[2];
  for (int i = 0; i < 2; ++i) {
    board b = search_position("4k3/8/8/8/8/8/4P3/R3K3 w - - 98 80");
    play(&b, sq("a1"), sq("a2"));
    if (i == 1) play(&b, sq("e8"), sq("d8"));
    reset_search_statistics();
    store_hash(10, &b, nullptr, 0, EXACT, 1, 777);
    move best{};
    scores[i] = alpha_beta(&b, -MATE_SCORE, MATE_SCORE, 3, 1, 1, 0, 0, 0, 0, &best);
    probes[i] = thread_state.hash_probes;
  }
  EXPECT_EQ(scores[0], 777);
  EXPECT_EQ(probes[0], 1u);
  EXPECT_EQ(scores[1], 0);
  EXPECT_EQ(probes[1], 0u);
}

TEST(AlphaBeta, DeadDrawsScoreOneAgainstTheSideToMove) {
  struct Case {
    const char* fen;
    int score;  // 0: not a dead draw
  };
  const Case cases[] = {
      {"8/8/4bk2/8/8/3B4/8/4K3 w - - 0 1", -1},  // bishops both on light squares
      {"8/8/4bk2/8/8/3B4/8/4K3 b - - 0 1", 1},
      {"4k3/8/3b4/8/8/4B3/8/4K3 w - - 0 1", -1},  // both on dark squares
      {"8/8/4k3/8/8/3N4/8/4K3 w - - 0 1", -1},  // lone knight
      {"8/8/4k3/8/8/3N4/8/4K3 b - - 0 1", 1},
      {"6k1/8/4b3/8/3B4/8/8/4K3 w - - 0 1", 0},  // bishops on opposite colours
      {"6k1/8/4n3/8/3B4/8/8/4K3 w - - 0 1", 0},
      {"8/8/4k3/8/8/3R4/8/4K3 w - - 0 1", 0},
  };
  for (const Case& c : cases) {
    board b = search_position(c.fen);
    move best{};
    const int score = alpha_beta(&b, -MATE_SCORE, MATE_SCORE, 2, 1, 1, 0, 0, 0, 1, &best);
    if (c.score) {
      EXPECT_EQ(score, c.score) << c.fen;
      EXPECT_EQ(tt_of(b).flags, EXACT) << c.fen;
      EXPECT_EQ(tt_of(b).score, c.score) << c.fen;
    } else {
      EXPECT_TRUE(tt_of(b).flags & HAS_MOVE) << c.fen << " was searched";
    }
  }
}

// At depth 1 the only alpha-beta node is the one called, so the null-move
// counter shows its decision alone.
TEST(AlphaBeta, NullMoveConditions) {
  struct Case {
    const char* fen;
    int alpha, beta, pv, null_ok, white_checks;
    uint64_t tries;
  };
  const char* quiet = "r3k3/pp6/8/8/8/8/PP6/R3K3 w - - 0 1";
  const Case cases[] = {
      {quiet, -1, 0, 0, 1, 0, 1},
      {quiet, -1, 0, 1, 1, 0, 0},                    // PV node
      {quiet, -1, 0, 0, 0, 0, 0},                    // after a null move
      {quiet, -1, 0, 0, 1, 3, 0},                    // three check extensions
      {quiet, 0, 150, 0, 1, 0, 0},                   // beta above balance + 100
      {quiet, 25, 26, 0, 1, 0, 0},                   // balance + 20 <= alpha at depth 1
      {quiet, -999851, -999850, 0, 1, 0, 0},         // beta is a mated score
      {quiet, -999850, -999849, 0, 1, 0, 1},
      {"4k3/pp6/8/8/8/8/PP6/R3K3 w - - 0 1", -1, 0, 0, 1, 0, 0},  // black has no piece
  };
  for (const Case& c : cases) {
    board b = search_position(c.fen);
    move best{};
    const uint64_t before = thread_state.null_move_tries;
    alpha_beta(&b, c.alpha, c.beta, 1, c.null_ok, 2, 0, c.white_checks, 0, c.pv, &best);
    EXPECT_EQ(thread_state.null_move_tries - before, c.tries) << c.fen << " window " << c.alpha << "," << c.beta;
  }
}

// A mate found after passing proves nothing (in zugzwang every real move may
// spoil it): the null move then fails high with beta, never with the mate.
// The table says the side given the move after the pass is mated.
TEST(AlphaBeta, NullMoveMateFailsHighWithBeta) {
  board b = search_position("r3k3/pp6/8/8/8/8/PP6/R3K3 w - - 0 1");
  board passed = b;
  make_null_move(&passed);
  store_hash(20, &passed, nullptr, 0, EXACT, 3, 10 - MATE_SCORE);
  move best{};
  const uint64_t cutoffs = thread_state.null_move_cutoffs;
  EXPECT_EQ(alpha_beta(&b, -1000, -999, 4, 1, 2, 0, 0, 0, 0, &best), -999);
  EXPECT_EQ(thread_state.null_move_cutoffs - cutoffs, 1u);
}

// A queen up, the null move fails high at once: at ply 1 its reduction is a
// ply smaller, so it reaches one more alpha-beta node (a second probe).
TEST(AlphaBeta, NullMoveReductionIsSmallerAtPlyOne) {
  const char* fen = "4k3/pp2n3/8/8/8/8/PP6/Q3K3 w - - 0 1";
  int probes[2];
  for (int ply = 1; ply <= 2; ++ply) {
    board b = search_position(fen);
    move best{};
    const uint64_t cutoffs = thread_state.null_move_cutoffs;
    alpha_beta(&b, -1, 0, 3, 1, ply, 0, 0, 0, 0, &best);
    EXPECT_EQ(thread_state.null_move_cutoffs - cutoffs, 1u);
    probes[ply - 1] = static_cast<int>(thread_state.hash_probes);
  }
  EXPECT_EQ(probes[0], 2);
  EXPECT_EQ(probes[1], 1);
}

// Fifteen quiet moves, none giving check, every child a one-node quiescence:
// the node count is one plus the moves that were made.
TEST(AlphaBeta, LateQuietMovesAtTheHorizonAreSkipped) {
  const char* fen = "4k3/8/8/8/8/8/4P3/2B1K1N1 w - - 0 1";
  struct Case {
    int pv;
    bool king_move_good;
    uint32_t nodes;
  };
  const Case cases[] = {{1, false, 16}, {0, false, 8}, {0, true, 9}};
  for (const Case& c : cases) {
    board b = search_position(fen);
    if (c.king_move_good) thread_state.piece_history_good[WHITE][KING][sq("f2")] = 1;
    move best{};
    alpha_beta(&b, 1000, 1001, 1, 0, 2, 0, 0, 0, c.pv, &best);
    EXPECT_EQ(thread_state.nodes_searched, c.nodes) << "pv " << c.pv;
  }
}

// Far from the root (ply 4) every move after the second is a candidate for a
// reduced search, except captures and promotions: with three captures and
// nothing else to play, none is tried reduced; give the bishop quiet squares
// (no pawn on f2) and the late ones are.
TEST(AlphaBeta, CapturesAreNeverReduced) {
  struct Case {
    const char* fen;
    bool reduced;
  };
  const Case cases[] = {
      {"k7/8/8/8/8/6pp/6PP/6BK w - - 0 1", true},   // Bg1 free: f2 ... a7
      {"k7/8/8/8/8/6pp/5pPP/6BK w - - 0 1", false},  // only Bxf2, gxh3, hxg3
  };
  for (const Case& c : cases) {
    board b = search_position(c.fen);
    move best{};
    const uint64_t before = thread_state.lmr_tries;
    alpha_beta(&b, -MATE_SCORE, MATE_SCORE, 2, 0, 4, 0, 0, 0, 0, &best);
    EXPECT_EQ(thread_state.lmr_tries > before, c.reduced) << c.fen;
  }
}

// Every way out of a node (cut-offs, pruned moves, null moves, reductions)
// takes back what it made.
TEST(AlphaBeta, BoardIsRestoredWhateverTheWindow) {
  const char* fens[] = {
      "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "4k3/1P6/8/3pP3/8/8/6p1/4K3 w - d6 0 2",
  };
  const int windows[][2] = {{-MATE_SCORE, MATE_SCORE}, {-1, 0}, {300, 301}, {-900, -899}, {-50, 50}};
  for (const char* fen : fens) {
    for (const auto& w : windows) {
      for (int pv = 0; pv <= 1; ++pv) {
        board b = search_position(fen);
        const board before = b;
        move best{};
        alpha_beta(&b, w[0], w[1], 5, 1, 2, 0, 0, 0, pv, &best);
        EXPECT_EQ(0, std::memcmp(&b, &before, offsetof(board, king_attack_on))) << fen << " " << w[0] << " pv " << pv;
      }
    }
  }
}

namespace {
int64_t fake_now = 0;
int64_t fake_clock() { return ++fake_now; }
}  // namespace

// Time running out mid-search: every node unwinds with 0 and the board is
// left as it was.
TEST(AlphaBeta, TimeCheckAbortsTheSearch) {
  board b = search_position("r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10");
  const board before = b;
  set_clock_source(fake_clock);
  search_state = SEARCH_THINKING;
  fixed_time = 1;
  time_per_move = 5;  // the sixth poll stops the search
  max_time = 30;
  engine_clock_start = now_ms();
  move best{};
  search_score(&b, 30, &best);
  EXPECT_EQ(search_aborted, 1);
  EXPECT_LT(thread_state.nodes_searched, 9000u);  // the running nodes only unwind
  EXPECT_GE(thread_state.nodes_searched, 6000u);
  EXPECT_EQ(0, std::memcmp(&b, &before, offsetof(board, king_attack_on)));
  fixed_time = 0;
  engine_clock_start = -1;
  set_clock_source(nullptr);
  search_aborted = 0;
}

// The nodes open when time runs out unwind without a verdict: no cut-off is
// counted, stored or learnt from the scores they return.
uint64_t cutoffs_at_abort = 0;
int64_t counting_clock() {
  cutoffs_at_abort = thread_state.beta_cutoffs + thread_state.null_move_cutoffs;
  return ++fake_now;
}

TEST(AlphaBeta, StoppedNodesDecideNothing) {
  board b = search_position("r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10");
  for (int polls : {3, 5, 8}) {
    set_clock_source(counting_clock);
    search_state = SEARCH_THINKING;
    fixed_time = 1;
    time_per_move = polls;
    max_time = 30;
    engine_clock_start = now_ms();
    move best{};
    search_score(&b, 30, &best);
    EXPECT_EQ(search_aborted, 1);
    EXPECT_EQ(thread_state.beta_cutoffs + thread_state.null_move_cutoffs, cutoffs_at_abort) << polls;
    fixed_time = 0;
    engine_clock_start = -1;
    set_clock_source(nullptr);
    search_aborted = 0;
  }
}

TEST(AlphaBeta, AbortedSearchReturnsZeroAndStoresNothing) {
  board b = search_position("6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1");
  search_aborted = 1;
  move best{};
  EXPECT_EQ(search_score(&b, 4, &best), 0);
  EXPECT_EQ(tt_of(b).flags, 0);
  search_aborted = 0;
}

TEST(NullMove, MakeAndUnmakeRestoreTheBoard) {
  board b = search_position("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 30");
  const board before = b;
  make_null_move(&b);
  EXPECT_EQ(b.side_to_move, BLACK);
  EXPECT_EQ(b.passant, 0);
  EXPECT_EQ(b.fifty_move_countdown, before.fifty_move_countdown - 1);
  EXPECT_EQ(b.half_move_number, before.half_move_number + 1);
  EXPECT_EQ(b.hash_key, before.hash_key ^ zobrist_side ^ zobrist_passant[before.passant] ^ zobrist_passant[0]);
  unmake_null_move(&b, before.passant);
  EXPECT_EQ(0, std::memcmp(&b, &before, sizeof b));
}

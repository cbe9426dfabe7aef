// The search report: statistics block, node rate, and the choice among
// root moves of equal score.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <unistd.h>

#include "base/settings.h"
#include "eval/eval_thread.h"
#include "eval/pawns.h"
#include "game/turn.h"
#include "search/hash.h"
#include "search/report.h"
#include "search/root.h"
#include "search/state.h"
#include "search/stats.h"
#include "search/time.h"
#include "support/root_search.h"

namespace {

// Rates below a thousand print as whole nodes per second, from there in k with two decimals, from
// a million in mega. The last row has a time other than a second, 3000000 nodes in 500 ms giving
// 6.00megaNPS, and a time of zero prints inf instead of dividing.
TEST(NodeRate, EachRange) {
  const struct {
    int64_t nodes;
    int32_t ms;
    const char* text;
  } cases[] = {
      {1000, 0, "inf"},           {999, 1000, "999NPS"},         {1500, 1000, "1.50kNPS"},
      {15000, 1000, "15.00kNPS"}, {150000, 1000, "150.00kNPS"},  {1500000, 1000, "1.50megaNPS"},
      {15000000, 1000, "15.00megaNPS"}, {3000000, 500, "6.00megaNPS"},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStdout();
    print_node_rate(c.nodes, c.ms);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.text) << c.nodes << " in " << c.ms;
  }
}

// The argument is the highest index that may come back, not a count: random_index(2) yields 0, 1
// or 2, and random_index(0) can only yield 0.
TEST(RandomIndex, CoversTheRangeAndRepeatsWithTheSeed) {
  std::srand(99);
  int seen[3] = {};
  for (int i = 0; i < 3000; i++) {
    const int k = random_index(2);
    ASSERT_GE(k, 0);
    ASSERT_LE(k, 2);
    seen[k]++;
    ASSERT_EQ(random_index(0), 0);
  }
  // An even draw puts about 1000 of the 3000 in each slot, so 800 leaves room for chance but still
  // catches a lopsided or missing value.
  for (int k = 0; k < 3; k++) EXPECT_GT(seen[k], 800) << k;
  std::srand(5);
  const int a = random_index(9);
  std::srand(5);
  EXPECT_EQ(random_index(9), a);
}

// The root list of fen with every entry at score, as a search that never
// completed a depth would leave it.
root_move_entry* flat_list(board* b, int* count, int score) {
  root_move_entry* list = nullptr;
  // The builder allocates the list and the caller holds it from here. The tests pass it on to
  // search_report and don't use it again, so each report needs a list of its own.
  build_root_move_list(b, &list, count);
  for (int i = 0; i < *count; i++) list[i].score = score;
  return list;
}

// Goes through a root entry so that a chosen move and a list entry are spelled by the same
// function and can be compared as text. The move holds square numbers where the entry holds
// one-bit boards, hence the shifts.
std::string text_of(const move& m) {
  root_move_entry e{};
  e.from_bit = bitboard{1} << m.from_square;
  e.to_bit = bitboard{1} << m.to_square;
  e.type = m.moving_piece;
  e.move_type = m.move_type;
  return root_entry_text(e);
}

class Report : public ::testing::Test {
 protected:
  // Runs even when an ASSERT leaves a test early, so a stepped clock or disabled pondering can't
  // leak into the next test.
  void TearDown() override {
    set_clock_source(nullptr);
    ponder_enabled = 1;
  }
};

// Sets each counter by hand so that every printed rate can be worked out from the inputs, then
// checks that the report adds this search's counts to the running totals.
TEST_F(Report, StatisticsBlock) {
  board b = root_board("8/8/8/4k3/8/8/4P3/4K3 w - - 0 1");
  int count = 0;
  root_move_entry* list = flat_list(&b, &count, 0);
  list[0].score = 40;  // a single best move: no re-scoring

  thread_state.nodes_searched = 0x80000005u;  // wrapped: prints as the signed count
  thread_state.quiescence_nodes = 65432;
  thread_state.futility_pruned = 77;
  // The cutoffs, move hits, bound hits and null hints add up to 40 useful results. With the 100
  // probes already in the total, that gives 40 / 200, the 20.00% expected below.
  thread_state.hash_probes = 100;
  thread_state.hash_cutoffs = 10;
  thread_state.hash_move_hits = 20;
  thread_state.hash_bound_hits = 5;
  thread_state.hash_null_hints = 5;
  hash_probes_total = 100;
  hash_useful_total = 0;
  eval_state.pawn_hash_probes = 8;
  eval_state.pawn_hash_hits = 2;
  thread_state.beta_cutoffs = 50;
  thread_state.first_move_cutoffs = 45;
  thread_state.null_move_tries = 4;
  thread_state.null_move_cutoffs = 1;
  thread_state.lmr_tries = 10;
  thread_state.lmr_accepted = 9;
  // 3000000 nodes in 1500 ms is 2.00 mega; the effective rate takes the 500 ms of well used
  // pondering off the time, so 3000000 in 1000 ms is 3.00 mega.
  total_nodes = 3000000;
  total_search_ms = 1500;
  well_used_ponder_ms = 500;
  depth_total = 30;
  thinking_searches = 4;
  successful_predictions = 3;
  failed_predictions = 1;
  // The call below adds 50 and 100, making 1800 and 200. The earlier count lies two depths back,
  // so the factor per depth is the square root of their ratio: sqrt(9) = 3.00.
  ebf_nodes_last = 1750;
  ebf_nodes_earlier = 100;
  vain_thinking_ms = 1500;
  aborted_searches = 1;
  ponder_enabled = 1;

  move chosen{};
  testing::internal::CaptureStdout();
  const int value = search_report(&b, list, count, &chosen, 0, 50, 100);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "Visited nodes            : tot=-2147483643, q=65432\n"
            "Futility pruned moves    : 77\n"
            "\n"
            "Average search speed     : abs=2.00megaNPS, eff=3.00megaNPS\n"
            "Hash rate                : norm=20.00%, pawn=25.00%\n"
            "Cutoff rate              : 90.00%\n"
            "Nullmove rate            : 25.00%\n"
            "Late move reduction rate : 90.00%\n"
            "Avg. depth               : 7.50\n"
            "Predictions              : 0.75 (3/4)\n"
            "Eff. branching factor    : 3.00\n"
            "Vain thinking            : 1.50s\n"
            "Well used pondering time : 500ms\n"
            "Aborts                   : 25.00%\n"
            "Value = 40\n");
  EXPECT_EQ(value, 40);
  EXPECT_EQ(hash_probes_total, 200u);
  EXPECT_EQ(hash_useful_total, 40u);
  EXPECT_EQ(ebf_nodes_last, 1800);
  EXPECT_EQ(ebf_nodes_earlier, 200);
  EXPECT_EQ(hashing_enabled, 1);

  // Without pondering the eff=, predictions and pondering lines go; rates
  // over nothing print as 0.
  ponder_enabled = 0;
  // Zero tries and a zero earlier node count make both divisors zero; the call passes 0 for the
  // node counts too, so the branching factor has nothing to divide by.
  thread_state.null_move_tries = thread_state.null_move_cutoffs = 0;
  ebf_nodes_earlier = 0;
  list = flat_list(&b, &count, 0);
  list[0].score = 40;
  testing::internal::CaptureStdout();
  search_report(&b, list, count, &chosen, 0, 0, 0);
  const std::string plain = testing::internal::GetCapturedStdout();
  EXPECT_NE(plain.find("Average search speed     : abs=2.00megaNPS\n"), std::string::npos);
  EXPECT_NE(plain.find("Nullmove rate            : 0.00%\n"), std::string::npos);
  EXPECT_NE(plain.find("Eff. branching factor    : 0.00\n"), std::string::npos);
  EXPECT_EQ(plain.find("eff="), std::string::npos);
  EXPECT_EQ(plain.find("Predictions"), std::string::npos);
  EXPECT_EQ(plain.find("Well used"), std::string::npos);
  EXPECT_EQ(ebf_nodes_last, 1800);  // a zero count adds nothing
}

TEST_F(Report, QuietSingleBestNeedsNoSearch) {
  board b = root_board("8/8/8/4k3/8/8/4P3/4K3 w - - 0 1");
  int count = 0;
  root_move_entry* list = flat_list(&b, &count, 0);
  int best = -1;
  for (int i = 0; i < count; i++)
    if (root_entry_text(list[i]) == "e2e4") best = i;
  ASSERT_GE(best, 0);
  list[best].score = 57;
  // An unchanged node count at the end is the proof that a lone best move was taken from the list
  // as it stood.
  const uint32_t nodes_before = thread_state.nodes_searched;
  move chosen{};
  testing::internal::CaptureStdout();
  EXPECT_EQ(search_report(&b, list, count, &chosen, 1, 0, 0), 57);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(text_of(chosen), "e2e4");
  EXPECT_EQ(chosen.move_type, QUIET);
  EXPECT_EQ(thread_state.nodes_searched, nodes_before);
}

// Every move tied: a one-ply search splits them, and only the queen capture
// is left for the draw.
TEST_F(Report, TiesAreScoredAgainAndTheBestKept) {
  // The result must not depend on the seed: once the re-score has split the tie, there is one
  // candidate left to draw from.
  for (unsigned seed : {1u, 2u, 3u}) {
    board b = root_board("4k3/8/8/3q4/8/8/8/3QK3 w - - 0 1");
    std::srand(seed);
    int count = 0;
    root_move_entry* list = flat_list(&b, &count, 0);
    const uint32_t nodes_before = thread_state.nodes_searched;
    move chosen{};
    testing::internal::CaptureStdout();
    const int value = search_report(&b, list, count, &chosen, 1, 0, 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(text_of(chosen), "d1d5");
    EXPECT_GT(value, 500);
    EXPECT_GT(thread_state.nodes_searched, nodes_before);
    EXPECT_EQ(hashing_enabled, 1);
  }
}

// Kings alone: every move stays tied after the re-score, so the seed picks.
TEST_F(Report, RemainingTiesAreDrawnBySeed) {
  std::set<std::string> picked;
  std::string first_pick;
  for (unsigned seed = 1; seed <= 40; seed++) {
    board b = root_board("k7/8/8/8/8/8/8/K7 w - - 0 1");
    std::srand(seed);
    int count = 0;
    root_move_entry* list = flat_list(&b, &count, 3);
    move chosen{};
    testing::internal::CaptureStdout();
    search_report(&b, list, count, &chosen, 1, 0, 0);
    testing::internal::GetCapturedStdout();
    picked.insert(text_of(chosen));
    if (seed == 1) first_pick = text_of(chosen);
  }
  // The king in the corner has just these three moves, and forty seeds are enough for each to turn
  // up.
  EXPECT_EQ(picked, (std::set<std::string>{"a1a2", "a1b1", "a1b2"}));

  board b = root_board("k7/8/8/8/8/8/8/K7 w - - 0 1");
  // The same seed with a freshly built list must repeat the pick made in the loop's first round.
  std::srand(1);
  int count = 0;
  root_move_entry* list = flat_list(&b, &count, 3);
  move chosen{};
  testing::internal::CaptureStdout();
  search_report(&b, list, count, &chosen, 1, 0, 0);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(text_of(chosen), first_pick);
}

// The clock runs out while the tied moves are scored again: the moves scored
// before it keep their new scores, and the only one that wins the queen,
// scored first, is played with its new value.
TEST_F(Report, RescoringStoppedPartWayKeepsTheScoresMade) {
  const char* fen = "r1b1kb1r/pppp1ppp/2n2n2/4p1q1/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 0 1";
  uint32_t full_nodes = 0;
  // The full run has to come first, because its node count is the yardstick for the stopped one.
  for (const bool stopped : {false, true}) {
    SCOPED_TRACE(stopped ? "stopped" : "to the end");
    for (unsigned seed : {1u, 2u, 3u}) {
      board b = root_board(fen);
      std::srand(seed);
      int count = 0;
      root_move_entry* list = flat_list(&b, &count, 0);
      // Puts the queen capture at the front so that it is scored before the clock stops the rest;
      // further back it might never get its new score.
      for (int i = 0; i < count; i++)
        if (root_entry_text(list[i]) == "f3g5") std::swap(list[0], list[i]);
      ASSERT_EQ(root_entry_text(list[0]), "f3g5");
      if (stopped) {
        root_clock_step(1);
        search_state = SEARCH_THINKING;
        // A fixed time of zero per move means the budget is already spent when the clock starts,
        // so the re-score is cut off at an early time check.
        fixed_time = 1;
        time_per_move = 0;
        start_engine_clock();
      }
      const uint32_t nodes_before = thread_state.nodes_searched;
      move chosen{};
      testing::internal::CaptureStdout();
      const int value = search_report(&b, list, count, &chosen, 1, 0, 0);
      testing::internal::GetCapturedStdout();
      // Lifts the time limit and stops the clock before the checks, so the next round starts
      // without a budget.
      fixed_time = 0;
      engine_clock_start = -1;
      const uint32_t nodes = thread_state.nodes_searched - nodes_before;
      if (!stopped) full_nodes = nodes;
      EXPECT_EQ(text_of(chosen), "f3g5");
      EXPECT_GT(value, 500);
      // Running out of time here must not leave the abort flag set once the report has returned.
      EXPECT_EQ(search_aborted, 0);
      if (stopped) {
        EXPECT_LT(nodes, full_nodes);  // it did stop part-way
      }
    }
  }
}

// A search stopped before its first depth leaves illegal moves unmarked;
// they must never be played, even with the best score.
TEST_F(Report, IllegalEntriesAreNeverChosen) {
  board b = root_board("4k3/8/8/8/8/8/3r4/4K3 w - - 0 1");
  int count = 0;
  root_move_entry* list = flat_list(&b, &count, 0);
  for (int i = 0; i < count; i++) {
    const std::string t = root_entry_text(list[i]);
    // The rook on d2 covers these three squares. They get the top score on purpose, leaving e1d2
    // and e1f1 as the legal moves tied at 0, of which the re-score prefers the one that takes the
    // rook.
    if (t == "e1d1" || t == "e1e2" || t == "e1f2") list[i].score = 100;
  }
  move chosen{};
  testing::internal::CaptureStdout();
  search_report(&b, list, count, &chosen, 1, 0, 0);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(text_of(chosen), "e1d2");
}

TEST_F(Report, NoLegalMoveIsFatal) {
  // Must be a writable array, as mkdtemp replaces the X's in place.
  char dir[] = "/tmp/quelmark_report_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  board b = root_board("4k3/8/8/8/8/8/3r4/4K3 w - - 0 1");
  int count = 0;
  // Gives every entry the score that marks an illegal move, so the report finds nothing it may
  // play.
  root_move_entry* list = flat_list(&b, &count, KING_CAPTURE_SCORE);
  move chosen{};
  // The statement runs in a child process, so neither the change of directory nor the exit touches
  // the test itself. A failed chdir exits with 2 and can't pass for the expected 1.
  EXPECT_EXIT(
      {
        if (chdir(dir) != 0) std::exit(2);
        search_report(&b, list, count, &chosen, 1, 0, 0);
      },
      ::testing::ExitedWithCode(1), "");
  // The report ran on the child's copy, so the list is still this process's to free. The log file
  // has to go before rmdir, which removes only an empty directory.
  free_root_move_list(list);
  std::remove((std::string(dir) + "/log.info").c_str());
  rmdir(dir);
}

}  // namespace

// Forced mates searched through iterative deepening, checked against a
// brute-force solver, from both colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "board/types.h"
#include "search/iterate.h"
#include "search/report.h"
#include "search/root.h"
#include "search/stats.h"
#include "search/threads.h"
#include "search/time.h"
#include "support/root_search.h"
#include "support/search_fixture.h"

namespace {

struct MateCase {
  const char* fen;
  int moves;  // > 0: the side to move mates in n; < 0: it is mated in -n
};

const MateCase cases[] = {
    {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 1},
    {"3r2k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1", 1},
    {"k7/8/2K5/8/8/8/8/7R w - - 0 1", 2},
    {"7r/8/8/8/8/2k5/8/K7 b - - 0 1", 2},
    {"r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4", 1},
    {"1k6/8/8/2K5/8/8/8/7R w - - 0 1", 3},
    {"7r/8/8/8/2k5/8/8/1K6 b - - 0 1", 3},
    {"k7/8/1K6/8/8/8/8/7R b - - 0 1", -1},
    {"7r/8/8/8/8/1k6/8/K7 w - - 0 1", -1},
};

TEST(Mate, IterativeDeepeningFindsTheMateAndStops) {
  for (const MateCase& c : cases) {
    SCOPED_TRACE(c.fen);
    board b = root_board(c.fen);
    if (c.moves > 0) {
      ASSERT_EQ(brute_force_mate(&b, c.moves), c.moves) << "fixture is wrong";
    }
    const root_run r = run_root(&b, 20, MODE_THINK);
    // Mated at ply p scores p - 1000000 for the mated side.
    const int want = c.moves > 0 ? MATE_SCORE - (2 * c.moves - 1) : 2 * -c.moves - MATE_SCORE;
    EXPECT_EQ(best_so_far, want);
    EXPECT_LT(r.depth, 20) << "the mate score should end the search";
    // ... but only once the search has gone as deep as the mate is long.
    const int plies = c.moves > 0 ? 2 * c.moves - 1 : 2 * -c.moves;
    EXPECT_GE(r.depth, plies);

    // The move the report chooses delivers it.
    root_move_entry* list = static_cast<root_move_entry*>(std::malloc(sizeof(root_move_entry) * r.list.size()));
    std::copy(r.list.begin(), r.list.end(), list);
    move chosen{};
    testing::internal::CaptureStdout();
    search_report(&b, list, static_cast<int>(r.list.size()), &chosen, 1, r.nodes_last, r.nodes_earlier);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    if (c.moves > 0) {
      EXPECT_TRUE(move_forces_mate(&b, chosen, c.moves)) << square_pair(chosen);
    }
  }
  set_clock_source(nullptr);
}

// With helper threads feeding the tables the main thread still stops on the
// mate and plays a move that forces it (the scores may come from a helper's
// entry, so only the chosen move is held to the solver).
TEST(Mate, FoundWithFourThreads) {
  ASSERT_EQ(set_search_threads(4), 1);
  for (const MateCase& c : cases) {
    SCOPED_TRACE(c.fen);
    board b = root_board(c.fen);
    const root_run r = run_root(&b, 20, MODE_THINK);
    EXPECT_TRUE(c.moves > 0 ? best_so_far > MATE_BOUND : best_so_far < -MATE_BOUND) << best_so_far;
    EXPECT_LT(r.depth, 20);
    root_move_entry* list = static_cast<root_move_entry*>(std::malloc(sizeof(root_move_entry) * r.list.size()));
    std::copy(r.list.begin(), r.list.end(), list);
    move chosen{};
    testing::internal::CaptureStdout();
    search_report(&b, list, static_cast<int>(r.list.size()), &chosen, 1, r.nodes_last, r.nodes_earlier);
    testing::internal::GetCapturedStdout();
    if (c.moves > 0) {
      EXPECT_TRUE(move_forces_mate(&b, chosen, c.moves)) << square_pair(chosen);
    }
  }
  set_search_threads(1);
  set_clock_source(nullptr);
}

}  // namespace

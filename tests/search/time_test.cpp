// Budget, stop rules and clocks, driven by a fake clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <unistd.h>

#include "board/board.h"
#include "search/iterate.h"
#include "search/state.h"
#include "search/stats.h"
#include "search/time.h"

namespace {

int64_t fake_now = 0;
int64_t fake_clock() { return fake_now; }

class TimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_clock_source(fake_clock);
    fake_now = 0;
    engine_time = opponent_time = base_time = 300000;
    moves_per_session = 40;
    increment = 0;
    timectrl = 1;
    fixed_time = 0;
    fixed_move_time = 1000;
    engine_clock_start = opponent_clock_start = -1;
    game_time_used = game_time_budget = 0;
    time_per_move = 1000;
    max_time = 6000;
    search_state = SEARCH_THINKING;
    iteration_counter = 3;
    moves_searched_this_pass = 1;
    moves_searched_last_pass = 20;
    depth_fail_lows = 0;
    best_so_far = previous_best = 0;
    recapture_flag = 0;
  }
  void TearDown() override {
    set_clock_source(nullptr);
    search_state = 0;
  }
  // The engine's clock started at 0; the search has run for ms.
  void run_for(int ms) {
    engine_clock_start = 0;
    fake_now = ms;
  }
};

struct AllocCase {
  const char* name;
  int timectrl, fixed, own, opp, inc, half_moves;
  int64_t budget, used;
  int mode, left_book;
  int want_per_move, want_max;
  const char* want_output;
};

// Sets the clocks of c (40 moves in 300000 otherwise), allocates, and checks.
void check_allocation(const AllocCase& c) {
  timectrl = c.timectrl;
  fixed_time = c.fixed;
  engine_time = c.own;
  opponent_time = c.opp;
  increment = c.inc;
  game_time_budget = c.budget;
  game_time_used = c.used;
  board b{};
  b.half_move_number = c.half_moves;
  testing::internal::CaptureStdout();
  allocate_time(&b, c.mode, c.left_book);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), c.want_output);
  EXPECT_EQ(time_per_move, c.want_per_move);
  EXPECT_EQ(max_time, c.want_max);
}

TEST_F(TimeTest, AllocateTimeByControl) {
  const AllocCase cases[] = {
      {"conventional, equal clocks", 1, 0, 300000, 300000, 0, 0, 0, 0, MODE_THINK, 0, 7500, 45000,
       "time per move: 7.50s\n"},
      {"incremental", 2, 0, 60000, 60000, 2000, 0, 0, 0, MODE_THINK, 0, 3500, 21000,
       "time per move: 3.50s\n"},
      {"whole game, behind on the clock", 3, 0, 120000, 200000, 0, 0, 0, 0, MODE_THINK, 0, 2000,
       18000, "time per move: 2.00s\n"},
      {"whole game, far ahead", 3, 0, 100000, 40000, 0, 0, 0, 0, MODE_THINK, 0, 4500, 15000,
       "time per move: 4.50s\n"},
      {"whole game, a little ahead", 3, 0, 120000, 100000, 0, 0, 0, 0, MODE_THINK, 0, 4000, 18000,
       "time per move: 4.00s\n"},
      {"far ahead but under 4000 left", 3, 0, 3000, 1000, 0, 0, 0, 0, MODE_THINK, 0, 100, 200,
       "time per move: 100ms\n"},
      {"saved 10000 is added whole", 1, 0, 300000, 300000, 0, 0, 17500, 7500, MODE_THINK, 0, 17500,
       45000, "increasing with 10000\ntime per move: 17.50s\n"},
      {"saved 20000 adds a fifth", 1, 0, 300000, 300000, 0, 0, 27500, 7500, MODE_THINK, 0, 11500,
       45000, "Increasing with 4000\ntime per move: 11.50s\n"},
      {"incremental carries the saving", 2, 0, 60000, 60000, 2000, 0, 5000, 4000, MODE_THINK, 0,
       4500, 21000, "increasing with 1000\ntime per move: 4.50s\n"},
      {"overspent carries nothing", 1, 0, 300000, 300000, 0, 0, 7500, 9000, MODE_THINK, 0, 7500,
       45000, "time per move: 7.50s\n"},
      {"finding the move to predict", 1, 0, 300000, 100000, 0, 0, 27500, 0, MODE_FIND_PONDER_MOVE,
       1, 750, 4500, "time for finding move to ponder: 750ms\n"},
      {"pondering", 1, 0, 300000, 300000, 0, 0, 0, 0, MODE_PONDER, 0, 7500, 45000,
       "time to ponder move: 7.50s\n"},
      {"fixed time ignores the clocks", 1, 1, 300000, 100000, 0, 0, 27500, 0, MODE_THINK, 1, 1000,
       6000, "time per move: 1.00s\n"},
      {"fixed time capped by half the clock", 1, 1, 4000, 300000, 0, 0, 0, 0, MODE_THINK, 0, 1000,
       2000, "time per move: 1.00s\n"},
      {"a huge increment saturates", 2, 0, 60000, 60000, INT32_MAX, 0, 0, 0, MODE_THINK, 0,
       INT32_MAX, 30000, "time per move: 596.52h\n"},
      // A short share (many moves to go) minus own / 120 would go below zero:
      // a quarter of the share stays.
      {"behind on the clock, never below a quarter of the share", 1, 0, 3000000, 4000000, 0, 0, 0,
       0, MODE_THINK, 0, 1875, 45000, "time per move: 1.88s\n"},
  };
  for (const AllocCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    check_allocation(c);
  }
}

TEST_F(TimeTest, BudgetBookkeeping) {
  board b{};
  b.half_move_number = 20;
  testing::internal::CaptureStdout();
  allocate_time(&b, MODE_THINK, 0);
  EXPECT_EQ(game_time_budget, 10 * 7500 + 7500);
  // Finding the move to predict leaves the budget alone.
  allocate_time(&b, MODE_FIND_PONDER_MOVE, 0);
  EXPECT_EQ(game_time_budget, 10 * 7500 + 7500);
  timectrl = 2;
  engine_time = opponent_time = 40000;
  game_time_budget = game_time_used = 100;
  allocate_time(&b, MODE_THINK, 0);
  EXPECT_EQ(game_time_budget, 100 + 1000);
  testing::internal::GetCapturedStdout();
}

TEST_F(TimeTest, LeavingBookRaisesBudgetAndLogs) {
  char dir[] = "/tmp/quelmark_time_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  char old_dir[4096];
  ASSERT_NE(getcwd(old_dir, sizeof old_dir), nullptr);
  ASSERT_EQ(chdir(dir), 0);
  board b{};
  testing::internal::CaptureStdout();
  allocate_time(&b, MODE_THINK, 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "Just got out of book, increasing search time.\ntime per move: 11.25s\n");
  EXPECT_EQ(time_per_move, 11250);
  EXPECT_EQ(max_time, 67500);
  FILE* log = std::fopen("log.info", "r");
  ASSERT_NE(log, nullptr);
  char line[200] = {};
  ASSERT_NE(std::fgets(line, sizeof line, log), nullptr);
  std::fclose(log);
  EXPECT_NE(std::string(line).find("Just got out of book, increasing search time."),
            std::string::npos);
  ASSERT_EQ(chdir(old_dir), 0);
  std::remove((std::string(dir) + "/log.info").c_str());
  rmdir(dir);
}

TEST_F(TimeTest, TimeCheckOrder) {
  struct Case {
    const char* name;
    int state, fixed, iteration, elapsed, recapture, per_move;
    int want;
  };
  const Case cases[] = {
      {"pondering never stops", SEARCH_PONDERING, 0, 9, 1000000, 1, 1000, 0},
      {"fixed time: at the budget", SEARCH_THINKING, 1, 2, 1000, 0, 1000, 0},
      {"fixed time: over it, even at depth 2", SEARCH_THINKING, 1, 2, 1001, 0, 1000, 1},
      {"fixed time: the clock's hard limit holds", SEARCH_THINKING, 1, 2, 6001, 0, 10000, 1},
      {"depth 2 always finishes", SEARCH_THINKING, 0, 2, 100000, 0, 1000, 0},
      {"over max_time", SEARCH_THINKING, 0, 3, 6001, 0, 1000, 1},
      {"recapture at a third", SEARCH_THINKING, 0, 3, 330, 1, 1000, 1},
      {"recapture just under a third", SEARCH_THINKING, 0, 3, 329, 1, 1000, 0},
      {"recapture needs a budget over 700", SEARCH_THINKING, 0, 3, 600, 1, 700, 0},
      {"within twice the budget", SEARCH_THINKING, 0, 3, 1999, 0, 1000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    search_state = c.state;
    fixed_time = c.fixed;
    iteration_counter = c.iteration;
    recapture_flag = c.recapture;
    time_per_move = c.per_move;
    run_for(c.elapsed);
    EXPECT_EQ(time_check(), c.want);
  }
}

TEST_F(TimeTest, FindingPonderMoveRunsOnOpponentClock) {
  search_state = SEARCH_FINDING_PONDER_MOVE;
  opponent_clock_start = 0;
  engine_clock_start = -1;
  fake_now = 6001;
  EXPECT_EQ(time_check(), 1);
  opponent_clock_start = 5000;
  EXPECT_EQ(time_check(), 0);
}

TEST_F(TimeTest, ExtensionsPastTwiceTheBudget) {
  struct Case {
    const char* name;
    int best, previous, fail_lows, searched, elapsed, own;
    int want;
  };
  // time_per_move 1000 throughout; max_time is not looked at here.
  const Case cases[] = {
      {"nothing searched yet", 0, 0, 0, 0, 2100, 300000, 1},
      {"holding, over twice", -20, 0, 0, 3, 2001, 300000, 1},
      {"holding, at twice", -20, 0, 0, 3, 2000, 300000, 0},
      {"holding when well ahead", 400, 440, 2, 3, 2000, 300000, 0},
      {"dropped 30: under 2.5 times", -30, 0, 0, 3, 2499, 300000, 0},
      {"dropped 30: past 2.5 times it goes on", -30, 0, 0, 3, 5000, 300000, 0},
      {"dropped 30 with two fail lows, no move yet", -30, 0, 2, 0, 2400, 300000, 0},
      {"dropped 100: under 7 times", -100, 0, 0, 3, 6999, 300000, 0},
      {"dropped 100: at 7 times", -100, 0, 0, 3, 7000, 300000, 1},
      {"dropped 100: clock reserve", -100, 0, 0, 3, 3000, 8000, 1},
      {"dropped 30: clock reserve, moves searched", -30, 0, 0, 3, 2100, 7000, 0},
      {"dropped 30, two fail lows: clock reserve", -30, 0, 2, 0, 2100, 7000, 1},
      {"big score holds past a drop", 600, 800, 2, 0, 3000, 300000, 1},
      {"big score, moves searched", 600, 800, 2, 3, 3000, 300000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    best_so_far = c.best;
    previous_best = c.previous;
    depth_fail_lows = c.fail_lows;
    moves_searched_this_pass = c.searched;
    engine_time = c.own;
    EXPECT_EQ(time_extension_check(c.elapsed), c.want);
  }
}

TEST_F(TimeTest, TimeCheckReachesExtensionRules) {
  max_time = 100000;
  best_so_far = -100;
  run_for(6000);
  EXPECT_EQ(time_check(), 0);
  run_for(7000);
  EXPECT_EQ(time_check(), 1);
  // A nearly finished depth (more than 90% of the last pass) goes on regardless.
  moves_searched_this_pass = 18;
  EXPECT_EQ(time_check(), 1);
  moves_searched_this_pass = 19;
  EXPECT_EQ(time_check(), 0);
}

TEST_F(TimeTest, EndOfIterationRules) {
  struct Case {
    const char* name;
    int fixed, own, iteration, elapsed, recapture;
    int want;
  };
  const Case cases[] = {
      {"fixed time under the budget", 1, 300000, 3, 1000, 0, 0},
      {"fixed time over the budget", 1, 300000, 3, 1001, 0, 1},
      // A short clock has its own budget; the same rules apply to it.
      {"short clock, under half the budget", 0, 7999, 3, 499, 0, 0},
      {"short clock, half the budget", 0, 7999, 3, 500, 0, 1},
      {"under half the budget", 0, 300000, 3, 499, 0, 0},
      {"half the budget", 0, 300000, 3, 500, 0, 1},
      {"recapture", 0, 300000, 3, 400, 1, 1},
      {"before depth 2 is counted", 0, 300000, 2, 900, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fixed_time = c.fixed;
    engine_time = c.own;
    iteration_counter = c.iteration;
    recapture_flag = c.recapture;
    run_for(c.elapsed);
    EXPECT_EQ(iteration_time_stop(), c.want);
  }
}

// Under 8 s the budget is a share of the clock after the reserve: about the
// normal budget in an incremental or whole-game control, the clock over the
// moves left in a conventional one, a quarter of it at most; the hard limit is
// twice the budget. At 8 s and more nothing changes.
TEST_F(TimeTest, LowClockBudget) {
  const AllocCase cases[] = {
      {"incremental at 8 s: as before, saved time carried", 2, 0, 8000, 8000, 100, 20, 5000,
       1000, MODE_THINK, 0, 4300, 1800, "increasing with 4000\ntime per move: 4.30s\n"},
      {"incremental under 8 s: saved time is not carried", 2, 0, 7999, 7999, 100, 20, 5000, 1000,
       MODE_THINK, 0, 299, 598, "time per move: 299ms\n"},
      {"incremental 3 s + 0.1 s", 2, 0, 3000, 3000, 100, 20, 0, 0, MODE_THINK, 0, 175, 350,
       "time per move: 175ms\n"},
      {"incremental 1 s + 1 s: a quarter of the clock", 2, 0, 1000, 1000, 1000, 20, 0, 0,
       MODE_THINK, 0, 237, 474, "time per move: 237ms\n"},
      {"incremental 200 ms + 0.1 s", 2, 0, 200, 200, 100, 20, 0, 0, MODE_THINK, 0, 37, 74,
       "time per move: 37ms\n"},
      {"incremental 50 ms: nothing beyond the reserve", 2, 0, 50, 50, 1000, 20, 0, 0, MODE_THINK,
       0, 0, 0, "time per move: 0ms\n"},
      {"whole game 3 s", 3, 0, 3000, 3000, 0, 20, 0, 0, MODE_THINK, 0, 75, 150,
       "time per move: 75ms\n"},
      {"whole game 3 s, behind on the clock", 3, 0, 3000, 6000, 0, 20, 0, 0, MODE_THINK, 0, 50,
       100, "time per move: 50ms\n"},
      {"conventional under 8 s, 40 moves left", 1, 0, 7999, 7999, 0, 0, 0, 0, MODE_THINK, 0, 189,
       378, "time per move: 189ms\n"},
      {"conventional 3 s, 10 moves left", 1, 0, 3000, 3000, 0, 60, 0, 0, MODE_THINK, 0, 245, 490,
       "time per move: 245ms\n"},
      {"conventional 3 s, the period's last move", 1, 0, 3000, 3000, 0, 78, 0, 0, MODE_THINK, 0,
       737, 1474, "time per move: 737ms\n"},
      {"conventional 1 s, the period's last move", 1, 0, 1000, 1000, 0, 79, 0, 0, MODE_THINK, 0,
       237, 474, "time per move: 237ms\n"},
      {"conventional at 8 s: as before", 1, 0, 8000, 8000, 0, 70, 0, 0, MODE_THINK, 0, 7500, 4000,
       "time per move: 7.50s\n"},
  };
  for (const AllocCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    check_allocation(c);
  }
}

// Every control kind, clocks of 7999, 3000, 1000, 200 and 50 ms, increments of
// 0, 100 and 1000 ms, clocks level or not, time saved or not, early and late in
// a period: the search stops before it can reach the clock minus the reserve,
// even with a falling score asking for all the extensions; and from a second on
// the clock a new depth may still begin after 5 ms.
TEST_F(TimeTest, LowClockNeverRisksTheFlag) {
  int cases = 0;
  for (int ctrl : {1, 2, 3})
    for (int own : {7999, 3000, 1000, 200, 50})
      for (int inc : {0, 100, 1000})
        for (int opp : {own / 3, own, 3 * own})
          for (int64_t saved : {0, 30000})
            for (int half_moves : {0, 40, 78}) {
              if ((ctrl == 2) != (inc > 0)) continue;
              SCOPED_TRACE(testing::Message() << "timectrl " << ctrl << " clock " << own << " inc "
                                              << inc << " opp " << opp << " saved " << saved
                                              << " half moves " << half_moves);
              SetUp();
              timectrl = ctrl;
              engine_time = own;
              opponent_time = opp;
              base_time = 20000;
              moves_per_session = ctrl == 1 ? 40 : 0;
              increment = inc;
              game_time_budget = saved;
              game_time_used = 0;
              board b{};
              b.half_move_number = half_moves;
              for (int left_book : {0, 1})
                for (int mode : {MODE_THINK, MODE_PONDER}) {
                  testing::internal::CaptureStdout();
                  allocate_time(&b, mode, left_book);
                  const int budget = time_per_move, limit = max_time;
                  if (mode == MODE_PONDER) {
                    // The opponent played the predicted move after 400 ms.
                    engine_clock_start = 0;
                    fake_now = 400;
                    credit_ponder_time();
                  }
                  testing::internal::GetCapturedStdout();
                  // The pondered time counts toward the move; the hard limit runs from the hit.
                  EXPECT_EQ(time_per_move, budget);
                  EXPECT_EQ(max_time, limit + (mode == MODE_PONDER ? 400 : 0));
                  const int pondered = mode == MODE_PONDER ? 400 : 0;
                  search_state = SEARCH_THINKING;
                  iteration_counter = 5;
                  best_so_far = -300;
                  previous_best = 0;
                  depth_fail_lows = 2;
                  moves_searched_this_pass = 1;
                  int stop = -1;
                  for (int e = 2; e <= own + pondered; e++) {
                    run_for(e);
                    if (time_check()) {
                      stop = e;
                      break;
                    }
                  }
                  // The last poll that let the search go on came within half of what
                  // is left after the reserve (the time check's floor is 1 ms).
                  ASSERT_NE(stop, -1);
                  EXPECT_LE(stop - 1 - pondered, std::max(1, (own - LOW_CLOCK_RESERVE_MS) / 2));
                  if (own >= 1000 && mode == MODE_THINK) {
                    run_for(5);
                    EXPECT_EQ(iteration_time_stop(), 0);
                  }
                  cases++;
                }
            }
  EXPECT_GT(cases, 0);
}

TEST_F(TimeTest, ClocksRunAndStop) {
  EXPECT_EQ(elapsed_since(-1), 0);
  fake_now = 1000;
  start_engine_clock();
  EXPECT_EQ(engine_clock_start, 1000);
  EXPECT_EQ(iteration_start, 1000);
  game_time_used = 77;
  fake_now = 3500;
  stop_engine_clock();
  EXPECT_EQ(engine_time, 297500);
  EXPECT_EQ(engine_clock_start, -1);
  restore_engine_clock();
  EXPECT_EQ(engine_time, 300000);
  EXPECT_EQ(game_time_used, 0);

  // Across the 2^32 wrap of the millisecond count.
  fake_now = (int64_t{1} << 32) - 100;
  start_opponent_clock();
  fake_now += 600;
  EXPECT_EQ(elapsed_since(opponent_clock_start), 600);
  stop_opponent_clock();
  EXPECT_EQ(opponent_time, 299400);
  EXPECT_EQ(opponent_clock_start, -1);
}

// The GUI sends our clock with the opponent's move, while we ponder; a ponder
// search given up then must not put back the clock from before it (at the start
// of a new period that was a second instead of twenty).
TEST_F(TimeTest, ClockReadingSurvivesAGivenUpPonder) {
  engine_time = 900;
  fake_now = 1000;
  start_engine_clock();
  fake_now = 4000;
  set_engine_time(21340);
  stop_engine_clock();
  restore_engine_clock();
  EXPECT_EQ(engine_time, 21340);
  // Without a reading the clock as it was is put back.
  start_engine_clock();
  fake_now = 5000;
  stop_engine_clock();
  restore_engine_clock();
  EXPECT_EQ(engine_time, 21340);
}

TEST_F(TimeTest, PonderCreditMovesTheBudget) {
  board b{};
  engine_time = 20000;
  testing::internal::CaptureStdout();
  allocate_time(&b, MODE_PONDER, 0);
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(max_time, 10000);
  time_per_move = 1000;
  engine_clock_start = 0;
  fake_now = 3000;
  well_used_ponder_ms = 0;
  game_time_budget = 100;
  testing::internal::CaptureStdout();
  credit_ponder_time();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Pondered 3.00s on the predicted move; it counts toward this move.\n");
  EXPECT_EQ(time_per_move, 1000);
  EXPECT_EQ(max_time, 13000);
  EXPECT_EQ(game_time_budget, 3100);
  EXPECT_EQ(well_used_ponder_ms, 3000);
  // A newer reading of the clock (sent with the move) halves into the limit.
  engine_time = 8000;
  testing::internal::CaptureStdout();
  credit_ponder_time();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(max_time, 3000 + 4000);
  well_used_ponder_ms = 0;
}

// After a ponder hit the engine's own time (from the hit on) never exceeds
// what the same search takes without pondering: under a holding score, a
// falling one and at the hard limit, after short and long pondering.
TEST_F(TimeTest, PonderHitNeverOverspends) {
  struct Case {
    const char* name;
    int best, previous, fail_lows;
    int alone;  // own time without pondering: 2, 7 and 6 (the hard limit) times the budget
  };
  const Case cases[] = {
      {"score holding", 0, 0, 0, 15000},
      {"score dropped by 100", -100, 0, 2, 45000},
      {"score dropped by 30", -30, 0, 0, 45000},
  };
  // The first poll (every 10 ms) at which the search stops, less the pondering.
  auto own_time = [this](const Case& c, int pondered) {
    SetUp();
    board b{};
    testing::internal::CaptureStdout();
    allocate_time(&b, pondered ? MODE_PONDER : MODE_THINK, 0);  // 7500, hard limit 45000
    engine_clock_start = 0;
    fake_now = pondered;
    if (pondered) credit_ponder_time();
    testing::internal::GetCapturedStdout();
    search_state = SEARCH_THINKING;
    best_so_far = c.best;
    previous_best = c.previous;
    depth_fail_lows = c.fail_lows;
    for (int e = pondered + 2; e < pondered + 400000; e += 10) {
      run_for(e);
      if (time_check()) return e - pondered;
    }
    return -1;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int alone = own_time(c, 0);
    EXPECT_GE(alone, c.alone);
    EXPECT_LE(alone, c.alone + 10);
    for (int pondered : {1000, 5000, 10000, 30000, 60000}) {
      SCOPED_TRACE(testing::Message() << "pondered " << pondered);
      const int own = own_time(c, pondered);
      EXPECT_GT(own, 0);
      EXPECT_LE(own, alone);
      // No new depth is begun after the hit once half the budget is gone.
      run_for(pondered + 1);
      if (pondered >= 3750) {
        EXPECT_EQ(iteration_time_stop(), 1);
      }
    }
  }
}

TEST(FormatDuration, EachRange) {
  const struct {
    int ms;
    const char* text;
  } cases[] = {{0, "0ms"},         {999, "999ms"},      {1500, "1.50s"},
               {9990, "9.99s"},    {12340, "12.34s"},   {90000, "1.50m"},
               {900000, "15.00m"}, {3600000, "1.00h"}, {36000000, "10.00h"}};
  for (const auto& c : cases) {
    testing::internal::CaptureStdout();
    format_duration(c.ms);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.text) << c.ms;
  }
}

TEST(SteadyClock, NeverReportsTheStoppedMark) {
  const int32_t a = now_ms();
  const int32_t b = now_ms();
  EXPECT_NE(a, -1);
  EXPECT_GE(static_cast<int32_t>(static_cast<uint32_t>(b) - static_cast<uint32_t>(a)), 0);
}

}  // namespace

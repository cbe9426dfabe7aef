// The helper threads: the main thread's search ends and answers without
// waiting for a helper still on its way out.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "search/iterate.h"
#include "search/state.h"
#include "search/stats.h"
#include "search/threads.h"
#include "search/time.h"
#include "support/root_search.h"

namespace {

// Holds every helper at the end of its search until the test opens it. A
// program whose search waits for its helpers would wait here for ever: the
// hold gives up after a minute and says so instead.
struct gate {
  std::mutex m;
  std::condition_variable cv;
  bool open = false;
  int held = 0;
  bool gave_up = false;
} g;

void hold(int) {
  std::unique_lock<std::mutex> lock(g.m);
  g.held++;
  if (!g.cv.wait_for(lock, std::chrono::seconds(60), [] { return g.open; })) g.gave_up = true;
}

const char* const MIDDLE_GAME = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";

TEST(Threads, SearchEndsWhileAHelperIsHeld) {
  ASSERT_EQ(set_search_threads(3), 1);
  board b = root_board(MIDDLE_GAME);
  set_helper_leaving_hook(hold);
  const root_run r = run_root(&b, 5, MODE_THINK);
  {
    std::lock_guard<std::mutex> lock(g.m);
    EXPECT_FALSE(g.gave_up) << "the search waited for a held helper";
    g.open = true;
  }
  g.cv.notify_all();
  EXPECT_EQ(r.depth, 5);
  // Until they are idle the node count is the main thread's and what the
  // helpers published.
  EXPECT_GE(nodes_all_threads(), thread_state.nodes_searched);
  wait_for_helpers();
  set_helper_leaving_hook(nullptr);
  {
    std::lock_guard<std::mutex> lock(g.m);
    EXPECT_EQ(g.held, 2);
    EXPECT_FALSE(g.gave_up);
  }

  // The pool is whole again: the next search takes both helpers, and their
  // stop flag is down again for it.
  EXPECT_EQ(helpers_stop.load(), 0);
  board again = root_board(MIDDLE_GAME);
  const root_run second = run_root(&again, 5, MODE_THINK);
  EXPECT_EQ(second.depth, 5);
  EXPECT_GT(nodes_all_threads(), thread_state.nodes_searched);
  wait_for_helpers();
  set_search_threads(1);
}

}  // namespace

// The helper threads: the main thread's search ends and answers without
// waiting for a helper still on its way out, and takes a depth a helper
// completes first as its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "board/attacks.h"
#include "board/makemove.h"

#include "search/iterate.h"
#include "search/root.h"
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
  {
    std::lock_guard<std::mutex> lock(g.m);
    g.open = false;
    g.held = 0;
    g.gave_up = false;
  }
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

// A frozen clock that, the first time the main thread reads it at depth
// held_at, waits until a helper has completed the next depth: so the main
// thread is certain to be behind a helper there.
int held_at = 0;
bool waited = false;
bool helper_got_there = false;
uint32_t nodes_at_hold = 0;

int64_t holding_clock() {
  if (thread_state.helper == 0 && !waited && helper_pass_wanted == held_at) {
    waited = true;
    nodes_at_hold = thread_state.nodes_searched;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (helper_pass_depth.load() < held_at + 1 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    helper_got_there = helper_pass_depth.load() >= held_at + 1;
  }
  return 0;
}

int legal_moves(board* b, const std::vector<root_move_entry>& list) {
  int n = 0;
  for (const root_move_entry& e : list) {
    move m = root_entry_move(e);
    fill_undo(b, &m);
    make_move(b, &m, 0);
    if (!in_check(b, 1 - b->side_to_move)) n++;
    unmake_move(b, &m, 0);
  }
  return n;
}

// With the main thread held a depth short of the limit, the limit's depth is
// the helper's: the main thread searches next to nothing more, and the list
// it hands back is the helper's, every move scored and the illegal ones
// marked as the main thread marks them, so the move choice works as ever.
TEST(Threads, MainThreadTakesTheDepthAHelperCompletedFirst) {
  struct held_case {
    const char* fen;
    int depth;
    const char* best;  // nullptr: any
  };
  const held_case cases[] = {
      {MIDDLE_GAME, 7, nullptr},
      // In check: most root moves are illegal; the knight takes the queen.
      {"4k3/8/8/4q3/8/5N2/8/R3K3 w - - 0 1", 9, "f3e5"},
  };
  ASSERT_EQ(set_search_threads(2), 1);
  for (const held_case& c : cases) {
    SCOPED_TRACE(c.fen);
    board b = root_board(c.fen);
    held_at = c.depth - 1;
    waited = false;
    helper_got_there = false;
    set_clock_source(holding_clock);
    const root_run r = run_root(&b, c.depth, MODE_THINK);
    const uint32_t main_nodes = thread_state.nodes_searched;
    wait_for_helpers();
    set_clock_source(nullptr);
    ASSERT_TRUE(waited);
    ASSERT_TRUE(helper_got_there);
    EXPECT_EQ(r.depth, c.depth);
    // A depth of its own would take the main thread far more.
    EXPECT_LT(main_nodes - nodes_at_hold, 2000u);
    int legal = 0, best = -1;
    for (size_t i = 0; i < r.list.size(); i++) {
      if (r.list[i].score == KING_CAPTURE_SCORE) continue;
      legal++;
      if (best < 0 || r.list[i].score > r.list[best].score) best = static_cast<int>(i);
    }
    board at_root = root_board(c.fen);
    EXPECT_EQ(legal, legal_moves(&at_root, r.list));
    ASSERT_GE(best, 0);
    EXPECT_EQ(r.list[best].score, best_so_far);
    if (c.best) {
      EXPECT_EQ(root_entry_text(r.list[best]), c.best);
    }
  }
  set_search_threads(1);
}

}  // namespace

// The helper threads: the main thread's search ends and answers without
// waiting for a helper still on its way out, takes a depth a helper completes
// first as its own, and is never starved of a core by its helpers. Every
// ordering between the threads that a test relies on is forced by a gate (a
// helper held before it offers a pass, the main thread held in a clock
// reading), never left to the system's scheduler.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "board/attacks.h"
#include "board/makemove.h"

#include "search/hash.h"
#include "search/iterate.h"
#include "search/pv.h"
#include "search/repetition.h"
#include "search/root.h"
#include "search/state.h"
#include "search/stats.h"
#include "search/threads.h"
#include "search/time.h"
#include "support/root_search.h"

namespace {

using std::chrono::steady_clock;

// Waits (a minute at most, so that a fault fails the test rather than hangs
// it) until done() holds; answers whether it did.
template <class F>
bool wait_until(F done) {
  const auto until = steady_clock::now() + std::chrono::seconds(60);
  while (!done()) {
    if (steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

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

// What the helpers did, seen from the pass hook: a helper waits before it
// offers a pass deeper than `release` (until the search ends), and the hook
// notes the first depth each helper completed and whether its repetition
// keys hold the root's.
constexpr int MAX_HELPER = 4;
std::atomic<int> release{INT_MAX};
std::atomic<int> first_depth[MAX_HELPER];
std::atomic<int> passes[MAX_HELPER];
std::atomic<bool> root_key_missing{false};
uint64_t root_key = 0;
int root_index = -1;

void pass_hook(int index, int depth) {
  if (index < MAX_HELPER) {
    int none = 0;
    first_depth[index].compare_exchange_strong(none, depth);
    passes[index]++;
  }
  if (root_index >= 0 && (root_index >= thread_state.repetition_list_size ||
                          thread_state.repetition_list[root_index].key != root_key))
    root_key_missing = true;
  wait_until([depth] { return depth <= release.load() || helpers_stop.load() != 0; });
}

void reset_helper_watch() {
  release = INT_MAX;
  for (int i = 0; i < MAX_HELPER; i++) {
    first_depth[i] = 0;
    passes[i] = 0;
  }
  root_key_missing = false;
  root_index = -1;
}

// The clock of these tests: frozen at `clock_ms`, and the first time the main
// thread reads it while `hold_when` holds, it runs `on_hold` first.
std::atomic<int64_t> clock_ms{0};
bool (*hold_when)() = nullptr;
void (*on_hold)() = nullptr;
bool held_once = false;
uint32_t nodes_at_hold = 0;

int64_t holding_clock() {
  if (thread_state.helper == 0 && !held_once && hold_when && hold_when()) {
    held_once = true;
    nodes_at_hold = thread_state.nodes_searched;
    on_hold();
  }
  return clock_ms.load();
}

void hold_main_thread(bool (*when)(), void (*action)()) {
  clock_ms = 0;
  hold_when = when;
  on_hold = action;
  held_once = false;
  set_clock_source(holding_clock);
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
  // stop flag is down again for it. The main thread waits at its first clock
  // reading until each helper has completed a pass: the odd one starts a ply
  // deeper. Each has the game's keys up to the root, the root's own too.
  EXPECT_EQ(helpers_stop.load(), 0);
  board again = root_board(MIDDLE_GAME);
  reset_helper_watch();
  root_index = again.half_move_number;
  root_key = again.hash_key;
  thread_state.repetition_list[root_index] = {again.hash_key, again.fifty_move_countdown};
  set_helper_pass_hook(pass_hook);
  hold_main_thread([] { return helpers_running(); },
                   [] {
                     wait_until([] {
                       return passes[1] > 0 && passes[2] > 0 && nodes_all_threads() > thread_state.nodes_searched;
                     });
                   });
  const root_run second = run_root(&again, 5, MODE_THINK);
  EXPECT_GT(nodes_all_threads(), thread_state.nodes_searched);  // the helpers' nodes count
  wait_for_helpers();
  set_helper_pass_hook(nullptr);
  set_clock_source(nullptr);
  EXPECT_EQ(second.depth, 5);
  EXPECT_EQ(first_depth[1], 3);
  EXPECT_EQ(first_depth[2], 2);
  EXPECT_FALSE(root_key_missing);
  set_search_threads(1);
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

// The depth the main thread is held at, and the deepest pass the helper may
// offer, once the main thread is there.
int held_at = 0;
int offered_up_to = 0;

bool main_at_held_depth() { return helpers_running() && iteration_counter == held_at; }
void let_the_helper_get_there() {
  release = offered_up_to;
  wait_until([] { return helper_pass_depth.load() >= offered_up_to; });
}

// The helper offers nothing until the main thread is held at a depth; then
// it completes the depth given and no more. Whether that depth is the main
// thread's own or the next, the main thread takes it: it searches next to
// nothing more, and the list it hands back is the helper's, every move scored
// and the illegal ones marked as the main thread marks them, so the move
// choice works as ever.
TEST(Threads, MainThreadTakesTheDepthAHelperCompletedFirst) {
  struct held_case {
    const char* fen;
    int main_depth;
    int helper_depth;  // also the limit
    const char* best;  // nullptr: any
  };
  const held_case cases[] = {
      {MIDDLE_GAME, 6, 7, nullptr},
      {MIDDLE_GAME, 7, 7, nullptr},
      // In check: most root moves are illegal; the knight takes the queen.
      {"4k3/8/8/4q3/8/5N2/8/R3K3 w - - 0 1", 8, 9, "f3e5"},
  };
  ASSERT_EQ(set_search_threads(2), 1);
  set_helper_pass_hook(pass_hook);
  for (const held_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fen << " at " << c.main_depth);
    board b = root_board(c.fen);
    reset_helper_watch();
    release = 0;
    held_at = c.main_depth;
    offered_up_to = c.helper_depth;
    hold_main_thread(main_at_held_depth, let_the_helper_get_there);
    const int taken = helper_passes_taken;
    const root_run r = run_root(&b, c.helper_depth, MODE_THINK);
    const uint32_t main_nodes = thread_state.nodes_searched;
    EXPECT_EQ(helper_passes_taken - taken, 1);
    wait_for_helpers();
    set_clock_source(nullptr);
    ASSERT_TRUE(held_once);
    ASSERT_EQ(helper_pass_depth.load(), c.helper_depth);
    EXPECT_EQ(r.depth, c.helper_depth);
    // The depth after the one taken, as an analysis's "." shows it.
    EXPECT_EQ(iteration_counter, c.helper_depth + 1);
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
    // The depth's line is the helper's, collected as it searched: it outlives the tables.
    clear_hash_tables();
    move line[MAX_PV_LENGTH];
    EXPECT_GE(principal_variation(&at_root, root_entry_move(r.list[best]), line, MAX_PV_LENGTH,
                                  c.helper_depth),
              c.helper_depth / 2);
  }
  set_helper_pass_hook(nullptr);
  set_search_threads(1);
}

// A helper's pass belongs to its search: after a search in which a helper
// completed depth 6, a search limited to depth 3 still reports depth 3.
TEST(Threads, APassOfTheLastSearchIsNotTaken) {
  ASSERT_EQ(set_search_threads(2), 1);
  board first = root_board(MIDDLE_GAME);
  hold_main_thread([] { return helpers_running(); },
                   [] { wait_until([] { return helper_pass_depth.load() >= 6; }); });
  run_root(&first, 7, MODE_THINK);
  wait_for_helpers();
  ASSERT_TRUE(held_once);
  ASSERT_GE(helper_pass_depth.load(), 6);
  set_clock_source(nullptr);
  board second = root_board("4k3/8/8/4q3/8/5N2/8/R3K3 w - - 0 1");
  const root_run r = run_root(&second, 3, MODE_THINK);
  wait_for_helpers();
  EXPECT_EQ(r.depth, 3);
  set_search_threads(1);
}

// A taken pass counts its depth towards the fifty-move rule as the main
// thread's own would: five plies before the rule every line is soon a draw,
// and the search stops at the helper's depth 7, not three depths later.
TEST(Threads, ATakenPassCountsTowardsTheFiftyMoveRule) {
  const char* const fen = "8/8/3k4/8/8/4K3/8/7R w - - 95 80";
  board alone = root_board(fen);
  const root_run one = run_root(&alone, 12, MODE_THINK);
  ASSERT_LE(one.depth, 7) << one.output;  // the rule at work on one thread

  ASSERT_EQ(set_search_threads(2), 1);
  set_helper_pass_hook(pass_hook);
  board b = root_board(fen);
  reset_helper_watch();
  release = 0;
  held_at = 2;
  offered_up_to = 7;
  hold_main_thread(main_at_held_depth, let_the_helper_get_there);
  const root_run r = run_root(&b, 12, MODE_THINK);
  wait_for_helpers();
  set_clock_source(nullptr);
  set_helper_pass_hook(nullptr);
  ASSERT_TRUE(held_once);
  EXPECT_EQ(r.depth, 7);
  EXPECT_EQ(best_so_far, 0);
  set_search_threads(1);
}

// With more threads than cores the helpers could keep the main thread, and
// with it the clock, from running. A helper that finds the main thread's last
// poll older than MAIN_LATE_MS waits for the next one: here the main thread
// is held in a clock reading while the clock moves on a second, and goes on
// only once the helper waits for it; the search then ends as ever.
TEST(Threads, HelpersWaitForALateMainThread) {
  ASSERT_EQ(set_search_threads(2), 1);
  board b = root_board(MIDDLE_GAME);
  static bool helper_waited;
  helper_waited = false;
  hold_main_thread([] { return helpers_running(); },
                   [] {
                     clock_ms = 1000;
                     helper_waited = wait_until([] { return helpers_yielding() == 1; });
                   });
  const root_run r = run_root(&b, 6, MODE_THINK);
  wait_for_helpers();
  set_clock_source(nullptr);
  ASSERT_TRUE(held_once);
  EXPECT_TRUE(helper_waited);
  EXPECT_EQ(helpers_yielding(), 0);
  EXPECT_EQ(r.depth, 6);
  set_search_threads(1);
}

}  // namespace

#include "search/threads.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/tables.h"
#include "search/hash.h"
#include "search/picker.h"
#include "search/repetition.h"
#include "search/root.h"
#include "search/search.h"
#include "search/state.h"
#include "search/stats.h"
#include "search/thread.h"
#include "search/time.h"

namespace {

constexpr int ILLEGAL = KING_CAPTURE_SCORE;

struct helper {
  std::thread thread;
  search_thread* record = nullptr;  // the helper's thread_state, once it runs
  int index = 0;                    // 1, 2, ...: the main thread is 0
  bool leave = false;               // end the thread
  bool failed = false;              // its tables could not be had
  uint64_t seen = 0;                // the last job it took
};

// The job of the running search, written by the main thread while every
// helper is idle and read by the helpers after they wake.
struct helper_job {
  board root{};
  std::vector<root_move_entry> list;
  int depth_limit = 0;
  int killer_size = 0;
  std::vector<repetition_entry> repetitions;  // the game's, up to the root
};

// Never destroyed: a fatal exit must not meet joinable threads in a
// destructor, nor wait in one for a helper blocked on a condition variable.
std::mutex& pool_mutex = *new std::mutex;
std::condition_variable& wake = *new std::condition_variable;  // a new job, or a helper must leave
std::condition_variable& done = *new std::condition_variable;  // a helper went idle or started
std::vector<std::unique_ptr<helper>>& helpers = *new std::vector<std::unique_ptr<helper>>;
helper_job job;
uint64_t job_number = 0;
int busy = 0;  // helpers still on the current job
// Main thread only. running: between start_helpers and stop_helpers;
// stopping: from stop_helpers until wait_for_helpers has seen them all idle.
bool running = false;
bool stopping = false;
int wanted_threads = 1;
std::atomic<helper_hook> leaving_hook{nullptr};
std::atomic<helper_pass_hook> pass_hook{nullptr};
// The scores of the deepest root pass a helper completed in this job.
std::mutex& pass_mutex = *new std::mutex;
std::vector<root_move_entry>& pass_list = *new std::vector<root_move_entry>;
std::vector<pv_line>& pass_lines = *new std::vector<pv_line>;

// The main thread's last poll (now_ms), its number of polls, and the helpers
// waiting for the next (on the count itself: waking them takes no lock).
// Sequentially consistent: a helper that counts itself in and then reads the
// polls, and the main thread that counts a poll and then reads the helpers,
// never both miss the other.
std::atomic<int32_t> main_poll_ms{0};
std::atomic<uint32_t> main_polls{0};
std::atomic<int> yielding{0};

void wake_yielding_helpers() {
  main_polls.fetch_add(1);
  if (yielding.load() != 0) main_polls.notify_all();
}

// A helper completed a root pass of depth: offered to the main thread unless
// another helper got as deep first. The list is the job's, so the sizes agree.
void publish_pass(const std::vector<root_move_entry>& list, const std::vector<pv_line>& lines,
                  int depth) {
  std::lock_guard<std::mutex> lock(pass_mutex);
  if (depth <= helper_pass_depth.load(std::memory_order_relaxed)) return;
  std::copy(list.begin(), list.end(), pass_list.begin());
  std::copy(lines.begin(), lines.end(), pass_lines.begin());
  helper_pass_depth.store(depth, std::memory_order_release);
}

// The root move's record, undo fields from the board.
move root_move(const board* b, const root_move_entry& e) {
  move m = root_entry_move(e);
  fill_undo(b, &m);
  return m;
}

// Depth after depth over the root moves, the best of the last depth first,
// in a window around the last depth's score that widens on a fail. Odd
// helpers start a ply deeper than the main thread, so the threads spread
// over two depths instead of repeating one search. As in the main thread, a
// move that equals the best so far gets its exact score, so a pass the main
// thread takes keeps its ties for the tie-break.
void helper_search(board* b, std::vector<root_move_entry>& list, int depth_limit, int index) {
  clear_history_table();
  clear_move_history();
  reset_search_statistics();
  std::vector<int> order(list.size());
  for (size_t i = 0; i < order.size(); i++) order[i] = static_cast<int>(i);
  std::vector<pv_line> lines(list.size());
  int last = 0;
  bool have_last = false;
  for (int depth = 2 + (index & 1); depth <= depth_limit; depth++) {
    int window = 40;
    thread_state.sel_depth = 0;
    for (;;) {
      std::stable_sort(order.begin(), order.end(),
                       [&](int x, int y) { return list[x].score > list[y].score; });
      const bool aspire = have_last && last > -MATE_BOUND && last < MATE_BOUND && window < 1000;
      const int alpha_start = aspire ? last - window : -MATE_SCORE;
      const int beta = aspire ? last + window : MATE_SCORE;
      int alpha = alpha_start;
      int best = -MATE_SCORE;
      bool first = true;
      for (int i : order) {
        root_move_entry& e = list[i];
        if (e.score == -ILLEGAL) continue;
        move m = root_move(b, e);
        make_move(b, &m, depth);
        move scratch{};
        int v;
        bool child_line = true;
        pv_clear(&thread_state.pv, 1);
        if (first) {
          v = -alpha_beta(b, -beta, -alpha, depth - 1, 1, 1, 0, 0, 0, 1, &scratch);
        } else {
          v = -alpha_beta(b, -alpha - 1, -alpha, depth - 1, 1, 1, 0, 0, 0, 0, &scratch);
          child_line = v > alpha && v < beta && v != -ILLEGAL;
          if (child_line) v = -alpha_beta(b, -beta, -alpha, depth - 1, 1, 1, 0, 0, 0, 1, &scratch);
        }
        unmake_move(b, &m, depth);
        if (search_stopped()) return;
        pv_root_line(thread_state.pv, m, child_line, &lines[i]);
        if (v == -ILLEGAL) {
          e.score = -ILLEGAL;  // never searched again
          continue;
        }
        first = false;
        e.score = v;
        if (v > best) best = v;
        if (v - 1 > alpha) alpha = v - 1;
        if (v >= beta) break;
      }
      if (first) return;  // no legal move
      if (aspire && (best <= alpha_start || best >= beta)) {
        window *= 4;
        continue;
      }
      last = best;
      have_last = true;
      if (const helper_pass_hook hook = pass_hook.load()) hook(index, depth);
      publish_pass(list, lines, depth);
      break;
    }
  }
}

void helper_main(helper* h, int killer_size) {
  thread_state.helper = h->index;
  alloc_killer_table((killer_size - 1) / 2);
  const bool ready = alloc_pawn_hashtable() && thread_state.killer_table;
  {
    std::lock_guard<std::mutex> lock(pool_mutex);
    h->record = &thread_state;
    h->failed = !ready;
    if (!ready) h->leave = true;
  }
  done.notify_all();
  board b{};
  std::vector<root_move_entry> list;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(pool_mutex);
      wake.wait(lock, [h] { return h->leave || h->seen != job_number; });
      if (h->leave) break;
      h->seen = job_number;
    }
    // The job stays as it is until every helper is idle again, so the copies
    // need no lock: a hundred helpers woken at once do not queue for one.
    b = job.root;
    list = job.list;
    // The game's keys up to the root: draws by repetition hold in the
    // helper's search as in the main thread's.
    copy_repetition_list(job.repetitions.data(), static_cast<int>(job.repetitions.size()), 1000);
    yield_to_late_main_thread();
    helper_search(&b, list, job.depth_limit, h->index);
    __atomic_store_n(&thread_state.published_nodes, thread_state.nodes_searched, __ATOMIC_RELAXED);
    if (const helper_hook hook = leaving_hook.load()) hook(h->index);
    {
      std::lock_guard<std::mutex> lock(pool_mutex);
      --busy;
    }
    done.notify_all();
  }
  free_killer_table();
  free_pawn_hashtable();
  free_repetition_list();
}

// Starts or ends helpers until there are n - 1; the pool is idle.
int resize_pool(int n) {
  int ok = 1;
  while (static_cast<int>(helpers.size()) > n - 1) {
    std::unique_ptr<helper> h = std::move(helpers.back());
    helpers.pop_back();
    {
      std::lock_guard<std::mutex> lock(pool_mutex);
      h->leave = true;
    }
    wake.notify_all();
    h->thread.join();
  }
  while (static_cast<int>(helpers.size()) < n - 1) {
    auto h = std::make_unique<helper>();
    h->index = static_cast<int>(helpers.size()) + 1;
    h->seen = job_number;
    helper* raw = h.get();
    try {
      h->thread = std::thread(helper_main, raw, thread_state.killer_table_size);
    } catch (const std::system_error&) {
      ok = 0;
      break;
    }
    bool failed = false;
    {
      std::unique_lock<std::mutex> lock(pool_mutex);
      done.wait(lock, [raw] { return raw->record != nullptr; });
      failed = raw->failed;
    }
    if (failed) {
      h->thread.join();
      ok = 0;
      break;
    }
    helpers.push_back(std::move(h));
  }
  return ok;
}

}  // namespace

std::atomic<int> helper_pass_depth{0};
int helper_pass_wanted = INT_MAX;

int take_helper_pass(root_move_entry* list, pv_line* lines, int count) {
  std::lock_guard<std::mutex> lock(pass_mutex);
  const int n = std::min(count, static_cast<int>(pass_list.size()));
  for (int i = 0; i < n; i++) {
    list[i].score = pass_list[i].score == -ILLEGAL ? ILLEGAL : pass_list[i].score;
    lines[i] = pass_lines[i];
  }
  return helper_pass_depth.load(std::memory_order_relaxed);
}

void main_thread_polled() {
  main_poll_ms.store(now_ms(), std::memory_order_relaxed);
  wake_yielding_helpers();
}

void yield_to_late_main_thread() {
  const uint32_t polls = main_polls.load();
  const int32_t last = main_poll_ms.load(std::memory_order_relaxed);
  if (static_cast<int32_t>(static_cast<uint32_t>(now_ms()) - static_cast<uint32_t>(last)) <= MAIN_LATE_MS)
    return;
  yielding.fetch_add(1);
  while (main_polls.load() == polls && helpers_stop.load() == 0) main_polls.wait(polls);
  yielding.fetch_sub(1);
}

int helpers_yielding() { return yielding.load(); }

int search_threads() { return wanted_threads; }

int set_search_threads(int n) {
  wanted_threads = n;
  if (running) return 1;
  wait_for_helpers();
  const int ok = resize_pool(n);
  wanted_threads = static_cast<int>(helpers.size()) + 1;
  return ok;
}

void end_search_threads() {
  stop_helpers();
  wait_for_helpers();
  resize_pool(1);
}

void start_helpers(const board* b, const root_move_entry* list, int count, int depth_limit) {
  wait_for_helpers();
  helper_pass_depth.store(0, std::memory_order_relaxed);
  if (static_cast<int>(helpers.size()) != wanted_threads - 1) {
    resize_pool(wanted_threads);
    wanted_threads = static_cast<int>(helpers.size()) + 1;
  }
  if (helpers.empty()) return;
  {
    std::lock_guard<std::mutex> lock(pool_mutex);
    job.root = *b;
    job.list.assign(list, list + (count > 0 ? count : 0));
    job.depth_limit = depth_limit;
    pass_list = job.list;
    pass_lines.assign(job.list.size(), pv_line{});
    const int n = b->half_move_number;
    job.repetitions.assign(thread_state.repetition_list,
                           thread_state.repetition_list + std::min(n + 1, thread_state.repetition_list_size));
    for (auto& h : helpers) {
      __atomic_store_n(&h->record->published_nodes, 0u, __ATOMIC_RELAXED);
      __atomic_store_n(&h->record->published_sel_depth, 0, __ATOMIC_RELAXED);
    }
    main_poll_ms.store(now_ms(), std::memory_order_relaxed);
    busy = static_cast<int>(helpers.size());
    ++job_number;
    running = true;
  }
  wake.notify_all();
}

void stop_helpers() {
  helper_pass_wanted = INT_MAX;
  if (!running) return;
  helpers_stop.store(1);
  wake_yielding_helpers();
  running = false;
  stopping = true;
}

void wait_for_helpers() {
  if (!stopping) return;
  {
    std::unique_lock<std::mutex> lock(pool_mutex);
    done.wait(lock, [] { return busy == 0; });
  }
  stopping = false;
  helpers_stop.store(0, std::memory_order_relaxed);
  for (auto& h : helpers) add_thread_statistics(h->record);
}

void set_helper_leaving_hook(helper_hook hook) { leaving_hook = hook; }
void set_helper_pass_hook(helper_pass_hook hook) { pass_hook = hook; }

bool helpers_running() { return running; }

uint32_t nodes_all_threads() {
  uint32_t n = thread_state.nodes_searched;
  if (running || stopping)
    for (auto& h : helpers) n += __atomic_load_n(&h->record->published_nodes, __ATOMIC_RELAXED);
  return n;
}

int sel_depth_all_threads() {
  int deepest = thread_state.sel_depth;
  if (running || stopping)
    for (auto& h : helpers)
      deepest = std::max(deepest, __atomic_load_n(&h->record->published_sel_depth, __ATOMIC_RELAXED));
  return deepest;
}

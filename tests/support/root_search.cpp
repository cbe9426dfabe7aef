/*
 * Runs a whole iterative deepening search on one position under a clock the test controls, and
 * hands back the root entries, depth, node counts and captured output. root_board comes first: it
 * resets the engine and freezes the clock at 0, so a ticking clock has to be asked for after it.
 * run_root then builds the root list, searches and copies the list before freeing it.
 */
#include "support/root_search.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "board/fen.h"
#include "board/notation.h"
#include "board/tables.h"
#include "search/iterate.h"
#include "search/root.h"
#include "search/stats.h"
#include "search/time.h"
#include "support/root_signature.h"

namespace {

// Helpers read the clock too (to see whether the main thread is late).
std::atomic<int64_t> clock_now{0};
std::atomic<int> clock_step{0};

// Returns the time before the step is added: from 0 with step 5 the readings are 0, 5, 10.
int64_t stepping_clock() { return clock_now.fetch_add(clock_step); }

}  // namespace

void root_clock_step(int step) {
  clock_step = step;
  set_clock_source(stepping_clock);
}

board root_board(const char* fen) {
  root_signature::reset_engine();
  clock_now = 0;
  root_clock_step(0);
  board b;
  std::memset(&b, 0, sizeof b);
  EXPECT_TRUE(set_board_from_fen(&b, fen)) << fen;
  return b;
}

root_run run_root(board* b, int depth_limit, int mode, bool poll_first) {
  root_run r;
  root_move_entry* list = nullptr;
  int count = 0;
  build_root_move_list(b, &list, &count);
  reset_search_statistics();
  // Wraps to 4294966297, so in 32-bit unsigned arithmetic node count 1 is already 1000 past it.
  if (poll_first) thread_state.last_poll_nodes = 0u - 999u;
  testing::internal::CaptureStdout();
  start_engine_clock();
  r.state = iterative_deepening(b, list, count, depth_limit, mode, &r.depth, &r.nodes_last,
                                &r.nodes_earlier, 0);
  stop_engine_clock();
  r.output = testing::internal::GetCapturedStdout();
  r.list.assign(list, list + count);
  free_root_move_list(list);
  return r;
}

std::string root_entry_text(const root_move_entry& e) {
  move m{};
  m.from_square = static_cast<int8_t>(first_bit(e.from_bit));
  m.to_square = static_cast<int8_t>(first_bit(e.to_bit));
  m.moving_piece = static_cast<int8_t>(e.type);
  m.move_type = static_cast<uint8_t>(e.move_type);
  char text[16] = {};
  move_to_text(&m, text);
  return text;
}

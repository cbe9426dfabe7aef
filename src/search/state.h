// What the current search is doing, shared by the search, the clocks and input polling.
#pragma once

#include <atomic>

#include "search/thread.h"

struct board;
struct move;
struct root_move_entry;

constexpr int SEARCH_THINKING = 0x01;
constexpr int SEARCH_FINDING_PONDER_MOVE = 0x02;
constexpr int SEARCH_PONDERING = 0x04;
constexpr int SEARCH_ABORTED = 0x08;
constexpr int SEARCH_PREDICTION_MISSED = 0x10;
constexpr int SEARCH_INPUT_DEFERRED = 0x20;
constexpr int SEARCH_COMPLETED = 0x40;
// xboard analyze mode: no clock, no move played, input read whatever the pondering setting.
constexpr int SEARCH_ANALYZING = 0x80;

// Main thread only.
extern int search_state;
// The main thread's stop flag: set by the clock, the input and the end of
// its search, read by its search at every node. SEARCH_TAKES_HELPER_PASS
// unwinds only the depth under way: a helper has completed it.
extern std::atomic<int> search_aborted;
constexpr int SEARCH_TAKES_HELPER_PASS = 2;
// The helpers' stop flag: raised by the main thread when its search ends and
// lowered once every helper is idle again. Apart from search_aborted, so that
// the main thread may send its move, clear its own flag and search again
// while a helper is still unwinding.
extern std::atomic<int> helpers_stop;

// Whether the calling thread's search must unwind.
inline bool search_stopped() {
  return (thread_state.helper ? helpers_stop : search_aborted).load(std::memory_order_relaxed) != 0;
}

// Set by the game layer, called by the main thread's search only: the input
// seen during a search (every 1000 nodes while pondering is on; it may change
// search_state and search_aborted), and the protocol's report of a completed
// depth (null: none).
using search_poll_hook = void (*)(board* b);
using depth_report_hook = void (*)(board* b, int depth, int score, const root_move_entry* list,
                                   int count);
extern search_poll_hook search_input_poll;
extern depth_report_hook search_depth_report;
// Called by the main thread's root search as each root move of a pass starts:
// the depth, the move and its number in the pass (1 for the first).
using root_move_hook = void (*)(const board* b, int depth, const move& m, int number);
extern root_move_hook search_root_move;

// Set by the game layer, which keeps the record: the move of the game that
// led to b (null: none known), for the recapture rule.
using previous_move_hook = const move* (*)(const board* b);
extern previous_move_hook search_previous_move;

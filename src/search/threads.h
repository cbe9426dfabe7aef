// The helper threads of a search (Lazy SMP). The main thread runs the
// search as ever and alone owns the clock, the input, the output, the move
// choice and the decision to stop; the helpers search the same root moves
// with their own records (search/thread.h) and feed the shared tables; a
// root pass a helper completes before the main thread does is offered to
// the main thread as that depth's result (see helper_pass_ready).
#pragma once

#include <atomic>
#include <climits>
#include <cstdint>

#include "board/board.h"
#include "search/pv.h"
#include "search/root.h"

constexpr int MAX_SEARCH_THREADS = 256;

// Threads a search uses, the main thread included; 1 at start-up.
int search_threads();
// Sets the number of threads (1 .. MAX_SEARCH_THREADS; other values are the
// caller's to refuse). Helpers are started or ended at once when no search
// runs, else before the next search. 0 when a helper could not be started (the pool
// keeps those it has).
int set_search_threads(int n);
// Ends every helper; the program is about to exit.
void end_search_threads();

// Called by iterative_deepening once its set-up is done: every helper
// searches b's root moves up to depth_limit until stop_helpers.
void start_helpers(const board* b, const root_move_entry* list, int count, int depth_limit);
// Tells the helpers to stop and returns at once: the main thread sends its
// move while a helper the system has not run yet is still unwinding.
void stop_helpers();
// Waits until every helper is idle again and adds their counters into the
// calling (main) thread's record: before anything that needs them idle (the
// next search, a change of the pool or the tables, statistics over all
// threads, the exit). Does nothing while a search runs or none was stopped.
void wait_for_helpers();
// Whether helpers are searching now (between start_helpers and stop_helpers).
bool helpers_running();

// The main thread keeps the clock, so it must run: with more threads than
// cores its helpers could starve it for whole seconds. It notes each poll;
// a helper that finds the last one older than MAIN_LATE_MS waits until the
// next one (or the end of the search), so the main thread gets a core.
constexpr int32_t MAIN_LATE_MS = 10;
void main_thread_polled();
void yield_to_late_main_thread();
// Helpers waiting for the main thread to poll now.
int helpers_yielding();

// Called by each helper after its search, before it counts as idle (tests
// hold a helper there); null for none.
using helper_hook = void (*)(int index);
void set_helper_leaving_hook(helper_hook hook);
// Called by a helper for each root pass it completes, before it offers it
// (tests hold a helper there or look at its record); null for none.
using helper_pass_hook = void (*)(int index, int depth);
void set_helper_pass_hook(helper_pass_hook hook);

// Nodes of the running or last search over all threads: the main thread's
// count and each helper's as it last published it (every 1000 nodes, and
// when it leaves the search) until wait_for_helpers adds them in. Wraps as
// the counters do.
uint32_t nodes_all_threads();
// The deepest ply the threads reached in the depths they are searching (the
// main thread's from the start of its depth, a helper's as of its last poll).
int sel_depth_all_threads();

// The deepest root pass a helper has completed in the running search (0:
// none), and the depth the main thread's iteration is at when it takes such a
// pass as its own (INT_MAX: it takes none). Helpers write the first; the main
// thread alone the second.
extern std::atomic<int> helper_pass_depth;
extern int helper_pass_wanted;

// Whether a helper has completed the main thread's current depth or a deeper
// one; the main thread polls it with the clock.
inline bool helper_pass_ready() {
  return helper_pass_depth.load(std::memory_order_relaxed) >= helper_pass_wanted;
}
// Copies the scores of the deepest pass a helper completed into list (the
// count entries given to start_helpers, in that order; moves the helper found
// illegal get the main thread's mark for them), and each move's line of that
// pass into lines, and answers its depth.
int take_helper_pass(root_move_entry* list, pv_line* lines, int count);

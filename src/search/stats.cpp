/*
 * Keeps the search's counters by lifetime: a reset zeroes what the calling thread counted in one
 * search, while the totals defined here run on. A helper's record is emptied once its search is
 * over, so that nothing is counted twice.
 */
#include "search/stats.h"

#include <initializer_list>

#include "eval/eval_thread.h"
#include "eval/pawns.h"


uint64_t hash_probes_total = 0;
uint64_t hash_useful_total = 0;
int64_t total_nodes = 0;
int64_t total_search_ms = 0;
int64_t ebf_nodes_last = 0;
int64_t ebf_nodes_earlier = 0;
int thinking_searches = 0;
int depth_total = 0;
int aborted_searches = 0;
int helper_passes_taken = 0;
int vain_thinking_ms = 0;
int well_used_ponder_ms = 0;
int successful_predictions = 0;
int failed_predictions = 0;

void reset_search_statistics() {
  thread_state.nodes_searched = 0;
  thread_state.quiescence_nodes = 0;
  thread_state.futility_pruned = 0;
  thread_state.hash_probes = 0;
  thread_state.hash_cutoffs = 0;
  thread_state.hash_move_hits = 0;
  thread_state.hash_bound_hits = 0;
  thread_state.hash_null_hints = 0;
  // Must fall to zero together with nodes_searched: with 0 nodes and a last poll at 5000, the
  // unsigned difference in nodes_since_poll would be 4294962296.
  thread_state.last_poll_nodes = 0;
  eval_state.pawn_hash_probes = 0;
  eval_state.pawn_hash_hits = 0;
}

void add_thread_statistics(search_thread* h) {
  // The main thread's counters of the search may have been reset for the
  // next search by now: the helper's go into the totals only.
  hash_probes_total += h->hash_probes;
  // The first operand is widened, so the four 32-bit counters are summed in 64 bits and cannot
  // wrap.
  hash_useful_total += static_cast<uint64_t>(h->hash_cutoffs) + h->hash_move_hits + h->hash_bound_hits +
                       h->hash_null_hints;
  search_thread& t = thread_state;
  // Moved rather than copied: the helper's next hand-over must not add them again.
  for (auto field : {&search_thread::null_move_tries, &search_thread::null_move_cutoffs,
                     &search_thread::lmr_tries, &search_thread::lmr_accepted,
                     &search_thread::beta_cutoffs, &search_thread::first_move_cutoffs}) {
    t.*field += h->*field;
    h->*field = 0;
  }
  for (auto field : {&search_thread::nodes_searched, &search_thread::quiescence_nodes,
                     &search_thread::futility_pruned, &search_thread::hash_probes,
                     &search_thread::hash_cutoffs, &search_thread::hash_move_hits,
                     &search_thread::hash_bound_hits, &search_thread::hash_null_hints})
    h->*field = 0;
  h->last_poll_nodes = 0;
  __atomic_store_n(&h->published_nodes, 0u, __ATOMIC_RELAXED);
}

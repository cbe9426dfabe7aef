#include "search/stats.h"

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
  thread_state.last_poll_nodes = 0;
  thread_state.pawn_hash_probes = 0;
  thread_state.pawn_hash_hits = 0;
}

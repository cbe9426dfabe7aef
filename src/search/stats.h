// Search statistics: per-search counters and the totals since start-up.
#pragma once

#include <cstdint>

#include "search/thread.h"

inline int32_t counter_value(uint32_t c) { return static_cast<int32_t>(c); }

// Nodes since the last poll; the unsigned difference stays right across a wrap.
inline uint32_t nodes_since_poll() { return thread_state.nodes_searched - thread_state.last_poll_nodes; }

// Totals since start-up, never reset, kept by the main thread. The search
// threads count their own nodes and cut-offs in their search_thread record.
extern uint64_t hash_probes_total;
extern uint64_t hash_useful_total;
extern int64_t total_nodes;      // thinking searches only
extern int64_t total_search_ms;  // thinking searches only
extern int64_t ebf_nodes_last;
extern int64_t ebf_nodes_earlier;
extern int thinking_searches;
extern int depth_total;
extern int aborted_searches;
extern int helper_passes_taken;  // depths the main thread took from a helper
extern int vain_thinking_ms;
extern int well_used_ponder_ms;
extern int successful_predictions;  // counted by the engine turn
extern int failed_predictions;

// Zeroes the calling thread's per-search counters (search/thread.h).
// Called by build_root_move_list.
void reset_search_statistics();
// Adds a helper's counters into the start-up totals (its search's hash use)
// and the calling thread's record (its all-time ones) and zeroes them there;
// the helper is idle. Its nodes are counted by nodes_all_threads.
void add_thread_statistics(search_thread* helper);

// Search statistics: per-search counters and the totals since start-up.
#pragma once

#include <cstdint>

// Per-search counters, zeroed by reset_search_statistics when the root move
// list is built. Kept unsigned so long searches wrap instead of overflowing;
// read them through counter_value, which gives the signed 32-bit count.
extern uint32_t nodes_searched;    // every alpha-beta and quiescence node
extern uint32_t quiescence_nodes;  // quiescence nodes
extern uint32_t futility_pruned;   // moves pruned by futility
extern uint32_t hash_probes;       // calls of probe_hash
extern uint32_t hash_cutoffs;      // probes that returned HASH_CUTOFF
extern uint32_t hash_move_hits;    // probes that delivered a hash or refutation move
extern uint32_t hash_bound_hits;   // other probes that narrowed alpha or beta
extern uint32_t hash_null_hints;   // other probes that cleared null_move_ok
extern uint32_t last_poll_nodes;   // nodes_searched at the last poll

inline int32_t counter_value(uint32_t c) { return static_cast<int32_t>(c); }

// Nodes since the last poll; the unsigned difference stays right across a wrap.
inline uint32_t nodes_since_poll() { return nodes_searched - last_poll_nodes; }

// Totals since start-up, never reset. The ratio counters are 64-bit so that
// the printed rates stay right in a long session.
extern uint64_t hash_probes_total;
extern uint64_t hash_useful_total;
extern uint64_t null_move_tries;
extern uint64_t null_move_cutoffs;
extern uint64_t lmr_tries;
extern uint64_t lmr_accepted;
extern uint64_t beta_cutoffs;
extern uint64_t first_move_cutoffs;
extern int64_t total_nodes;      // thinking searches only
extern int64_t total_search_ms;  // thinking searches only
extern int64_t ebf_nodes_last;
extern int64_t ebf_nodes_earlier;
extern int thinking_searches;
extern int depth_total;
extern int aborted_searches;
extern int vain_thinking_ms;
extern int well_used_ponder_ms;

// Zeroes the per-search counters above and the pawn hash counters
// (pawn_hash_probes, pawn_hash_hits). Called by build_root_move_list.
void reset_search_statistics();

#include "search/stats.h"

#include "eval/pawns.h"

uint32_t nodes_searched = 0;
uint32_t quiescence_nodes = 0;
uint32_t futility_pruned = 0;
uint32_t hash_probes = 0;
uint32_t hash_cutoffs = 0;
uint32_t hash_move_hits = 0;
uint32_t hash_bound_hits = 0;
uint32_t hash_null_hints = 0;
uint32_t last_poll_nodes = 0;

uint64_t hash_probes_total = 0;
uint64_t hash_useful_total = 0;
uint64_t null_move_tries = 0;
uint64_t null_move_cutoffs = 0;
uint64_t lmr_tries = 0;
uint64_t lmr_accepted = 0;
uint64_t beta_cutoffs = 0;
uint64_t first_move_cutoffs = 0;
int64_t total_nodes = 0;
int64_t total_search_ms = 0;
int64_t ebf_nodes_last = 0;
int64_t ebf_nodes_earlier = 0;
int thinking_searches = 0;
int depth_total = 0;
int aborted_searches = 0;
int vain_thinking_ms = 0;
int well_used_ponder_ms = 0;

void reset_search_statistics() {
  nodes_searched = 0;
  quiescence_nodes = 0;
  futility_pruned = 0;
  hash_probes = 0;
  hash_cutoffs = 0;
  hash_move_hits = 0;
  hash_bound_hits = 0;
  hash_null_hints = 0;
  last_poll_nodes = 0;
  pawn_hash_probes = 0;
  pawn_hash_hits = 0;
}

// What one search thread writes. Each thread has its own record, so a search
// thread never writes what another reads; what the threads share (the
// transposition and refutation tables, the clocks, the stop flags
// search_aborted and helpers_stop, the settings) lives in search/hash.h,
// search/time.h, search/state.h and base/settings.h; what its evaluation
// writes is in its eval_state (eval/eval_thread.h).
#pragma once

#include <cstdint>

#include "search/pv.h"

struct killer_entry;
struct repetition_entry;

struct search_thread {
  int helper{};  // 0 for the main thread, 1, 2, ... for the helpers

  // Counters of the running search, zeroed by reset_search_statistics when
  // the root move list is built. Kept unsigned so long searches wrap instead
  // of overflowing; read them through counter_value (search/stats.h).
  uint32_t nodes_searched{};    // every alpha-beta and quiescence node
  uint32_t quiescence_nodes{};  // quiescence nodes
  uint32_t futility_pruned{};   // moves pruned by futility
  uint32_t hash_probes{};       // calls of probe_hash
  uint32_t hash_cutoffs{};      // probes that returned HASH_CUTOFF
  uint32_t hash_move_hits{};    // probes that delivered a hash or refutation move
  uint32_t hash_bound_hits{};   // other probes that narrowed alpha or beta
  uint32_t hash_null_hints{};   // other probes that cleared null_move_ok
  uint32_t last_poll_nodes{};   // nodes_searched at the last poll
  // A helper's nodes_searched as of its last poll, read by the main thread
  // while the search runs (search/threads.h, nodes_all_threads); written and
  // read with relaxed atomic accesses only, so the record stays a plain copyable one.
  uint32_t published_nodes{};
  // The deepest ply reached in the depth under way, quiescence included, and
  // a helper's as of its last poll (read by the main thread as published_nodes is).
  int sel_depth{};
  int published_sel_depth{};

  // Counted since start-up, never reset; 64-bit so that the printed rates
  // stay right in a long session.
  uint64_t null_move_tries{};
  uint64_t null_move_cutoffs{};
  uint64_t lmr_tries{};
  uint64_t lmr_accepted{};
  uint64_t beta_cutoffs{};
  uint64_t first_move_cutoffs{};

  // Move ordering (search/picker.h). history_table[side][from][to] is kept
  // unsigned so 2^depth additions wrap; the piece histories are
  // [colour][piece type][to-square]. Read them through the accessors there.
  uint32_t history_table[2][64][64]{};
  uint32_t piece_history_good[2][16][64]{};
  uint32_t piece_history_bad[2][16][64]{};
  // 2 * max_depth + 1 entries from alloc_killer_table; plies outside it have
  // no killer.
  killer_entry* killer_table{};
  int killer_table_size{};

  // Keys of the positions on the path, indexed by half_move_number
  // (search/repetition.h, check_repetition): the main thread's list is the game's,
  // a helper's a copy of it up to the root that its search goes on writing.
  repetition_entry* repetition_list{};
  int repetition_list_size = 100;  // capacity in entries

  // The lines below the PV nodes on the path (search/pv.h); last, away from
  // the fields every node reads.
  pv_table pv{};
};

// The calling thread's record. __thread rather than thread_local: the record
// is initialised by constants alone, and other files then reach it with one
// segment-relative access instead of a call to an initialisation wrapper.
extern __thread search_thread thread_state;

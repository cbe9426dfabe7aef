// What one search thread's evaluation writes: its pawn hash table, the record
// of the position being evaluated and that evaluation's endgame class. Each
// thread has its own, beside its search record (search/thread.h).
#pragma once

#include <cstdint>

struct pawn_info;

// Read before any evaluation (a zero record) instead of a null pointer.
extern const pawn_info no_pawn_record;

struct eval_thread {
  pawn_info* pawn_hashtable{};  // PAWN_HASH_ENTRIES entries (eval/pawns.h)
  const pawn_info* current_pawn_info = &no_pawn_record;
  int endgame_kind{};  // eval/endgame.h
  // Pawn hash table use in the running search, zeroed with the search's
  // counters (reset_search_statistics).
  uint32_t pawn_hash_probes{};
  uint32_t pawn_hash_hits{};
};

// The calling thread's record: __thread and constant-initialised, so one
// segment-relative access reaches it, as the search's thread_state.
extern __thread eval_thread eval_state;

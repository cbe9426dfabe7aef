// Transposition, refutation and pawn hash tables.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "board/move.h"
#include "search/state.h"

// Flags of a table entry.
constexpr uint8_t HAS_MOVE = 1;
constexpr uint8_t EXACT = 4;
constexpr uint8_t UPPER_BOUND = 8;
constexpr uint8_t LOWER_BOUND = 16;

// Answers of probe_hash.
constexpr int HASH_MOVE_FOUND = 1;
constexpr int REFUTATION_MOVE_FOUND = 2;
constexpr int HASH_CUTOFF = 4;

constexpr uint32_t TRANSPOSITION_ENTRIES = 1u << 21;
constexpr uint32_t REFUTATION_ENTRIES = 1u << 18;
constexpr uint32_t PAWN_HASH_ENTRIES = 1u << 13;

struct tt_entry {
  uint64_t key;
  int32_t score;  // mate scores relative to this node
  int8_t depth;
  uint8_t flags;  // HAS_MOVE with one bound; 0 = empty
  uint8_t move_from;
  uint8_t move_to;
};

struct refutation_entry {
  uint64_t key;
  int32_t score;
  int8_t depth;
  uint8_t age;    // refutation_age when written; 0 after a clear
  uint8_t flags;  // LOWER_BOUND once written
  uint8_t move_from;
  uint8_t move_to;
};

static_assert(sizeof(tt_entry) == 16, "transposition entry is 16 bytes");
static_assert(sizeof(refutation_entry) == (sizeof(void*) == 8 ? 24 : 20),
              "refutation entry packs as 24 bytes on 64-bit builds, 20 on 32-bit builds");

struct pawn_info;  // entry format belongs to the pawn evaluation

extern tt_entry* transposition_table;
extern refutation_entry* refutation_table;

extern int hashing_enabled;
extern uint8_t refutation_age;

// Draws zobrist_piece, zobrist_castle, zobrist_passant, zobrist_side with random64
// (board/tables.h), in that order.
void draw_zobrist_keys();

// Start-up: allocates the three tables (once; a second call only resets them), clears
// them, draws the Zobrist keys and prints the three size lines. An allocation failure
// prints a message and exits with status 1.
void alloc_hash_tables();
void free_hash_tables();

namespace hash_detail {

constexpr uint64_t TRANSPOSITION_MASK = TRANSPOSITION_ENTRIES - 1;
constexpr uint64_t REFUTATION_MASK = REFUTATION_ENTRIES - 1;

// Mate scores are kept relative to the stored node, not to the root.
inline int score_to_table(int score, int ply) {
  if (score < -MATE_BOUND) return score - ply;
  if (score > MATE_BOUND) return score + ply;
  return score;
}
inline int score_from_table(int score, int ply) {
  if (score < -MATE_BOUND) return score + ply;
  if (score > MATE_BOUND) return score - ply;
  return score;
}

// Fail-high test on a matching refutation entry; true means cut off.
inline bool refutation_cutoff(const refutation_entry& r, int8_t depth, int* alpha, int beta,
                              int* best, int ply, int* score, int pv_node) {
  if (pv_node || r.depth < depth || r.score == 0 || !(r.flags & LOWER_BOUND)) return false;
  int v = score_from_table(r.score, ply);
  if (r.score >= beta) {
    *score = v;
    return true;
  }
  if (v > *best) *best = v;
  if (v > *alpha) *alpha = v;
  return false;
}

}  // namespace hash_detail

// Probes and stores are inline: every node makes them, and the callers'
// constant arguments (a leaf's depth, no PV node) fold away.

// hash_move and refutation_move receive from- and to-square (two bytes each).
inline int probe_hash(int depth, const board* b, uint8_t hash_move[2], uint8_t refutation_move[2],
                      int* alpha, int* beta, int* best, int ply, int* score, int* null_move_ok,
                      int pv_node) {
  // 1.
  if (!hashing_enabled) return 0;

  const uint64_t key = b->hash_key;
  const int8_t d = static_cast<int8_t>(depth);
  using namespace hash_detail;
  const tt_entry& t = transposition_table[key & TRANSPOSITION_MASK];
  const refutation_entry& r = refutation_table[key & REFUTATION_MASK];

  // 2. Transposition miss: only the refutation table can help.
  if (t.key != key) {
    if (r.key != key) return 0;
    if (refutation_cutoff(r, d, alpha, *beta, best, ply, score, pv_node)) return HASH_CUTOFF;
    if (r.flags == 0) return 0;
    refutation_move[0] = r.move_from;
    refutation_move[1] = r.move_to;
    return REFUTATION_MOVE_FOUND;
  }

  // 3. Null-move hint: a shallower bound below beta says a null move would not fail high.
  const int reduction =
      (d > 8 || (d > 6 && b->piece_count[WHITE] >= 3 && b->piece_count[BLACK] >= 3)) ? 3 : 2;
  if ((t.flags & (EXACT | UPPER_BOUND)) && t.depth >= d - reduction && t.score < *beta)
    *null_move_ok = 0;

  // 4. Cut-offs and bounds; a stored 0 is a path-dependent draw and proves nothing.
  if (!pv_node && t.depth >= d && t.score != 0) {
    const int v = score_from_table(t.score, ply);
    if (t.flags & EXACT) {
      *score = v;
      return HASH_CUTOFF;
    }
    if (t.flags & UPPER_BOUND) {
      if (t.score <= *alpha) {
        *score = v;
        return HASH_CUTOFF;
      }
      if (v < *beta) *beta = v;
    }
    if (t.flags & LOWER_BOUND) {
      if (t.score >= *beta) {
        *score = v;
        return HASH_CUTOFF;
      }
      if (v > *best) *best = v;
      if (v > *alpha) *alpha = v;
    }
  }

  int found = 0;

  // 5. Refutation entry.
  if (r.key == key) {
    if (refutation_cutoff(r, d, alpha, *beta, best, ply, score, pv_node)) return HASH_CUTOFF;
    if (r.flags != 0) {
      refutation_move[0] = r.move_from;
      refutation_move[1] = r.move_to;
      found |= REFUTATION_MOVE_FOUND;
    }
  }

  // 6. Hash move.
  if (t.flags & HAS_MOVE) {
    hash_move[0] = t.move_from;
    hash_move[1] = t.move_to;
    found |= HASH_MOVE_FOUND;
  }

  // 7.
  return found;
}

// m may be null when has_move is 0.
inline void store_hash(int depth, const board* b, const move* m, int has_move, int bound,
                       int ply, int score) {
  // 1. Results of an interrupted search never enter the table.
  if (!hashing_enabled || search_aborted) return;

  // 2. Always replace.
  tt_entry& e = transposition_table[b->hash_key & hash_detail::TRANSPOSITION_MASK];
  e.key = b->hash_key;
  if (has_move) {
    e.move_from = static_cast<uint8_t>(m->from_square);
    e.move_to = static_cast<uint8_t>(m->to_square);
  }
  e.flags = bound ? static_cast<uint8_t>(bound | (has_move ? HAS_MOVE : 0)) : 0;
  e.score = hash_detail::score_to_table(score, ply);
  e.depth = static_cast<int8_t>(depth);
}

inline void store_refutation(int depth, const board* b, const move* m, int ply, int score) {
  // 1.
  if (!hashing_enabled || search_aborted) return;

  // 2. A deeper entry of the current search survives.
  refutation_entry& e = refutation_table[b->hash_key & hash_detail::REFUTATION_MASK];
  if (static_cast<int8_t>(depth) < e.depth && e.age >= refutation_age && e.flags != 0) return;
  e.flags = LOWER_BOUND;
  e.key = b->hash_key;
  e.move_from = static_cast<uint8_t>(m->from_square);
  e.move_to = static_cast<uint8_t>(m->to_square);
  e.score = hash_detail::score_to_table(score, ply);
  e.depth = static_cast<int8_t>(depth);
  e.age = refutation_age;
}

void next_refutation_age();

// The move the tables hold for b (the transposition entry's, else the
// refutation entry's) into from and to; 0 when neither has one. Reads only:
// for the principal variation shown after a search, never inside it.
int table_move(const board* b, uint8_t* from, uint8_t* to);

// Starts loading the entries probe_hash will read for b, so the memory
// latency overlaps the work a node does before its probe.
// x86-64 always has the prefetch instruction; the 32-bit program may not
// assume SSE, which brought it, and there __builtin_prefetch is nothing.
constexpr bool HAS_PREFETCH = sizeof(void*) >= 8;

inline void prefetch_hash_key(uint64_t key) {
  if (!transposition_table || !refutation_table) return;
  __builtin_prefetch(&transposition_table[key & (TRANSPOSITION_ENTRIES - 1)]);
  __builtin_prefetch(&refutation_table[key & (REFUTATION_ENTRIES - 1)]);
}
inline void prefetch_hash(const board* b) { prefetch_hash_key(b->hash_key); }

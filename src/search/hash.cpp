#include "search/hash.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>

#include "board/tables.h"
#include "eval/pawns.h"
#include "search/state.h"
#include "shell/log.h"

tt_entry* transposition_table = nullptr;
refutation_entry* refutation_table = nullptr;
pawn_info* pawn_hashtable = nullptr;

int hashing_enabled = 1;
uint8_t refutation_age = 1;

namespace {

constexpr size_t PAWN_ENTRY_BYTES = sizeof(pawn_info);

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

// The tables are read at random: on 4 KiB pages nearly every probe also
// misses the address translation cache. They are placed on 2 MiB boundaries
// and the system is asked for 2 MiB pages (a hint; without them the tables
// work the same). Zero-filled, as before.
constexpr size_t LARGE_PAGE = size_t{2} << 20;

void* allocate_table(size_t bytes) {
  const size_t rounded = (bytes + LARGE_PAGE - 1) & ~(LARGE_PAGE - 1);
  void* p = nullptr;
  const int error = posix_memalign(&p, LARGE_PAGE, rounded);
  if (error != 0) {
    errno = error;
    report_system_error("Could not allocate the hash tables");
    write_log("Could not allocate the hash tables");
    exit(1);
  }
  madvise(p, rounded, MADV_HUGEPAGE);
  memset(p, 0, rounded);
  return p;
}

}  // namespace

void draw_zobrist_keys() {
  for (int type = 0; type < 6; type++)
    for (int c = 0; c < 2; c++)
      for (int s = 0; s < 64; s++) zobrist_piece[type][c][s] = random64();
  for (int c = 0; c < 2; c++)
    for (int state = 0; state < 5; state++) zobrist_castle[c][state] = random64();
  for (int s = 0; s < 64; s++) zobrist_passant[s] = random64();
  zobrist_side = random64();
}

void alloc_hash_tables() {
  const size_t refutation_bytes = sizeof(refutation_entry) * REFUTATION_ENTRIES;
  const size_t transposition_bytes = sizeof(tt_entry) * TRANSPOSITION_ENTRIES;
  const size_t pawn_bytes = PAWN_ENTRY_BYTES * PAWN_HASH_ENTRIES;

  // 1. Allocate (once per run; the tables are never resized).
  if (!refutation_table)
    refutation_table = static_cast<refutation_entry*>(allocate_table(refutation_bytes));
  if (!transposition_table)
    transposition_table = static_cast<tt_entry*>(allocate_table(transposition_bytes));
  if (!pawn_hashtable) pawn_hashtable = static_cast<pawn_info*>(allocate_table(pawn_bytes));

  // 2. Age 1 with a cleared refutation table.
  refutation_age = 255;
  next_refutation_age();

  // 3.
  hashing_enabled = 1;

  // 4. An entry with flags 0 is never used, so the flags are all that needs clearing.
  for (uint32_t i = 0; i < TRANSPOSITION_ENTRIES; i++) transposition_table[i].flags = 0;
  for (uint32_t i = 0; i < REFUTATION_ENTRIES; i++) refutation_table[i].flags = 0;

  // 5.
  draw_zobrist_keys();

  // 6.
  printf("size of refutation table = %d kb\n", static_cast<int>(refutation_bytes / 1024));
  printf("size of transposition table = %d kb\n", static_cast<int>(transposition_bytes / 1024));
  printf("size of pawn hashtable = %d kb\n", static_cast<int>(pawn_bytes / 1024));
}

void free_hash_tables() {
  free(refutation_table);
  free(transposition_table);
  free(pawn_hashtable);
  refutation_table = nullptr;
  transposition_table = nullptr;
  pawn_hashtable = nullptr;
}

int probe_hash(int depth, const board* b, uint8_t hash_move[2], uint8_t refutation_move[2],
               int* alpha, int* beta, int* best, int ply, int* score, int* null_move_ok,
               int pv_node) {
  // 1.
  if (!hashing_enabled) return 0;

  const uint64_t key = b->hash_key;
  const int8_t d = static_cast<int8_t>(depth);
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

void store_hash(int depth, const board* b, const move* m, int has_move, int bound, int ply,
                int score) {
  // 1. Results of an interrupted search never enter the table.
  if (!hashing_enabled || search_aborted) return;

  // 2. Always replace.
  tt_entry& e = transposition_table[b->hash_key & TRANSPOSITION_MASK];
  e.key = b->hash_key;
  if (has_move) {
    e.move_from = static_cast<uint8_t>(m->from_square);
    e.move_to = static_cast<uint8_t>(m->to_square);
  }
  e.flags = bound ? static_cast<uint8_t>(bound | (has_move ? HAS_MOVE : 0)) : 0;
  e.score = score_to_table(score, ply);
  e.depth = static_cast<int8_t>(depth);
}

void store_refutation(int depth, const board* b, const move* m, int ply, int score) {
  // 1.
  if (!hashing_enabled || search_aborted) return;

  // 2. A deeper entry of the current search survives.
  refutation_entry& e = refutation_table[b->hash_key & REFUTATION_MASK];
  if (static_cast<int8_t>(depth) < e.depth && e.age >= refutation_age && e.flags != 0) return;
  e.flags = LOWER_BOUND;
  e.key = b->hash_key;
  e.move_from = static_cast<uint8_t>(m->from_square);
  e.move_to = static_cast<uint8_t>(m->to_square);
  e.score = score_to_table(score, ply);
  e.depth = static_cast<int8_t>(depth);
  e.age = refutation_age;
}

void next_refutation_age() {
  if (refutation_age == 255) {
    refutation_age = 1;
    for (uint32_t i = 0; i < REFUTATION_ENTRIES; i++) {
      refutation_table[i].key = 0;
      refutation_table[i].age = 0;
    }
    return;
  }
  refutation_age++;
}

int table_move(const board* b, uint8_t* from, uint8_t* to) {
  if (!transposition_table || !refutation_table) return 0;
  const tt_entry& t = transposition_table[b->hash_key & TRANSPOSITION_MASK];
  if (t.key == b->hash_key && (t.flags & HAS_MOVE)) {
    *from = t.move_from;
    *to = t.move_to;
    return 1;
  }
  const refutation_entry& r = refutation_table[b->hash_key & REFUTATION_MASK];
  if (r.key == b->hash_key && r.flags != 0) {
    *from = r.move_from;
    *to = r.move_to;
    return 1;
  }
  return 0;
}

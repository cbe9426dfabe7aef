// Transposition, refutation and pawn hash tables.
#pragma once

#include <atomic>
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

// Sizes at start-up; the Hash setting (resize_hash_tables) changes the first two.
constexpr uint32_t TRANSPOSITION_ENTRIES = 1u << 21;
constexpr uint32_t REFUTATION_ENTRIES = 1u << 18;
constexpr int DEFAULT_HASH_MB = 32;                // the transposition table at start-up
constexpr int MAX_HASH_MB = sizeof(void*) >= 8 ? 16384 : 1024;

// An entry as the search reads it.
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

// A 64-bit value held as whole machine words (one on x86-64, two on i386),
// each read and written in one access.
struct table_word {
  uintptr_t part[8 / sizeof(uintptr_t)];
};

inline uint64_t load_word(const table_word& w) {
  uint64_t v = __atomic_load_n(&w.part[0], __ATOMIC_RELAXED);
  if constexpr (sizeof(uintptr_t) < 8)
    v |= uint64_t{__atomic_load_n(&w.part[sizeof(uintptr_t) < 8 ? 1 : 0], __ATOMIC_RELAXED)} << 32;
  return v;
}

inline void store_word(table_word& w, uint64_t v) {
  __atomic_store_n(&w.part[0], static_cast<uintptr_t>(v), __ATOMIC_RELAXED);
  if constexpr (sizeof(uintptr_t) < 8)
    __atomic_store_n(&w.part[sizeof(uintptr_t) < 8 ? 1 : 0], static_cast<uintptr_t>(v >> 32),
                     __ATOMIC_RELAXED);
}

// The slots of the shared tables, written by every search thread without a
// lock. The key is stored xor the data: a slot whose words come from two
// stores that raced (or were read while one was under way) matches no
// position's key and reads as a miss, so a torn entry never hands a search a
// wrong move or score (and a move from a table is checked for legality anyway).
// Data of a transposition slot: score, depth << 32, flags << 40, from << 48,
// to << 56; of a refutation slot: score, depth << 32, age << 40,
// flags << 48, from << 56, and the to-square in its own word.
struct tt_slot {
  table_word check;  // key ^ data
  table_word data;
};

struct refutation_slot {
  table_word check;  // key ^ data ^ to
  table_word data;
  uintptr_t to;
};

static_assert(sizeof(tt_slot) == 16, "transposition entry is 16 bytes");
static_assert(sizeof(refutation_slot) == (sizeof(void*) == 8 ? 24 : 20),
              "refutation entry is 24 bytes on 64-bit builds, 20 on 32-bit builds");

inline tt_entry load_tt(const tt_slot& s) {
  const uint64_t d = load_word(s.data);
  return {load_word(s.check) ^ d, static_cast<int32_t>(static_cast<uint32_t>(d)), static_cast<int8_t>(d >> 32),
          static_cast<uint8_t>(d >> 40), static_cast<uint8_t>(d >> 48), static_cast<uint8_t>(d >> 56)};
}

inline uint64_t tt_data(int32_t score, int8_t depth, uint8_t flags, uint8_t from, uint8_t to) {
  return uint64_t{static_cast<uint32_t>(score)} | uint64_t{static_cast<uint8_t>(depth)} << 32 |
         uint64_t{flags} << 40 | uint64_t{from} << 48 | uint64_t{to} << 56;
}

inline void save_tt(tt_slot& s, const tt_entry& e) {
  const uint64_t d = tt_data(e.score, e.depth, e.flags, e.move_from, e.move_to);
  store_word(s.data, d);
  store_word(s.check, e.key ^ d);
}

inline refutation_entry load_refutation(const refutation_slot& s) {
  const uint64_t d = load_word(s.data);
  const uintptr_t to = __atomic_load_n(&s.to, __ATOMIC_RELAXED);
  return {load_word(s.check) ^ d ^ to,          static_cast<int32_t>(static_cast<uint32_t>(d)),
          static_cast<int8_t>(d >> 32),         static_cast<uint8_t>(d >> 40),
          static_cast<uint8_t>(d >> 48),        static_cast<uint8_t>(d >> 56),
          static_cast<uint8_t>(to)};
}

inline void save_refutation(refutation_slot& s, const refutation_entry& e) {
  const uint64_t d = uint64_t{static_cast<uint32_t>(e.score)} | uint64_t{static_cast<uint8_t>(e.depth)} << 32 |
                     uint64_t{e.age} << 40 | uint64_t{e.flags} << 48 | uint64_t{e.move_from} << 56;
  store_word(s.data, d);
  __atomic_store_n(&s.to, uintptr_t{e.move_to}, __ATOMIC_RELAXED);
  store_word(s.check, e.key ^ d ^ e.move_to);
}

struct pawn_info;  // entry format belongs to the pawn evaluation

// Shared by all search threads; resized and cleared only between searches.
extern tt_slot* transposition_table;
extern refutation_slot* refutation_table;
// A table of any number of entries: the slot is the top half of the low 32
// bits of the key (rotated left by `turn`) times the entries, which spreads
// the keys evenly over any size. With 2^k entries and a turn of 32 - k that is
// the low k bits of the key, the slot a power-of-two table always had: there
// the mask takes it at once.
struct table_shape {
  uint32_t entries;
  int turn;
  uint32_t mask;  // entries - 1 for a power of two (the same slot, sooner), else 0
};
extern table_shape transposition_shape;
extern table_shape refutation_shape;
extern uint32_t transposition_entries;  // transposition_shape.entries
extern uint32_t refutation_entries;     // an eighth of them
// Sets both shapes for a transposition table of entries (a multiple of 8).
void set_table_entries(uint32_t transpositions);

// Written by the main thread between searches, read by every search thread
// (a helper may still be unwinding when the main thread writes them).
extern std::atomic<int> hashing_enabled;
extern std::atomic<uint8_t> refutation_age;

// Draws zobrist_piece, zobrist_castle, zobrist_passant, zobrist_side with random64
// (board/tables.h), in that order.
void draw_zobrist_keys();

// Start-up: allocates the three tables (once; a second call only resets them), clears
// them, draws the Zobrist keys and prints the three size lines. An allocation failure
// prints a message and exits with status 1.
void alloc_hash_tables();
void free_hash_tables();

// The calling thread's pawn hash table (a helper's; the main thread's comes
// with alloc_hash_tables). 0 when it cannot be had.
int alloc_pawn_hashtable();
void free_pawn_hashtable();

// A transposition table of megabytes (at least 1) and a refutation table of
// an eighth of its entries, both empty;
// the Zobrist keys stay. 0 when the memory cannot be had: the old tables
// are kept as they were. Between searches only.
int resize_hash_tables(int megabytes);
// Megabytes of the transposition table now.
int hash_megabytes();
// The transposition table for an xboard "memory" of megabytes for all tables
// together, given the search threads' pawn tables.
int hash_megabytes_for_memory(int megabytes, int threads);
// Empties both shared tables and the calling thread's pawn table.
void clear_hash_tables();
// Used transposition entries per thousand, from a sample.
int hash_full_permille();
// Searches use at most the first `transpositions` entries (a power of two)
// and an eighth as many refutations; 0 gives them the whole tables again.
// Between searches only.
void limit_hash_tables(uint32_t transpositions);

namespace hash_detail {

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
  if (v >= beta) {
    *score = v;
    return true;
  }
  if (v > *best) *best = v;
  if (v > *alpha) *alpha = v;
  return false;
}

// Out of line: at a power of two the mask alone is inlined in the hot paths.
uint32_t scaled_slot_index(uint32_t low, const table_shape& t);
inline uint32_t slot_index(uint64_t key, const table_shape& t) {
  const uint32_t low = static_cast<uint32_t>(key);
  if (__builtin_expect(t.mask != 0, 1)) return low & t.mask;
  return scaled_slot_index(low, t);
}
inline tt_slot& transposition_slot(uint64_t key) {
  return transposition_table[slot_index(key, transposition_shape)];
}
inline refutation_slot& refutation_slot_of(uint64_t key) {
  return refutation_table[slot_index(key, refutation_shape)];
}

}  // namespace hash_detail

// Probes and stores are inline: every node makes them, and the callers'
// constant arguments (a leaf's depth, no PV node) fold away.

// hash_move and refutation_move receive from- and to-square (two bytes each).
inline int probe_hash(int depth, const board* b, uint8_t hash_move[2], uint8_t refutation_move[2],
                      int* alpha, int* beta, int* best, int ply, int* score, int* null_move_ok,
                      int pv_node) {
  // 1.
  if (!hashing_enabled.load(std::memory_order_relaxed)) return 0;

  const uint64_t key = b->hash_key;
  const int8_t d = static_cast<int8_t>(depth);
  using namespace hash_detail;
  const tt_entry t = load_tt(transposition_slot(key));
  const refutation_entry r = load_refutation(refutation_slot_of(key));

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
  // The window is compared with the score as seen from this ply: a mate
  // stored elsewhere in the tree is nearer or farther here.
  if (!pv_node && t.depth >= d && t.score != 0) {
    const int v = score_from_table(t.score, ply);
    if (t.flags & EXACT) {
      *score = v;
      return HASH_CUTOFF;
    }
    if (t.flags & UPPER_BOUND) {
      if (v <= *alpha) {
        *score = v;
        return HASH_CUTOFF;
      }
      if (v < *beta) *beta = v;
    }
    if (t.flags & LOWER_BOUND) {
      if (v >= *beta) {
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
  if (search_stopped() || !hashing_enabled.load(std::memory_order_relaxed)) return;

  // 2. Always replace; without a move the slot's old move bytes stay.
  tt_slot& slot = hash_detail::transposition_slot(b->hash_key);
  uint8_t from, to;
  if (has_move) {
    from = static_cast<uint8_t>(m->from_square);
    to = static_cast<uint8_t>(m->to_square);
  } else {
    const uint64_t old = load_word(slot.data);
    from = static_cast<uint8_t>(old >> 48);
    to = static_cast<uint8_t>(old >> 56);
  }
  const uint8_t flags = bound ? static_cast<uint8_t>(bound | (has_move ? HAS_MOVE : 0)) : 0;
  const uint64_t data = tt_data(hash_detail::score_to_table(score, ply), static_cast<int8_t>(depth), flags,
                                from, to);
  store_word(slot.data, data);
  store_word(slot.check, b->hash_key ^ data);
}

inline void store_refutation(int depth, const board* b, const move* m, int ply, int score) {
  // 1.
  if (search_stopped() || !hashing_enabled.load(std::memory_order_relaxed)) return;

  // 2. A deeper entry of the current search survives.
  refutation_slot& slot = hash_detail::refutation_slot_of(b->hash_key);
  const uint64_t old = load_word(slot.data);
  const int8_t old_depth = static_cast<int8_t>(old >> 32);
  const uint8_t old_age = static_cast<uint8_t>(old >> 40);
  const uint8_t old_flags = static_cast<uint8_t>(old >> 48);
  const uint8_t age = refutation_age.load(std::memory_order_relaxed);
  if (static_cast<int8_t>(depth) < old_depth && old_age >= age && old_flags != 0) return;
  save_refutation(slot, {b->hash_key, hash_detail::score_to_table(score, ply), static_cast<int8_t>(depth),
                         age, LOWER_BOUND, static_cast<uint8_t>(m->from_square),
                         static_cast<uint8_t>(m->to_square)});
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
  __builtin_prefetch(&hash_detail::transposition_slot(key));
  __builtin_prefetch(&hash_detail::refutation_slot_of(key));
}
inline void prefetch_hash(const board* b) { prefetch_hash_key(b->hash_key); }

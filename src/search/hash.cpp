#include "search/hash.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <thread>
#include <vector>

#include "base/log.h"
#include "board/tables.h"
#include "eval/eval_thread.h"
#include "eval/pawns.h"
#include "search/state.h"
#include "search/thread.h"
#include "search/threads.h"

tt_slot* transposition_table = nullptr;
refutation_slot* refutation_table = nullptr;
table_shape transposition_shape{};
table_shape refutation_shape{};
uint32_t transposition_entries = 0;
uint32_t refutation_entries = 0;

std::atomic<int> hashing_enabled{1};
std::atomic<uint8_t> refutation_age{1};

namespace {

constexpr size_t PAWN_ENTRY_BYTES = sizeof(pawn_info);

// The tables are read at random: on 4 KiB pages nearly every probe also
// misses the address translation cache. They are placed on 2 MiB boundaries
// and the system is asked for 2 MiB pages (a hint; without them the tables
// work the same).
constexpr size_t LARGE_PAGE = size_t{2} << 20;

size_t rounded_size(size_t bytes) { return (bytes + LARGE_PAGE - 1) & ~(LARGE_PAGE - 1); }

// Zero-fills; a large table is shared out among several threads, so that
// even the largest Hash setting is ready within a few seconds.
void zero_fill(void* p, size_t bytes) {
  constexpr size_t PER_THREAD = size_t{64} << 20;
  const size_t wanted = bytes / PER_THREAD;
  const size_t threads = std::min<size_t>({wanted, 8, std::max(1u, std::thread::hardware_concurrency())});
  if (threads < 2) {
    memset(p, 0, bytes);
    return;
  }
  const size_t share = (bytes / threads + LARGE_PAGE - 1) & ~(LARGE_PAGE - 1);
  std::vector<std::thread> fillers;
  char* base = static_cast<char*>(p);
  size_t done = 0;
  try {
    for (; done + share < bytes && fillers.size() + 1 < threads; done += share)
      fillers.emplace_back([=] { memset(base + done, 0, share); });
  } catch (const std::system_error&) {
    // Fewer threads: this one does the rest.
  }
  memset(base + done, 0, bytes - done);
  for (std::thread& t : fillers) t.join();
}

// Zero-filled memory on 2 MiB boundaries, or nullptr.
void* try_allocate_table(size_t bytes) {
  const size_t rounded = rounded_size(bytes);
  void* p = nullptr;
  const int error = posix_memalign(&p, LARGE_PAGE, rounded);
  if (error != 0) {
    errno = error;
    return nullptr;
  }
  madvise(p, rounded, MADV_HUGEPAGE);
  zero_fill(p, rounded);
  return p;
}

void* allocate_table(size_t bytes) {
  void* p = try_allocate_table(bytes);
  if (!p) {
    report_system_error("Could not allocate the hash tables");
    write_log("Could not allocate the hash tables");
    exit(1);
  }
  return p;
}

table_shape shape_of(uint32_t entries) {
  int bits = 0;
  while (bits < 31 && (2u << bits) <= entries) bits++;
  return {entries, 32 - bits, (entries & (entries - 1)) == 0 ? entries - 1 : 0};
}

// Entries of a transposition table of megabytes.
uint32_t transpositions_for(int megabytes) {
  return static_cast<uint32_t>(std::clamp(megabytes, 1, MAX_HASH_MB)) * ((1u << 20) / sizeof(tt_slot));
}

}  // namespace

uint32_t hash_detail::scaled_slot_index(uint32_t low, const table_shape& t) {
  const uint32_t turned = (low << t.turn) | (low >> ((32 - t.turn) & 31));
  return static_cast<uint32_t>((uint64_t{turned} * t.entries) >> 32);
}

void set_table_entries(uint32_t transpositions) {
  transposition_shape = shape_of(transpositions);
  refutation_shape = shape_of(transpositions / 8);
  transposition_entries = transposition_shape.entries;
  refutation_entries = refutation_shape.entries;
}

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
  wait_for_helpers();
  // 1. Allocate (once per run; later sizes come from resize_hash_tables).
  if (!transposition_table) set_table_entries(TRANSPOSITION_ENTRIES);
  const size_t refutation_bytes = sizeof(refutation_slot) * refutation_entries;
  const size_t transposition_bytes = sizeof(tt_slot) * transposition_entries;
  const size_t pawn_bytes = PAWN_ENTRY_BYTES * PAWN_HASH_ENTRIES;
  if (!refutation_table)
    refutation_table = static_cast<refutation_slot*>(allocate_table(refutation_bytes));
  if (!transposition_table)
    transposition_table = static_cast<tt_slot*>(allocate_table(transposition_bytes));
  if (!eval_state.pawn_hashtable)
    eval_state.pawn_hashtable = static_cast<pawn_info*>(allocate_table(pawn_bytes));

  // 2. Age 1 with a cleared refutation table.
  refutation_age = 255;
  next_refutation_age();

  // 3.
  hashing_enabled = 1;

  // 4. An entry with flags 0 is never used, so the flags are all that needs
  // clearing; with the key stored xor the data, a slot of all zeros is that.
  memset(transposition_table, 0, transposition_bytes);
  memset(refutation_table, 0, refutation_bytes);

  // 5.
  draw_zobrist_keys();

  // 6.
  printf("size of refutation table = %d kb\n", static_cast<int>(refutation_bytes / 1024));
  printf("size of transposition table = %d kb\n", static_cast<int>(transposition_bytes / 1024));
  printf("size of pawn hashtable = %d kb\n", static_cast<int>(pawn_bytes / 1024));
}

void free_hash_tables() {
  wait_for_helpers();
  free(refutation_table);
  free(transposition_table);
  free(eval_state.pawn_hashtable);
  refutation_table = nullptr;
  transposition_table = nullptr;
  eval_state.pawn_hashtable = nullptr;
}

int alloc_pawn_hashtable() {
  if (!eval_state.pawn_hashtable)
    eval_state.pawn_hashtable = static_cast<pawn_info*>(calloc(PAWN_HASH_ENTRIES, PAWN_ENTRY_BYTES));
  return eval_state.pawn_hashtable != nullptr;
}

void free_pawn_hashtable() {
  free(eval_state.pawn_hashtable);
  eval_state.pawn_hashtable = nullptr;
}

int resize_hash_tables(int megabytes) {
  wait_for_helpers();
  const uint32_t transpositions = transpositions_for(megabytes);
  if (transposition_table && transpositions == transposition_entries) return 1;
  void* t = try_allocate_table(sizeof(tt_slot) * size_t{transpositions});
  void* r = t ? try_allocate_table(sizeof(refutation_slot) * size_t{transpositions / 8}) : nullptr;
  if (!r) {
    free(t);
    return 0;
  }
  free(transposition_table);
  free(refutation_table);
  transposition_table = static_cast<tt_slot*>(t);
  refutation_table = static_cast<refutation_slot*>(r);
  set_table_entries(transpositions);
  return 1;
}

void limit_hash_tables(uint32_t transpositions) {
  const uint32_t t = transpositions ? std::min(transpositions, transposition_entries) : transposition_entries;
  transposition_shape = shape_of(t);
  refutation_shape = shape_of(std::min(refutation_entries, std::max(1u, t / 8)));
}

int hash_megabytes() {
  return static_cast<int>((size_t{transposition_entries} * sizeof(tt_slot)) >> 20);
}

int hash_megabytes_for_memory(int megabytes, int threads) {
  // Per megabyte of transposition table an eighth as many refutation
  // entries; the pawn tables are fixed, one per thread.
  const double per_mb = 1.0 + sizeof(refutation_slot) / (8.0 * sizeof(tt_slot));
  const double pawns = threads * (PAWN_ENTRY_BYTES * PAWN_HASH_ENTRIES) / 1048576.0;
  const double mb = (megabytes - pawns) / per_mb;
  return mb < 1 ? 1 : mb >= MAX_HASH_MB ? MAX_HASH_MB : static_cast<int>(mb);
}

void clear_hash_tables() {
  wait_for_helpers();
  // A new game may come before any table (in-process tests): nothing to clear.
  if (transposition_table) zero_fill(transposition_table, sizeof(tt_slot) * size_t{transposition_entries});
  if (refutation_table) zero_fill(refutation_table, sizeof(refutation_slot) * size_t{refutation_entries});
  clear_pawn_hashtable();
}

int hash_full_permille() {
  const uint32_t sample = std::min<uint32_t>(1000, transposition_entries);
  int used = 0;
  for (uint32_t i = 0; i < sample; i++)
    if (load_tt(transposition_table[i]).flags != 0) used++;
  return static_cast<int>(used * 1000 / sample);
}

void next_refutation_age() {
  if (refutation_age == 255) {
    refutation_age = 1;
    for (uint32_t i = 0; i < refutation_entries; i++) {
      refutation_entry e = load_refutation(refutation_table[i]);
      e.key = 0;
      e.age = 0;
      save_refutation(refutation_table[i], e);
    }
    return;
  }
  refutation_age++;
}

int table_move(const board* b, uint8_t* from, uint8_t* to) {
  if (!transposition_table || !refutation_table) return 0;
  const tt_entry t = load_tt(hash_detail::transposition_slot(b->hash_key));
  if (t.key == b->hash_key && (t.flags & HAS_MOVE)) {
    *from = t.move_from;
    *to = t.move_to;
    return 1;
  }
  const refutation_entry r = load_refutation(hash_detail::refutation_slot_of(b->hash_key));
  if (r.key == b->hash_key && r.flags != 0) {
    *from = r.move_from;
    *to = r.move_to;
    return 1;
  }
  return 0;
}

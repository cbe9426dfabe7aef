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

int hashing_enabled = 1;
uint8_t refutation_age = 1;

namespace {

constexpr size_t PAWN_ENTRY_BYTES = sizeof(pawn_info);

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
  if (!thread_state.pawn_hashtable) thread_state.pawn_hashtable = static_cast<pawn_info*>(allocate_table(pawn_bytes));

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
  free(thread_state.pawn_hashtable);
  refutation_table = nullptr;
  transposition_table = nullptr;
  thread_state.pawn_hashtable = nullptr;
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
  const tt_entry& t = transposition_table[b->hash_key & hash_detail::TRANSPOSITION_MASK];
  if (t.key == b->hash_key && (t.flags & HAS_MOVE)) {
    *from = t.move_from;
    *to = t.move_to;
    return 1;
  }
  const refutation_entry& r = refutation_table[b->hash_key & hash_detail::REFUTATION_MASK];
  if (r.key == b->hash_key && r.flags != 0) {
    *from = r.move_from;
    *to = r.move_to;
    return 1;
  }
  return 0;
}

// Transposition, refutation and pawn hash tables.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "board/move.h"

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
extern pawn_info* pawn_hashtable;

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

// hash_move and refutation_move receive from- and to-square (two bytes each).
int probe_hash(int depth, const board* b, uint8_t hash_move[2], uint8_t refutation_move[2],
               int* alpha, int* beta, int* best, int ply, int* score, int* null_move_ok,
               int pv_node);
// m may be null when has_move is 0.
void store_hash(int depth, const board* b, const move* m, int has_move, int bound, int ply,
                int score);
void store_refutation(int depth, const board* b, const move* m, int ply, int score);
void next_refutation_age();

// The move the tables hold for b (the transposition entry's, else the
// refutation entry's) into from and to; 0 when neither has one. Reads only:
// for the principal variation shown after a search, never inside it.
int table_move(const board* b, uint8_t* from, uint8_t* to);

// Starts loading the entries probe_hash will read for b, so the memory
// latency overlaps the work a node does before its probe.
inline void prefetch_hash(const board* b) {
  if (!transposition_table || !refutation_table) return;
  __builtin_prefetch(&transposition_table[b->hash_key & (TRANSPOSITION_ENTRIES - 1)]);
  __builtin_prefetch(&refutation_table[b->hash_key & (REFUTATION_ENTRIES - 1)]);
}

// Pawn structure: the cached pawn record, its hash table and the shelter index.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "board/types.h"
#include "eval/eval_thread.h"

struct pawn_info {
  uint64_t key;  // pawn_hash_key the record was computed for
  int32_t pawn_score[2];
  bitboard passed_files[2];
  bitboard backward_files[2];
  bitboard outpost_squares[2];  // [BLACK]: in front of white's backward pawns
  bitboard open_files;
  bitboard half_open_files[2];
  bitboard doubled_isolated[2];
  uint8_t center_state;  // 0 closed, 1 half-open, 2 open
  uint8_t shelter[8];    // wb, bb, wg, bg, we, be, wd, bd zones
  // Sits in the tail padding: 0 in zero-filled memory, so an entry that was
  // never written matches no key (not even 0, the key without pawns).
  uint8_t valid;
};

static_assert(sizeof(pawn_info) == (sizeof(void*) == 8 ? 120 : 116),
              "pawn_info is 120 bytes on 64-bit builds, 116 on 32-bit builds");

// Indices into pawn_info::shelter.
constexpr int SHELTER_B = 0;  // + colour
constexpr int SHELTER_G = 2;
constexpr int SHELTER_E = 4;
constexpr int SHELTER_D = 6;

constexpr uint32_t PAWN_HASH_ENTRIES = 1u << 13;  // per search thread, never resized
constexpr uint64_t PAWN_HASH_MASK = PAWN_HASH_ENTRIES - 1;

// The calling thread's pawn hash table, the record of the position being
// evaluated and the pawn hash counters live in its eval_state.

// Points current_pawn_info at the position's pawn_hashtable entry (computing
// and storing it on a miss) and adds the two pawn scores to the totals.
void evaluate_pawns(const board* b, int* white_total, int* black_total);

// Shelter weakness 0..15 of colour c's pawns for a king on file f (b, d, e
// or g).
int pawn_shelter(const board* b, int f, int c);

// Marks every entry of the calling thread's pawn_hashtable as never written.
void clear_pawn_hashtable();

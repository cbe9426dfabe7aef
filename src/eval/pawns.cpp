#include "eval/pawns.h"

#include "search/hash.h"

pawn_info current_pawn_info;
uint32_t pawn_hash_probes = 0;
uint32_t pawn_hash_hits = 0;

void evaluate_pawns(const board* b, int* white_total, int* black_total) {
  (void)b;
  current_pawn_info = pawn_info{};
  *white_total += 0;
  *black_total += 0;
}

int pawn_shelter(const board*, int, int) { return 0; }

void clear_pawn_hashtable() {
  if (!pawn_hashtable) return;
  for (uint32_t i = 0; i < PAWN_HASH_ENTRIES; i++) pawn_hashtable[i].valid = 0;
}

#include "search/picker.h"

#include <cstdlib>
#include <cstring>

uint32_t history_table[2][64][64];
uint32_t piece_history_good[2][16][64];
uint32_t piece_history_bad[2][16][64];

killer_entry* killer_table = nullptr;
int killer_table_size = 0;

static const killer_entry empty_killer = {0, 0, 0};

void alloc_killer_table(int max_depth) {
  free_killer_table();
  int n = 2 * (max_depth > 0 ? max_depth : 0) + 1;
  killer_table = static_cast<killer_entry*>(std::calloc(static_cast<size_t>(n), sizeof(killer_entry)));
  killer_table_size = killer_table ? n : 0;
}

void free_killer_table() {
  std::free(killer_table);
  killer_table = nullptr;
  killer_table_size = 0;
}

const killer_entry* killer_for_ply(int ply) {
  if (ply >= 0 && ply < killer_table_size) return &killer_table[ply];
  return &empty_killer;
}

void store_killer(int ply, int from, int to, int score) {
  if (ply < 0 || ply >= killer_table_size || from < 0 || from > 63 || to < 0 || to > 63) return;
  killer_table[ply].from_bit = bitboard{1} << from;
  killer_table[ply].to_bit = bitboard{1} << to;
  killer_table[ply].score = score;
}

int pick_move(board*, move_picker_state*, int, const uint8_t*, const uint8_t*, const killer_entry*, move*,
              int, int) {
  return 0;
}

void record_cutoff(const board*, const move*, int, int, int, const move*, int) {}

void clear_move_history() {
  std::memset(piece_history_good, 0, sizeof piece_history_good);
  std::memset(piece_history_bad, 0, sizeof piece_history_bad);
}

void clear_history_table() { std::memset(history_table, 0, sizeof history_table); }

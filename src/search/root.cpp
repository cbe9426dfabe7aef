/*
 * Flattens the generator's target bitboards into one malloc'd array that search_report later reads
 * and frees. Moves leaving the mover's own king capturable are still in it; search_report gives
 * them KING_CAPTURE_SCORE before it chooses.
 */
#include "search/root.h"

#include <cstdlib>

#include "base/log.h"
#include "board/attacks.h"
#include "board/movegen.h"
#include "eval/evaluate.h"
#include "search/stats.h"

void build_root_move_list(board* b, root_move_entry** list, int* count) {
  // 1. Search statistics and the evaluation's root snapshot.
  reset_search_statistics();
  for (int c = WHITE; c <= BLACK; c++) {
    const bitboard* p = b->piece[c];
    root_pawn_material[c] = 100 * bit_count(p[PAWN]);
    // Pawns are left out and the king counts: a full set of pieces gives 1200 + 1000 + 900 + 10000
    // = 13100.
    root_material[c] = 300 * (bit_count(p[KNIGHT]) + bit_count(p[BISHOP])) +
                       500 * bit_count(p[ROOK]) + 900 * bit_count(p[QUEEN]) +
                       10000 * bit_count(p[KING]);
  }

  // 2. Pseudo-legal moves; a capturable king cannot be searched.
  move_list_entry moves[MOVE_LIST_SIZE];
  int entries = 0;
  if (generate_moves(b, moves, &entries) == -1)
    fatal_exit("ERROR!!! ILLEGAL MOVES SHOULD NOT BE FOUND HERE!\n",
               "ERROR!!! ILLEGAL MOVES SHOULD NOT BE FOUND HERE!");

  // 3. One entry per target, entry by entry, lowest target first.
  int total = 0;
  // Counts the same bits the fill loop walks, so out[n++] stays within the allocation.
  for (int i = 0; i < entries; i++) total += bit_count(moves[i].targets);
  // malloc(0) may return null, which would pass for exhausted memory, so a position without moves
  // still gets room for one entry.
  root_move_entry* out =
      static_cast<root_move_entry*>(std::malloc(sizeof(root_move_entry) * (total > 0 ? total : 1)));
  if (!out) fatal_exit("Out of memory for the root move list.\n", "Out of memory for the root move list.");
  int n = 0;
  for (int i = 0; i < entries; i++) {
    move m{};
    m.from_square = static_cast<int8_t>(first_bit(moves[i].from_bit));
    m.moving_piece = static_cast<int8_t>(moves[i].type);
    // Clearing the lowest set bit each round takes targets 1100 to 1000, then 0.
    for (bitboard t = moves[i].targets; t; t &= t - 1) {
      m.to_square = static_cast<int8_t>(first_bit(t));
      out[n++] = {moves[i].from_bit, square_bit[m.to_square], moves[i].type,
                  classify_move(b, &m), 0};
    }
  }
  *list = out;
  *count = n;
}

void free_root_move_list(root_move_entry* list) { std::free(list); }

// The principal variation: collected by the search at its PV nodes, kept per
// root move for each completed depth, and shown extended from the tables.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "board/move.h"
#include "board/types.h"

struct root_move_entry;

constexpr int MAX_PV_LENGTH = 64;

// One search thread's lines below the PV nodes it is in: row p holds the
// line found so far from ply p on (moves[p][0] is played at ply p). Written at
// PV nodes only, so the rest of the tree pays nothing for it.
struct pv_table {
  uint8_t length[MAX_PV_LENGTH];
  move moves[MAX_PV_LENGTH][MAX_PV_LENGTH];
};

// A root move's line: moves[0] is the root move.
struct pv_line {
  int length = 0;
  move moves[MAX_PV_LENGTH];
};

// The same move: squares and promotion piece.
inline bool same_move(const move& a, const move& b) {
  return a.from_square == b.from_square && a.to_square == b.to_square &&
         (a.move_type & PROMOTION_MASK) == (b.move_type & PROMOTION_MASK);
}

// Row ply becomes m followed by row ply + 1 (child_rows: the child was a PV
// node and wrote its row) or by nothing.
inline void pv_update(pv_table* t, int ply, const move& m, bool child_rows) {
  if (ply < 0 || ply >= MAX_PV_LENGTH) return;
  move* row = t->moves[ply];
  row[0] = m;
  int n = 1;
  if (child_rows && ply + 1 < MAX_PV_LENGTH) {
    const move* below = t->moves[ply + 1];
    const int more = t->length[ply + 1];
    for (int i = 0; i < more && n < MAX_PV_LENGTH - ply; i++) row[n++] = below[i];
  }
  t->length[ply] = static_cast<uint8_t>(n);
}

inline void pv_clear(pv_table* t, int ply) {
  if (ply >= 0 && ply < MAX_PV_LENGTH) t->length[ply] = 0;
}

// The root move m followed by row 1 of t (when child_rows) as a root line.
void pv_root_line(const pv_table& t, const move& m, bool child_rows, pv_line* out);

// The lines of a completed depth, one per entry of the root list of b (count
// entries, in list order): the line the protocols show for a root move and the
// move they predict until the next depth completes.
void keep_root_lines(const board* b, const pv_line* lines, const root_move_entry* list, int count);
// Forgets them (a new search begins).
void forget_root_lines();
// The kept line of root move first of b, and its score at that depth (null:
// none).
const pv_line* kept_root_line(const board* b, const move& first, int* score = nullptr);

// The line to show for root move first of b, in line (room for room moves):
// known (null or empty: first alone) as far as each move is legal, then, while
// the line is shorter than depth, the tables' moves as long as they are legal.
// A line ends at a position where the game is drawn by repetition or by the
// fifty-move rule, and at a mate. b is unchanged on return. Answers the length
// (1 at least when first is legal, else 0).
int show_line(board* b, const pv_line* known, const move& first, move* line, int room, int depth);

// show_line with the kept line of first (depth: room when not given).
int principal_variation(board* b, const move& first, move* line, int room, int depth = -1);

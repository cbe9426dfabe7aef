// Move ordering: the staged move picker and the tables that order quiet moves.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "board/evasion.h"
#include "board/move.h"
#include "board/movegen.h"
#include "board/tables.h"
#include "board/types.h"
#include "search/thread.h"

struct history_slot {
  bitboard from_bit;
  bitboard to_bit;
  int32_t value;
  int32_t available;
  int32_t list_index;
};

// Killer of one ply: from- and to-square bits (both 0 = empty).
struct killer_entry {
  bitboard from_bit;
  bitboard to_bit;
  int32_t score;  // written by perft only
};

// One entry per enemy piece but the king: set-up allows 48 of them.
constexpr int PICKER_CAPTURES = MOVE_LIST_SIZE - 1;
static_assert(PICKER_CAPTURES >= 48, "room for every enemy piece but the king");

// Per-node picker state; init_picker before the first pick_move.
struct move_picker_state {
  int32_t stage;
  int32_t evasion_step;
  int32_t capture_count;
  int32_t list_count;
  int32_t quiet_cursor;  // list entries before it have no quiet target left
  bitboard seventh_rank_pawns;
  bitboard pending_pushes;  // seventh-rank pawns whose push is still to come
  // The entry whose capture was handed out last: its next attacker is worked
  // out at the next call, so a node that cuts off on the capture never pays
  // for it (the board is the same then).
  capture_entry* pending_refill;
  capture_entry captures[PICKER_CAPTURES];
  move_list_entry list[MOVE_LIST_SIZE];
  history_slot slots[5];
};

// The history tables and the killer table are the calling thread's
// (search_thread); history_value and the piece-history accessors read them
// as signed 32-bit counts.

inline int32_t history_value(int side, int from, int to) {
  return static_cast<int32_t>(thread_state.history_table[side][from][to]);
}
inline int32_t piece_history_good_value(int side, int type, int to) {
  return static_cast<int32_t>(thread_state.piece_history_good[side][type][to]);
}
inline int32_t piece_history_bad_value(int side, int type, int to) {
  return static_cast<int32_t>(thread_state.piece_history_bad[side][type][to]);
}

// Killer table, sized once by alloc_killer_table(max_depth) to
// 2 * max_depth + 1 entries. Plies outside it have no killer: reads give an
// empty entry and stores are dropped.
void alloc_killer_table(int max_depth);
void free_killer_table();
const killer_entry* killer_for_ply(int ply);
void store_killer(int ply, int from, int to, int score);

inline void init_picker(move_picker_state* ps) {
  ps->stage = 0;
  ps->evasion_step = 0;
  ps->capture_count = 0;
  ps->list_count = 0;
  ps->seventh_rank_pawns = 0;
  ps->pending_pushes = 0;
  ps->pending_refill = nullptr;
}

// The staged picker behind pick_move.
int pick_staged_move(board* b, move_picker_state* ps, int probe_bits,
                     const uint8_t refutation_move[2], const uint8_t hash_move[2],
                     const killer_entry* killer, move* out, int in_check, int depth);

namespace picker_detail {

// move_type of a move of the side to move whose target holds no enemy piece.
inline uint8_t quiet_type(const board* b, int from, int to, int piece) {
  const int side = b->side_to_move;
  if (piece == PAWN) {
    uint8_t t = (pawn_attacks[side][from] & square_bit[to]) ? uint8_t(EN_PASSANT | CAPTURE) : QUIET;
    if (promotion_rank[side] & square_bit[to]) t |= PROMOTE_QUEEN;
    return t;
  }
  if (piece != KING) return QUIET;
  // The king's two-square step, or on a Chess960 board the king taking its rook.
  const bool castle_step = (from == 60 && (to == 58 || to == 62)) || (from == 4 && (to == 2 || to == 6));
  return castle_step || (b->all_pieces[side] & square_bit[to]) ? CASTLE : QUIET;
}

// Stage 12 below depth 4: the remaining quiet moves in list order, lowest
// target first. Most moves of the nodes near the leaves come from here, so
// it is answered without the staged picker; false when none is left (the
// staged picker then moves on to the losing captures).
inline bool next_quiet_in_order(const board* b, move_picker_state* ps, move* out) {
  const int side = b->side_to_move;
  const bitboard enemy = b->all_pieces[1 - side];
  for (int i = ps->quiet_cursor; i < ps->list_count; ++i) {
    move_list_entry& m = ps->list[i];
    const bitboard quiet = m.targets & ~enemy;
    if (!quiet) continue;
    ps->quiet_cursor = i;
    const int to = lowest_bit(quiet);
    m.targets &= ~square_bit[to];
    const int from = lowest_bit(m.from_bit);
    out->from_square = static_cast<int8_t>(from);
    out->to_square = static_cast<int8_t>(to);
    out->moving_piece = static_cast<int8_t>(m.type);
    out->move_type = quiet_type(b, from, to, m.type);
    return true;
  }
  return false;
}

}  // namespace picker_detail

// Hands out the next pseudo-legal move of the node (from, to, piece and
// move_type filled); returns 0 when the node has no moves left.
inline int pick_move(board* b, move_picker_state* ps, int probe_bits,
                     const uint8_t refutation_move[2], const uint8_t hash_move[2],
                     const killer_entry* killer, move* out, int in_check, int depth) {
  if (ps->stage == 12 && depth < 4 && !in_check && picker_detail::next_quiet_in_order(b, ps, out))
    return 1;
  return pick_staged_move(b, ps, probe_bits, refutation_move, hash_move, killer, out, in_check, depth);
}

// Bookkeeping at a beta cut-off by m; searched holds the moves tried before m.
void record_cutoff(const board* b, const move* m, int depth, int ply, int stage,
                   const move* searched, int searched_count);

// Zeroes both piece-history tables.
void clear_move_history();
// Zeroes history_table (start of every iterative-deepening search).
void clear_history_table();

/*
 * Prepares a clean engine state for direct alpha_beta calls and provides an independent mate
 * solver to check their results. search_position allocates the tables on first use and clears them
 * on each call, so no earlier position leaks into the next search. The solver plays moves on the
 * caller's board and takes each one back, using full legal move lists and no hash table.
 */
#include "support/search_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "base/settings.h"
#include "board/attacks.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/tables.h"
#include "eval/eval_tables.h"
#include "eval/eval_thread.h"
#include "eval/pawns.h"
#include "game/record.h"
#include "search/hash.h"
#include "search/picker.h"
#include "search/search.h"
#include "search/state.h"
#include "search/stats.h"

void search_test_init() {
  static bool done = false;
  if (done) return;
  done = true;
  // Seeded before the tables are built, so whatever they draw from rand() repeats from run to run.
  std::srand(12345);
  init_tables();
  init_eval_tables();
  alloc_hash_tables();
  alloc_game_record();
  alloc_killer_table(40);
}

board search_position(const char* fen) {
  // Has to come first: the clearing below needs the allocated tables and their sizes.
  search_test_init();
  std::memset(thread_state.repetition_list, 0, sizeof(repetition_entry) * static_cast<size_t>(thread_state.repetition_list_size));
  board b;
  std::memset(&b, 0, sizeof b);
  EXPECT_TRUE(set_board_from_fen(&b, fen)) << fen;
  std::memset(transposition_table, 0, sizeof(tt_slot) * transposition_entries);
  std::memset(refutation_table, 0, sizeof(refutation_slot) * refutation_entries);
  std::memset(eval_state.pawn_hashtable, 0, sizeof(pawn_info) * PAWN_HASH_ENTRIES);
  std::memset(thread_state.killer_table, 0, sizeof(killer_entry) * static_cast<size_t>(thread_state.killer_table_size));
  clear_move_history();
  clear_history_table();
  reset_search_statistics();
  hashing_enabled = 1;
  search_aborted = 0;
  search_state = SEARCH_PONDERING;  // a ponder search never stops on time
  ponder_enabled = 0;
  b.capture_bonus[WHITE] = b.capture_bonus[BLACK] = 0;
  return b;
}

int search_score(board* b, int depth, move* best) {
  return alpha_beta(b, -MATE_SCORE, MATE_SCORE, depth, 1, 1, 0, 0, 0, 1, best);
}

namespace {

// All legal moves of the side to move, promotions expanded.
int legal_moves(board* b, move* out) {
  move_list_entry list[MOVE_LIST_SIZE];
  int count = 0;
  generate_moves(b, list, &count);
  int n = 0;
  const int side = b->side_to_move;
  for (int i = 0; i < count; ++i) {
    for (bitboard t = list[i].targets; t; t &= t - 1) {
      move m{};
      m.from_square = static_cast<int8_t>(first_bit(list[i].from_bit));
      m.to_square = static_cast<int8_t>(first_bit(t));
      m.moving_piece = static_cast<int8_t>(list[i].type);
      m.move_type = classify_move(b, &m);
      // make_move overwrites board state that the move alone cannot give back, so the old values
      // travel in the move for unmake_move.
      m.old_castling[0] = b->castling[0];
      m.old_castling[1] = b->castling[1];
      m.old_passant = b->passant;
      m.old_fifty = b->fifty_move_countdown;
      const int variants = (m.move_type & PROMOTE_QUEEN) ? 4 : 1;
      for (int v = 0; v < variants; ++v) {
        move p = m;
        // Swaps the queen flag for PROMOTE_QUEEN shifted by 1, 2 or 3, one flag for each other
        // promotion piece.
        if (v) p.move_type = static_cast<uint8_t>((m.move_type & ~PROMOTION_MASK) | (PROMOTE_QUEEN << v));
        make_move(b, &p, 0);
        // Generated moves may leave the own king in check; side was read before make_move, so it
        // still names the mover.
        if (!in_check(b, side)) out[n++] = p;
        unmake_move(b, &p, 0);
      }
    }
  }
  return n;
}

// True when some move mates at once or, for n above 1, leaves every reply open to a mate in n - 1.
// Stalemate counts as failure, because no replies without check gives false. With n = 2 each reply
// is tried and must allow forces_mate with n = 1.
bool forces_mate(board* b, int n) {
  move mine[256];
  const int count = legal_moves(b, mine);
  for (int i = 0; i < count; ++i) {
    make_move(b, &mine[i], 0);
    move replies[256];
    const int r = legal_moves(b, replies);
    bool ok;
    if (r == 0) {
      ok = in_check(b, b->side_to_move);
    } else if (n == 1) {
      ok = false;
    } else {
      ok = true;
      for (int j = 0; j < r && ok; ++j) {
        make_move(b, &replies[j], 0);
        ok = forces_mate(b, n - 1);
        unmake_move(b, &replies[j], 0);
      }
    }
    unmake_move(b, &mine[i], 0);
    if (ok) return true;
  }
  return false;
}

}  // namespace

bool move_forces_mate(board* b, move m, int n) {
  // Filled in here so a move built from squares alone can be unmade; m is a copy, so the caller's
  // move stays unchanged.
  m.old_castling[0] = b->castling[0];
  m.old_castling[1] = b->castling[1];
  m.old_passant = b->passant;
  m.old_fifty = b->fifty_move_countdown;
  const int side = b->side_to_move;
  make_move(b, &m, 0);
  bool ok = false;
  if (!in_check(b, side)) {
    move replies[256];
    const int r = legal_moves(b, replies);
    if (r == 0) {
      ok = in_check(b, b->side_to_move);
    } else if (n > 1) {
      ok = true;
      for (int j = 0; j < r && ok; ++j) {
        make_move(b, &replies[j], 0);
        ok = forces_mate(b, n - 1);
        unmake_move(b, &replies[j], 0);
      }
    }
  }
  unmake_move(b, &m, 0);
  return ok;
}

int brute_force_mate(board* b, int max_moves) {
  // A shorter mate also satisfies a larger n, so counting upwards makes the first hit the
  // smallest.
  for (int n = 1; n <= max_moves; ++n)
    if (forces_mate(b, n)) return n;
  return 0;
}

const char* square_pair(const move& m) {
  // Shared by all calls, so a second call overwrites the first text. Square 0 is a8: 52 gives
  // column 4 and row 6, hence e2.
  static char text[8];
  text[0] = static_cast<char>('a' + (m.from_square & 7));
  text[1] = static_cast<char>('8' - (m.from_square >> 3));
  text[2] = static_cast<char>('a' + (m.to_square & 7));
  text[3] = static_cast<char>('8' - (m.to_square >> 3));
  text[4] = 0;
  return text;
}

// Check evasions, handed out one at a time in a useful order.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "board/move.h"
#include "board/types.h"

// One attacked enemy piece and the next own piece to capture it with: the
// move picker's capture record, and the evasion generator's candidates.
struct capture_entry {
  bitboard attacker;  // 0 = spent
  bitboard victim;
  int32_t attacker_type;
  int32_t score;
  bitboard used;
};

// Room the candidate array needs: the checker's capture or one blocker for
// each of the at most six squares between king and checker.
constexpr int EVASION_CANDIDATES = 8;

// Writes from_square, to_square, moving_piece and move_type of the next
// evasion of the side to move and returns 1; returns 0 (step is then 10) when
// there are none left. Zero *step before the first call and pass the same
// state every time. The moves are pseudo-legal: the caller tests the king
// after make_move. The board is changed only inside a call and restored.
int next_evasion(board* b, move* out, capture_entry* candidates, int32_t* step,
                 int32_t* count, bitboard* scratch);

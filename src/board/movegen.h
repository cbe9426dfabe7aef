// Pseudo-legal move generation: one entry per piece with its target set.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "board/move.h"
#include "board/types.h"

// One piece of the side to move that has at least one target.
struct move_list_entry {
  bitboard from_bit;  // the piece's square as a one-bit bitboard
  bitboard targets;
  int32_t type;
};

// Room for every piece of one side.
constexpr int MOVE_LIST_SIZE = 16;

// Fills list (MOVE_LIST_SIZE entries) and count with the pseudo-legal moves
// of the side to move. Returns 0, or -1 as soon as a target set holds the
// enemy king; the list then holds the entries made so far.
int generate_moves(const board* b, move_list_entry* list, int* count);

// move_type of the from/to/piece triple of m for the side to move; only the
// queen promotion is produced.
uint8_t classify_move(const board* b, const move* m);

// Targets of the side to move's king on s, castling included.
bitboard king_destinations(const board* b, square s);

// Whether the board's passant square may be taken by the side to move: it
// must be empty with the enemy pawn that passed over it beside it.
bool passant_capture_usable(const board* b);

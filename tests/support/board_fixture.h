// Test-only helpers for the board core: positions built piece by piece, a
// slow pseudo-legal move generator and slow attack tests that use no table.
#pragma once

#include <cstdint>
#include <vector>

#include "board/board.h"
#include "board/move.h"

// Builds the tables once and draws the Zobrist keys from a fixed seed.
void board_test_init();

// A board from FEN, built with put_piece onto an empty record (no checks).
board board_from_fen(const char* fen);

// Squares by name: "e4" -> 36.
int sq_of(const char* name);

// Pseudo-legal moves of the side to move, undo fields filled.
std::vector<move> slow_pseudo_moves(const board& b);

// Bitboard of the pieces of either colour that attack s, by walking rays.
uint64_t slow_attackers(const board& b, int s);

// A move record for from-to with the type found from the board.
move make_record(const board& b, const char* from, const char* to, uint8_t extra = 0);

// Legal leaf count by make, in_check and unmake.
uint64_t board_perft(board* b, int depth);

// Tables read only by the evaluation; built by init_eval_tables, which
// init_tables calls last. Square tables are indexed a8 = 0 .. h1 = 63 and
// hold white's values.
#pragma once

#include <cstdint>

#include "board/tables.h"
#include "board/types.h"

void init_eval_tables();

// Masks.
extern bitboard d_center_mask;             // d3..d6
extern bitboard e_center_mask;             // e3..e6
extern bitboard file_and_neighbours[8];    // file f with f - 1 and f + 1
extern bitboard neighbour_files[8];        // f - 1 and f + 1 only
extern bitboard queenside_files;           // a..d
extern bitboard kingside_files;            // e..h
extern bitboard queenside_three_files;     // a..c
extern bitboard kingside_three_files;      // f..h
extern bitboard queenside_two_files;       // a..b
extern bitboard kingside_two_files;        // g..h
extern bitboard rank_neighbours[64];       // left and right neighbour of s
extern bitboard diagonal_neighbours[2][64];
extern bitboard attack_span[2][64];        // where c's pawns could attack s from
extern bitboard passed_pawn_mask[2][64];   // enemy pawns here stop a pawn on s

// Mobility along one line of eight squares: line_mobility[i][blockers] counts
// the squares on either side of square i up to, not including, the first
// blocker or the end of the line (bit i itself is not looked at).
extern uint8_t line_mobility[8][256];
// The two diagonals through s (0: the -9/+9 line, 1: the -7/+7 line): their
// squares, on eight different files at most, and the files they miss as a
// byte, which stop a count there like blockers.
struct mobility_diagonal {
  bitboard squares;
  uint32_t missed_files;
};
extern mobility_diagonal mobility_diagonals[64][2];

// True when b holds two or more squares.
constexpr bool more_than_one(bitboard b) { return (b & (b - 1)) != 0; }

// Bit count without a library call (the builds assume no popcnt instruction).
inline int swar_count(bitboard b) { return bit_count(b); }

// king_danger[shelter][tropism], both 0..15.
extern int king_danger[16][16];
// Both king-safety indices when the attacker has no queen.
extern const int king_safety_reduction[16];

// Pawn structure.
extern const int pawn_square_table[64];     // black reads s ^ 56
extern const int passed_pawn_bonus[8];      // by relative rank
extern const int passed_pawn_blockade[8];
extern const int connected_passed_bonus[8];
extern const int breakthrough_bonus[8];
extern const int isolated_penalty[9];       // by count 0..8
extern const int isolated_open_penalty[9];
extern const int shelter_missing_own[8];    // by file
extern const int shelter_no_pawn[8];

// Pieces.
extern const int bishop_square_table[64];
extern const int knight_square_table[64];
extern const int knight_outpost_table[64];  // black reads s ^ 56
extern const int queen_square_table[64];
extern const int rook_file_table[8];
extern const int rook_open_file_bonus[4][8];  // [min(open files, 3)][file]
extern const int king_square_table_opening[64];  // enemy material >= 11900
extern const int king_square_table_ending[64];   // enemy material < 11900

// Tropism points by king distance 0..7, and by file distance 0..7.
extern const int bishop_tropism[8];
extern const int knight_tropism[8];
extern const int rook_tropism[8];
extern const int queen_tropism[8];
extern const int rook_file_tropism[8];
extern const int queen_file_tropism[8];

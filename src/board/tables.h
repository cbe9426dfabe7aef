// Precomputed geometry, attack tables and Zobrist keys; filled once by
// init_tables (keys by the hash-table set-up) and read-only afterwards.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "board/types.h"

// Bit tables.
extern bitboard square_bit[64];
extern bitboard bits_below[64];
extern bitboard bits_above[64];
extern int pop16[65536];
extern int lsb16[65536];  // -1 for 0
extern int msb16[65536];  // -1 for 0

// Geometry.
extern bitboard file_mask[8];
extern int file_of[64];
extern int row_of[64];
extern int rot90_map[64];
extern int rot_a1h8_map[64];
extern int rot_a8h1_map[64];
// A square's bit in each of the four layouts (plain, rot90, rot_a1h8,
// rot_a8h1): make and unmake read one entry instead of a map and a bit per
// layout.
struct layout_bits {
  bitboard normal;
  bitboard r90;
  bitboard a1h8;
  bitboard a8h1;
};
extern layout_bits square_layout[64];
struct diagonal_cut {
  uint8_t a1h8_shift;
  uint8_t a1h8_mask;
  uint8_t a8h1_shift;
  uint8_t a8h1_mask;
};
extern diagonal_cut diagonal_cuts[64];
extern int rot90_inverse[64];
extern int rot_a1h8_inverse[64];
extern int rot_a8h1_inverse[64];
extern int a1h8_length[64];
extern int a1h8_first[64];
extern int a8h1_length[64];
extern int a8h1_first[64];
extern int low_mask[9];
extern int direction[64][64];
extern bitboard ray[64][19];  // [s][d + 9]
// Squares strictly between s and t, and the whole line through both (s and
// t included); empty when they share no rank, file or diagonal.
extern bitboard between_squares[64][64];
extern bitboard line_through[64][64];
extern bitboard rook_lines[64];
extern bitboard bishop_lines[64];
extern int king_distance[64][64];
extern int edge_distance[64];

// Attacks.
extern bitboard knight_attacks[64];
extern bitboard king_attacks[64];
extern bitboard pawn_attacks[2][64];
extern int pawn_push[2][64];  // -1 on rank 1 and rank 8
extern bitboard rank_attacks[64][256];
extern bitboard file_attacks[64][256];
extern bitboard a1h8_attacks[64][256];
extern bitboard a8h1_attacks[64][256];

// Per-colour masks.
extern bitboard second_rank[2];
extern bitboard third_rank[2];
extern bitboard fourth_rank[2];
extern bitboard promotion_rank[2];
extern bitboard rook_corners[2];

// Constants.
extern int piece_value[6];
extern int promotion_piece[256];  // indexed by move_type & PROMOTION_MASK
extern bitboard light_squares;
extern bitboard dark_squares;

// Zobrist keys, drawn with random64 by the hash-table set-up.
extern uint64_t zobrist_piece[6][2][64];  // [type][colour][square]
extern uint64_t zobrist_castle[2][5];     // [colour][castling state]
extern uint64_t zobrist_passant[64];      // entry 0 = no target
extern uint64_t zobrist_side;
// [colour][QUEEN_SIDE, KING_SIDE][rook file]: 0 for the a- and h-file rooks.
// Fixed by init_tables (drawing them with rand() would change every key
// drawn after them), so Chess960 rights need no change to the others.
extern uint64_t zobrist_castle_file[2][2][8];

// Key of colour c's castling right on side (QUEEN_SIDE, KING_SIDE) whose rook
// stands on file f: zobrist_castle[c][1] or [c][2], so that standard
// positions keep their keys, and for a Chess960 rook file a key of that file.
inline uint64_t castle_right_key(int c, int side, int f) {
  return zobrist_castle[c][side + 1] ^ zobrist_castle_file[c][side][f];
}

// Builds every table but the keys; once, at start-up (init_eval_tables next).
void init_tables();

// One Zobrist key from five successive rand() results.
uint64_t random64();

// Lowest set bit of a non-empty bitboard.  On a 32-bit target the 64-bit
// builtin becomes a library call, so there the two halves are scanned.
inline int lowest_bit(bitboard b) {
  if constexpr (sizeof(void*) >= 8) {
    return __builtin_ctzll(b);
  } else {
    const uint32_t low = static_cast<uint32_t>(b);
    return low ? __builtin_ctz(low) : 32 + __builtin_ctz(static_cast<uint32_t>(b >> 32));
  }
}

// Bit scans; -1 for an empty bitboard.  Same answers as the 16-bit tables.
inline int first_bit(bitboard b) { return b ? lowest_bit(b) : -1; }
inline int last_bit(bitboard b) { return b ? 63 - __builtin_clzll(b) : -1; }
// SWAR count: the builtin becomes a library call when the target has no
// popcnt instruction, and neither build may assume one.
// On a 32-bit target the halves are counted to byte sums each, added, and
// gathered with one 32-bit multiply instead of a 64-bit one.
inline int bit_count(bitboard b) {
  if constexpr (sizeof(void*) >= 8) {
    b = b - ((b >> 1) & 0x5555555555555555ULL);
    b = (b & 0x3333333333333333ULL) + ((b >> 2) & 0x3333333333333333ULL);
    b = (b + (b >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
    return static_cast<int>((b * 0x0101010101010101ULL) >> 56);
  } else {
    uint32_t lo = static_cast<uint32_t>(b), hi = static_cast<uint32_t>(b >> 32);
    lo = lo - ((lo >> 1) & 0x55555555u);
    hi = hi - ((hi >> 1) & 0x55555555u);
    lo = (lo & 0x33333333u) + ((lo >> 2) & 0x33333333u);
    hi = (hi & 0x33333333u) + ((hi >> 2) & 0x33333333u);
    const uint32_t bytes = ((lo + (lo >> 4)) & 0x0f0f0f0fu) + ((hi + (hi >> 4)) & 0x0f0f0f0fu);
    return static_cast<int>((bytes * 0x01010101u) >> 24);
  }
}

inline bitboard get_ray(square s, int d) { return ray[s][d + 9]; }

// Sliding look-ups on explicit occupancies, each in its own layout:
// occ = plain squares, occ90 = rot90 layout, occ_a1h8 / occ_a8h1 = diagonal
// layouts.  Callers may add or remove squares first to ask "what if".
inline bitboard rank_attacks_bb(square s, bitboard occ) {
  return rank_attacks[s][(occ >> (8 * row_of_square(s))) & 255];
}
inline bitboard file_attacks_bb(square s, bitboard occ90) {
  return file_attacks[s][(occ90 >> (8 * file_of_square(s))) & 255];
}
// The diagonal look-ups read their shift (rot_*_map of the diagonal's first
// square) and mask (low_mask of its length) from one entry per square.
inline bitboard a1h8_attacks_bb(square s, bitboard occ_a1h8) {
  const diagonal_cut& d = diagonal_cuts[s];
  return a1h8_attacks[s][(occ_a1h8 >> d.a1h8_shift) & d.a1h8_mask];
}
inline bitboard a8h1_attacks_bb(square s, bitboard occ_a8h1) {
  const diagonal_cut& d = diagonal_cuts[s];
  return a8h1_attacks[s][(occ_a8h1 >> d.a8h1_shift) & d.a8h1_mask];
}
inline bitboard rook_attacks_bb(square s, bitboard occ, bitboard occ90) {
  return rank_attacks_bb(s, occ) | file_attacks_bb(s, occ90);
}
inline bitboard bishop_attacks_bb(square s, bitboard occ_a1h8,
                                  bitboard occ_a8h1) {
  return a1h8_attacks_bb(s, occ_a1h8) | a8h1_attacks_bb(s, occ_a8h1);
}

// The four occupancy layouts of both colours together.
struct occupancy {
  bitboard normal;
  bitboard r90;
  bitboard a1h8;
  bitboard a8h1;
};

inline occupancy board_occupancy(const board* b) {
  return {b->all_pieces[WHITE] | b->all_pieces[BLACK],
          b->rot90[WHITE] | b->rot90[BLACK],
          b->rot_a1h8[WHITE] | b->rot_a1h8[BLACK],
          b->rot_a8h1[WHITE] | b->rot_a8h1[BLACK]};
}
inline void occupancy_add(occupancy* o, square s) {
  const layout_bits& l = square_layout[s];
  o->normal |= l.normal;
  o->r90 |= l.r90;
  o->a1h8 |= l.a1h8;
  o->a8h1 |= l.a8h1;
}
inline void occupancy_remove(occupancy* o, square s) {
  const layout_bits& l = square_layout[s];
  o->normal &= ~l.normal;
  o->r90 &= ~l.r90;
  o->a1h8 &= ~l.a1h8;
  o->a8h1 &= ~l.a8h1;
}

inline bitboard rook_attacks_bb(square s, const occupancy& o) {
  return rank_attacks_bb(s, o.normal) | file_attacks_bb(s, o.r90);
}
inline bitboard bishop_attacks_bb(square s, const occupancy& o) {
  return a1h8_attacks_bb(s, o.a1h8) | a8h1_attacks_bb(s, o.a8h1);
}
inline bitboard queen_attacks_bb(square s, const occupancy& o) {
  return rook_attacks_bb(s, o) | bishop_attacks_bb(s, o);
}

// Attacks in the board's present occupancy.
inline bitboard rook_attacks_bb(const board* b, square s) {
  return rank_attacks_bb(s, b->all_pieces[WHITE] | b->all_pieces[BLACK]) |
         file_attacks_bb(s, b->rot90[WHITE] | b->rot90[BLACK]);
}
inline bitboard bishop_attacks_bb(const board* b, square s) {
  return a1h8_attacks_bb(s, b->rot_a1h8[WHITE] | b->rot_a1h8[BLACK]) |
         a8h1_attacks_bb(s, b->rot_a8h1[WHITE] | b->rot_a8h1[BLACK]);
}
inline bitboard queen_attacks_bb(const board* b, square s) {
  return rook_attacks_bb(b, s) | bishop_attacks_bb(b, s);
}

// Vocabulary of the engine: squares, colours, pieces, move bits, scores.
#pragma once

#include <cstdint>

using bitboard = uint64_t;
using square = int;  // 0 = a8 .. 63 = h1

enum colour : int { WHITE = 0, BLACK = 1 };

enum piece_type : int {
  PAWN = 0,
  KNIGHT = 1,
  BISHOP = 2,
  ROOK = 3,
  QUEEN = 4,
  KING = 5,
  EMPTY = 7
};

// Castling state of one colour.
constexpr int CASTLE_QUEENSIDE = 1;
constexpr int CASTLE_KINGSIDE = 2;
constexpr int CASTLED = 4;
// Index of a right's rook in board::castle_rook.
constexpr int QUEEN_SIDE = 0;  // CASTLE_QUEENSIDE
constexpr int KING_SIDE = 1;   // CASTLE_KINGSIDE

// move_type bits.
constexpr uint8_t QUIET = 1;
constexpr uint8_t CAPTURE = 2;
constexpr uint8_t CASTLE = 4;
constexpr uint8_t EN_PASSANT = 8;
constexpr uint8_t PROMOTE_QUEEN = 16;
constexpr uint8_t PROMOTE_ROOK = 32;
constexpr uint8_t PROMOTE_BISHOP = 64;
constexpr uint8_t PROMOTE_KNIGHT = 128;
constexpr uint8_t PROMOTION_MASK = 0xf0;

constexpr int MATE_SCORE = 1000000;
constexpr int MATE_BOUND = 999849;  // beyond +-this a score is a mate score
constexpr int KING_CAPTURE_SCORE = 500000;

constexpr int opponent(int c) { return 1 - c; }
constexpr int row_of_square(int s) { return s >> 3; }
constexpr int file_of_square(int s) { return s & 7; }

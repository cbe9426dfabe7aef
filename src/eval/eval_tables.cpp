/*
 * Holds the evaluation's fixed scores and fills its lookup masks. The constant tables are ready at
 * program start, while the writable ones are zero until init_eval_tables builds them from square
 * arithmetic and get_ray, so that call has to finish before a position is scored. After it the
 * data is only read, for example by the pawn code, which tests a whole set of pawns with one AND.
 * Row 0 is rank 8 throughout, so white's forward direction is towards lower square numbers.
 */
#include "eval/eval_tables.h"

#include "board/tables.h"

bitboard d_center_mask;
bitboard e_center_mask;
bitboard file_and_neighbours[8];
bitboard neighbour_files[8];
bitboard queenside_files;
bitboard kingside_files;
bitboard queenside_three_files;
bitboard kingside_three_files;
bitboard queenside_two_files;
bitboard kingside_two_files;
bitboard rank_neighbours[64];
bitboard diagonal_neighbours[2][64];
bitboard attack_span[2][64];
bitboard passed_pawn_mask[2][64];
int king_danger[16][16];
uint8_t line_mobility[8][256];
mobility_diagonal mobility_diagonals[64][2];

const int king_safety_reduction[16] = {0, 0, 1, 2, 3, 3, 4, 4, 5, 6, 6, 7, 8, 9, 10, 10};

// clang-format off
const int pawn_square_table[64] = {
   0,  0,  0,   0,   0,  0,  0,  0,
  40, 40, 40,  40,  40, 40, 40, 40,
  10, 10, 10,  30,  30, 10, 10, 10,
   6,  6,  6,  16,  16,  6,  6,  6,
   3,  3,  3,  13,  13,  3,  3,  3,
   1,  1,  1,  10,  10,  1,  1,  1,
   0,  0,  0, -10, -10,  0,  0,  0,
   0,  0,  0,   0,   0,  0,  0,  0,
};

// Indexed by relative rank, where 2 is a pawn's starting rank, so entries 0 and 1 stay zero. Each
// blockade value below is half its bonus: a lone blocked passer on rank 6 nets 120 - 60 = 60.
const int passed_pawn_bonus[8] = {0, 0, 12, 20, 48, 72, 120, 150};
const int passed_pawn_blockade[8] = {0, 0, 6, 10, 24, 36, 60, 75};
// Indexed by the lower rank of the two rearmost pawns on adjacent passed files: ranks 4 and 6 give
// 20.
const int connected_passed_bonus[8] = {0, 0, 0, 10, 20, 40, 100, 200};
const int breakthrough_bonus[8] = {0, 0, 0, 0, 0, 0, 40, 0};
// Eight isolated pawns keep the flat tail of the counts before them.
const int isolated_penalty[9] = {0, 20, 40, 60, 70, 80, 80, 80, 80};
// Charged on top of isolated_penalty, for isolated pawns with no enemy pawn directly in front:
// three isolated, two of them such, cost 60 + 16 = 76.
const int isolated_open_penalty[9] = {0, 10, 16, 24, 24, 24, 24, 24, 24};
// Charged in full when only the enemy has a pawn on the file, and halved with integer division
// when only the own side has one. shelter_no_pawn replaces it when the file has neither.
const int shelter_missing_own[8] = {4, 4, 3, 3, 3, 3, 4, 4};
const int shelter_no_pawn[8] = {6, 5, 4, 4, 4, 4, 5, 6};

const int bishop_square_table[64] = {
  -20, -20, -20, -20, -20, -20, -20, -20,
  -20,   6,   6,   3,   3,   6,   6, -20,
  -20,   6,   8,   6,   6,   8,   6, -20,
  -20,   3,   6,  10,  10,   6,   3, -20,
  -20,   3,   6,  10,  10,   6,   3, -20,
  -20,   6,   8,   6,   6,   8,   6, -20,
  -20,   6,   6,   3,   3,   6,   6, -20,
  -20, -20, -20, -20, -20, -20, -20, -20,
};

// Top and bottom halves mirror each other, so both colours can read it without flipping the
// square; the outpost table below is not symmetric.
const int knight_square_table[64] = {
  -60, -30, -30, -30, -30, -30, -30, -60,
  -30, -24, -10, -10, -10, -10, -24, -30,
  -30,  -6,  -6,  -6,  -6,  -6,  -6, -30,
  -30,  -6,  -2,   0,   0,  -2,  -6, -30,
  -30,  -6,  -2,   0,   0,  -2,  -6, -30,
  -30,  -6,  -6,  -6,  -6,  -6,  -6, -30,
  -30, -24, -10, -10, -10, -10, -24, -30,
  -60, -30, -30, -30, -30, -30, -30, -60,
};

const int knight_outpost_table[64] = {
  0, 0,  0,  0,  0,  0, 0, 0,
  0, 0,  0,  0,  0,  0, 0, 0,
  0, 0, 10, 24, 24, 10, 0, 0,
  0, 5, 10, 24, 24, 10, 5, 0,
  0, 5, 10, 20, 20, 10, 5, 0,
  0, 0,  0,  0,  0,  0, 0, 0,
  0, 0,  0,  0,  0,  0, 0, 0,
  0, 0,  0,  0,  0,  0, 0, 0,
};

const int queen_square_table[64] = {
  -20, -20,  0,  0,  0,  0, -20, -20,
  -20,   0,  8,  8,  8,  8,   0, -20,
    0,   8,  8, 12, 12,  8,   8,   0,
    0,   8, 12, 16, 16, 12,   8,   0,
    0,   8, 12, 16, 16, 12,   8,   0,
    0,   8,  8, 12, 12,  8,   8,   0,
  -20,   0,  8,  8,  8,  8,   0, -20,
  -20, -20,  0,  0,  0,  0, -20, -20,
};

const int rook_file_table[8] = {-10, -6, -2, 2, 2, -2, -6, -10};

// Row 0 is all zero so that the count of open files can index directly; the bonus shrinks as more
// files are open.
const int rook_open_file_bonus[4][8] = {
  { 0,  0,  0,  0,  0,  0,  0,  0},
  {20, 27, 35, 40, 40, 35, 27, 20},
  {13, 18, 23, 26, 26, 23, 18, 13},
  {10, 13, 17, 20, 20, 17, 13, 10},
};

const int king_square_table_opening[64] = {
    5,   6,  -2,  -6,  -6,  -2,   6,   5,
   -8, -10, -14, -16, -16, -14, -10,  -8,
  -10, -15, -18, -20, -20, -18, -15, -10,
  -14, -20, -25, -30, -30, -25, -20, -14,
  -14, -20, -25, -30, -30, -25, -20, -14,
  -10, -15, -18, -20, -20, -18, -15, -10,
   -8, -10, -14, -16, -16, -14, -10,  -8,
    5,   6,  -2,  -6,  -6,  -2,   6,   5,
};

const int king_square_table_ending[64] = {
  3, 5, 5, 5, 5, 5, 5, 3,
  5, 8, 8, 8, 8, 8, 8, 5,
  5, 8, 8, 8, 8, 8, 8, 5,
  5, 8, 8, 8, 8, 8, 8, 5,
  5, 8, 8, 8, 8, 8, 8, 5,
  5, 8, 8, 8, 8, 8, 8, 5,
  5, 8, 8, 8, 8, 8, 8, 5,
  3, 5, 5, 5, 5, 5, 5, 3,
};

const int bishop_tropism[8] = {0, 2, 2, 1, 0, 0, 0, 0};
const int knight_tropism[8] = {0, 3, 3, 2, 1, 0, 0, 0};
const int rook_tropism[8] = {0, 3, 2, 1, 0, 0, 0, 0};
const int queen_tropism[8] = {0, 4, 3, 2, 1, 0, 0, 0};
const int rook_file_tropism[8] = {3, 2, 1, 0, 0, 0, 0, 0};
const int queen_file_tropism[8] = {3, 2, 1, 0, 0, 0, 0, 0};

static const int danger_shelter_row[16] = {0, 8, 20, 32, 40, 60, 80, 96,
                                           108, 114, 120, 144, 168, 180, 190, 200};
static const int danger_attack_row[16] = {0, 0, 0, 7, 13, 20, 32, 48,
                                          67, 80, 100, 120, 140, 160, 180, 200};
// clang-format on

namespace {

bitboard bit(int s) { return bitboard{1} << s; }

// Off-board files give an empty mask, which lets callers pass f - 1 and f + 1 at the edges; the
// test also prevents a negative shift.
bitboard file_bb(int f) { return f >= 0 && f < 8 ? 0x0101010101010101ull << f : 0; }

// Squares on files f - 1 and f + 1 (and f itself when with_own) whose rows
// lie strictly above (towards rank 8) or below row r.
bitboard span(int f, int r, bool above, bool with_own) {
  bitboard m = 0;
  for (int row = 0; row < 8; row++) {
    if (above ? row >= r : row <= r) continue;
    for (int df = -1; df <= 1; df++) {
      int g = f + df;
      if (g < 0 || g > 7 || (df == 0 && !with_own)) continue;
      m |= bit(row * 8 + g);
    }
  }
  return m;
}

}  // namespace

void init_eval_tables() {
  // King danger: interpolate between the shelter and the attack rows.
  for (int s = 0; s < 16; s++)
    for (int t = 0; t < 16; t++) {
      // The sum can reach 30, so it is capped at the last column of the two rows.
      int k = s + t < 15 ? s + t : 15;
      // Average of the two rows weighted by s and t, with the zero sum handled first to avoid
      // dividing by zero. For s = 4, t = 2: (80 * 4 + 32 * 2) / 6 = 64.
      king_danger[s][t] =
          s + t == 0 ? 0 : (danger_shelter_row[k] * s + danger_attack_row[k] * t) / (s + t);
    }

  for (int f = 0; f < 8; f++) {
    neighbour_files[f] = file_bb(f - 1) | file_bb(f + 1);
    file_and_neighbours[f] = neighbour_files[f] | file_bb(f);
  }

  // Pawn-structure masks; rows where no pawn of the colour can stand stay empty.
  for (int s = 0; s < 64; s++) {
    const int r = s >> 3, f = s & 7;
    diagonal_neighbours[WHITE][s] = 0;
    diagonal_neighbours[BLACK][s] = 0;
    for (int df = -1; df <= 1; df += 2) {
      int g = f + df;
      if (g < 0 || g > 7) continue;
      // White's neighbours lie one row nearer rank 1, the squares from which white pawns protect
      // s; black's lie one row nearer rank 8.
      if (r < 7) diagonal_neighbours[WHITE][s] |= bit((r + 1) * 8 + g);
      if (r > 0) diagonal_neighbours[BLACK][s] |= bit((r - 1) * 8 + g);
    }
    attack_span[WHITE][s] = r >= 6 ? 0 : span(f, r, false, false);
    attack_span[BLACK][s] = r <= 1 ? 0 : span(f, r, true, false);
    // Empty for a white pawn on rank 7, since no enemy pawn can stand on rank 8, so such a pawn
    // always counts as passed.
    passed_pawn_mask[WHITE][s] = r <= 1 ? 0 : span(f, r, true, true);
    passed_pawn_mask[BLACK][s] = r >= 6 ? 0 : span(f, r, false, true);
    // The file tests stop wrapping: h7 is 15, and 16 would be a6.
    rank_neighbours[s] = (f > 0 ? bit(s - 1) : 0) | (f < 7 ? bit(s + 1) : 0);
  }

  queenside_files = file_bb(0) | file_bb(1) | file_bb(2) | file_bb(3);
  kingside_files = file_bb(4) | file_bb(5) | file_bb(6) | file_bb(7);
  queenside_three_files = file_bb(0) | file_bb(1) | file_bb(2);
  kingside_three_files = file_bb(5) | file_bb(6) | file_bb(7);
  queenside_two_files = file_bb(0) | file_bb(1);
  kingside_two_files = file_bb(6) | file_bb(7);

  for (int i = 0; i < 8; i++)
    for (int blockers = 0; blockers < 256; blockers++) {
      int n = 0;
      // Bit i is never tested, so the moving piece may remain in blockers. With i = 3 and bits 1
      // and 6 set, squares 4, 5 and 2 are free and the entry is 3.
      for (int j = i + 1; j < 8 && !(blockers & (1 << j)); j++) n++;
      for (int j = i - 1; j >= 0 && !(blockers & (1 << j)); j--) n++;
      line_mobility[i][blockers] = static_cast<uint8_t>(n);
    }
  for (int s = 0; s < 64; s++)
    for (int k = 0; k < 2; k++) {
      const int d = k == 0 ? 9 : 7;
      const bitboard line = get_ray(s, -d) | get_ray(s, d) | bit(s);
      uint32_t files = 0;
      // Each square of a diagonal has its own file, so the file number can serve as its bit in a
      // line_mobility index.
      for (bitboard x = line; x; x &= x - 1) files |= 1u << (first_bit(x) & 7);
      // For b8 on the 9 line the squares run from b8 to h2, missing only file a, so missed_files
      // is 1.
      mobility_diagonals[s][k] = {line, ~files & 255u};
    }

  d_center_mask = 0;
  e_center_mask = 0;
  for (int r = 2; r <= 5; r++) {  // ranks 6..3
    d_center_mask |= bit(r * 8 + 3);
    e_center_mask |= bit(r * 8 + 4);
  }
}

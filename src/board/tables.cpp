/*
 * Computes board geometry and attack sets once, so that later look-ups are array reads. Each of
 * the 64 squares gets an index in four layouts, chosen so that a rank, file or diagonal lies in
 * consecutive bits. init_tables builds the single-bit masks first, then the layouts, then the
 * rays, and last the attack tables, each stage reading globals filled by the one before. Sliding
 * attacks are enumerated for every occupancy of a line, while leapers are stepped on a padded
 * grid. random64 stands apart and depends on the state of rand().
 */
#include "board/tables.h"

#include <cstdlib>


bitboard square_bit[64];
bitboard bits_below[64];
bitboard bits_above[64];
int pop16[65536];
int lsb16[65536];
int msb16[65536];

bitboard file_mask[8];
int file_of[64];
int row_of[64];
int rot90_map[64];
int rot_a1h8_map[64];
int rot_a8h1_map[64];
layout_bits square_layout[64];
diagonal_cut diagonal_cuts[64];
int rot90_inverse[64];
int rot_a1h8_inverse[64];
int rot_a8h1_inverse[64];
int a1h8_length[64];
int a1h8_first[64];
int a8h1_length[64];
int a8h1_first[64];
int low_mask[9];
int direction[64][64];
// Second index is the square step plus 9, so -9..9 maps to 0..18. Slots that match none of the
// eight directions are not written and stay empty.
bitboard ray[64][19];
bitboard between_squares[64][64];
bitboard line_through[64][64];
bitboard rook_lines[64];
bitboard bishop_lines[64];
int king_distance[64][64];
int edge_distance[64];

bitboard knight_attacks[64];
bitboard king_attacks[64];
bitboard pawn_attacks[2][64];
int pawn_push[2][64];
bitboard rank_attacks[64][256];
bitboard file_attacks[64][256];
bitboard a1h8_attacks[64][256];
bitboard a8h1_attacks[64][256];

bitboard second_rank[2];
bitboard third_rank[2];
bitboard fourth_rank[2];
bitboard promotion_rank[2];
bitboard rook_corners[2];

int piece_value[6];
int promotion_piece[256];
bitboard light_squares;
bitboard dark_squares;

uint64_t zobrist_piece[6][2][64];
uint64_t zobrist_castle[2][5];
uint64_t zobrist_passant[64];
uint64_t zobrist_side;
uint64_t zobrist_castle_file[2][2][8];

namespace {

constexpr int row(int s) { return s >> 3; }
constexpr int col(int s) { return s & 7; }
constexpr int sq(int r, int f) { return r * 8 + f; }

bitboard rank_bits(int r) { return bitboard{0xff} << (8 * r); }

// Rotated layouts: squares listed line by line in layout order.
void build_rotation_maps() {
  // Each file becomes one byte, counted from row 7 upwards: a1 (56) maps to 0, a8 (0) to 7, b1
  // (57) to 8.
  for (int s = 0; s < 64; s++) rot90_map[s] = col(s) * 8 + 7 - row(s);
  // Diagonals of constant row + file, increasing; squares by increasing file.
  int k = 0;
  for (int sum = 0; sum <= 14; sum++)
    for (int f = 0; f < 8; f++) {
      const int r = sum - f;
      // k grows only for squares on the board, so the indices run 0..63 without gaps and each
      // diagonal stays contiguous. Sum 0 gives a8 index 0, sum 1 gives a7 index 1 and b8 index 2.
      if (r >= 0 && r < 8) rot_a1h8_map[sq(r, f)] = k++;
    }
  // Diagonals of constant file - row, decreasing; squares by decreasing file.
  k = 0;
  for (int diff = 7; diff >= -7; diff--)
    for (int f = 7; f >= 0; f--) {
      const int r = f - diff;
      if (r >= 0 && r < 8) rot_a8h1_map[sq(r, f)] = k++;
    }
  for (int s = 0; s < 64; s++) {
    square_layout[s] = {bitboard{1} << s, bitboard{1} << rot90_map[s], bitboard{1} << rot_a1h8_map[s],
                        bitboard{1} << rot_a8h1_map[s]};
    rot90_inverse[rot90_map[s]] = s;
    rot_a1h8_inverse[rot_a1h8_map[s]] = s;
    rot_a8h1_inverse[rot_a8h1_map[s]] = s;
  }
}

// One step from s by (dr, df); -1 off the board.
int step(int s, int dr, int df) {
  // Row and file are tested separately because adding to the square number would wrap: h8 (7) plus
  // 1 is a7 (8), not a neighbour.
  const int r = row(s) + dr, f = col(s) + df;
  return r >= 0 && r < 8 && f >= 0 && f < 8 ? sq(r, f) : -1;
}

// The square step equals 8 * row step + file step, for example -7 = 8 * -1 + 1. Negating it gives
// the opposite direction, which build_lines relies on.
constexpr int kDirs[8][3] = {  // square step, row step, file step
    {-9, -1, -1}, {-8, -1, 0}, {-7, -1, 1}, {-1, 0, -1},
    {1, 0, 1},    {7, 1, -1},  {8, 1, 0},   {9, 1, 1}};

void build_lines() {
  for (int s = 0; s < 64; s++) {
    for (const auto& d : kDirs) {
      bitboard b = 0;
      for (int t = step(s, d[1], d[2]); t >= 0; t = step(t, d[1], d[2])) {
        b |= square_bit[t];
        // Pairs on no common line are never reached here and keep the 0 that init_tables stored
        // beforehand.
        direction[s][t] = d[0];
      }
      ray[s][d[0] + 9] = b;
    }
  }
  // A second pass, because the ray back from t must exist even when t is greater than s.
  for (int s = 0; s < 64; s++)
    for (int t = 0; t < 64; t++) {
      const int d = direction[s][t];
      // The ray from s towards t meets the ray from t back towards s. For s = 0 and t = 3, d is 1:
      // squares 1..7 and 0..2 leave 1 and 2.
      between_squares[s][t] = d ? ray[s][d + 9] & ray[t][-d + 9] : 0;
      line_through[s][t] = d ? ray[s][d + 9] | ray[s][-d + 9] | square_bit[s] : 0;
    }
  for (int s = 0; s < 64; s++) {
    // Lines of an empty board plus s itself, hence a superset of the attacks under any occupancy.
    rook_lines[s] = square_bit[s] | ray[s][-8 + 9] | ray[s][8 + 9] | ray[s][-1 + 9] |
                    ray[s][1 + 9];
    bishop_lines[s] = square_bit[s] | ray[s][-9 + 9] | ray[s][9 + 9] | ray[s][-7 + 9] |
                      ray[s][7 + 9];
  }
}

// Leaper attacks on the 12 x 12 grid with a two-cell border.
bitboard leaper(int s, const int* offsets, int n) {
  // The border keeps a jump of up to two cells inside 0..143, so division and remainder need no
  // negative case. From a8 the cell is 26; offset 14 gives 40, row 1 file 2, while 10 gives 36,
  // file -2, which is dropped.
  const int cell = (row(s) + 2) * 12 + col(s) + 2;
  bitboard b = 0;
  for (int i = 0; i < n; i++) {
    const int c = cell + offsets[i];
    const int r = c / 12 - 2, f = c % 12 - 2;
    if (r >= 0 && r < 8 && f >= 0 && f < 8) b |= square_bit[sq(r, f)];
  }
  return b;
}

// Squares reachable from s along one line, the line given as its squares in
// layout order; bit k of occ is line[k].
bitboard line_attacks(const int* line, int len, int pos, int occ) {
  // The first occupied square is included whatever its colour, which is unknown here. The bit at
  // pos itself is not tested. With len 8, pos 3 and bits 1 and 5 set, the result is line[4],
  // line[5], line[2] and line[1].
  bitboard b = 0;
  for (int k = pos + 1; k < len; k++) {
    b |= square_bit[line[k]];
    if (occ & (1 << k)) break;
  }
  for (int k = pos - 1; k >= 0; k--) {
    b |= square_bit[line[k]];
    if (occ & (1 << k)) break;
  }
  return b;
}

void build_sliding(bitboard table[64][256], const int* inverse, const int* map,
                   const int* first, const int* length) {
  for (int s = 0; s < 64; s++) {
    // first[s] must have the lowest index on its line. For b7 (9) on the a1h8 layout, the first
    // square is a6 with index 3, the length is 3 and pos is 1.
    const int base = map[first[s]];
    const int len = length[s];
    const int* line = inverse + base;
    const int pos = map[s] - base;
    // A line of len squares fills 1 << len entries; a look-up must mask its index to that length.
    for (int o = 0; o < (1 << len); o++) table[s][o] = line_attacks(line, len, pos, o);
  }
}

}  // namespace

void init_tables() {
  // 1. Bit tables.
  for (int s = 0; s < 64; s++) {
    square_bit[s] = bitboard{1} << s;
    bits_below[s] = square_bit[s] - 1;
    // Built by complement, since a shift by s + 1 would be undefined for square 63; there the
    // result is 0.
    bits_above[s] = ~bits_below[s] & ~square_bit[s];
  }
  for (int v = 0; v < 65536; v++) {
    pop16[v] = __builtin_popcount(v);
    // The builtins are undefined for 0, hence the -1. For v = 40 the lowest bit is 3 and the
    // highest 5.
    lsb16[v] = v ? __builtin_ctz(v) : -1;
    msb16[v] = v ? 31 - __builtin_clz(v) : -1;
  }

  // 2. Geometry.
  for (int f = 0; f < 8; f++) {
    file_mask[f] = 0;
    for (int r = 0; r < 8; r++) file_mask[f] |= square_bit[sq(r, f)];
  }
  build_rotation_maps();
  for (int s = 0; s < 64; s++) {
    file_of[s] = col(s);
    row_of[s] = row(s);
    const int r = row(s), f = col(s);
    // Smallest distance to the four edges: 0 on the rim, 3 on the central squares.
    int e = r < 7 - r ? r : 7 - r;
    if (f < e) e = f;
    if (7 - f < e) e = 7 - f;
    edge_distance[s] = e;
  }
  for (int s = 0; s < 64; s++)
    for (int t = 0; t < 64; t++) {
      const int dr = abs(row(s) - row(t)), df = abs(col(s) - col(t));
      // The larger of the two differences, as a diagonal step covers a row and a file at once.
      king_distance[s][t] = dr > df ? dr : df;
      direction[s][t] = 0;
    }
  build_lines();

  rook_corners[WHITE] = square_bit[56] | square_bit[63];
  rook_corners[BLACK] = square_bit[0] | square_bit[7];
  // Must precede diagonal_cuts, which copies these masks into bytes; the longest, low_mask[8] =
  // 255, still fits.
  for (int n = 0; n <= 8; n++) low_mask[n] = (1 << n) - 1;
  const int values[6] = {100, 300, 300, 500, 900, 10000};
  for (int t = 0; t < 6; t++) piece_value[t] = values[t];
  // Row 0 is rank 8, so rank n is row 8 - n, and White's ranks count down from the high rows.
  second_rank[WHITE] = rank_bits(6);
  second_rank[BLACK] = rank_bits(1);
  third_rank[WHITE] = rank_bits(5);
  third_rank[BLACK] = rank_bits(2);
  promotion_rank[WHITE] = rank_bits(0);
  promotion_rank[BLACK] = rank_bits(7);
  fourth_rank[WHITE] = rank_bits(4);
  fourth_rank[BLACK] = rank_bits(3);

  for (int s = 0; s < 64; s++) {
    const int sum = row(s) + col(s);
    // Sum 9 has length 6 and starts at row 7, file 2. The first squares must follow the order used
    // in build_rotation_maps: lowest file here, highest file for a8h1.
    a1h8_length[s] = sum <= 7 ? sum + 1 : 15 - sum;
    a1h8_first[s] = sum <= 7 ? sq(sum, 0) : sq(7, sum - 7);
    const int diff = col(s) - row(s);
    a8h1_length[s] = 8 - abs(diff);
    a8h1_first[s] = diff >= 0 ? sq(7 - diff, 7) : sq(7, 7 + diff);
  }
  for (int s = 0; s < 64; s++)
    diagonal_cuts[s] = {static_cast<uint8_t>(rot_a1h8_map[a1h8_first[s]]),
                        static_cast<uint8_t>(low_mask[a1h8_length[s]]),
                        static_cast<uint8_t>(rot_a8h1_map[a8h1_first[s]]),
                        static_cast<uint8_t>(low_mask[a8h1_length[s]])};

  // 3. Attacks.
  const int knight_cells[8] = {-25, -23, -14, -10, 10, 14, 23, 25};
  const int king_cells[8] = {-13, -12, -11, -1, 1, 11, 12, 13};
  // White attacks towards lower rows, so its offsets are negative.
  const int white_pawn_cells[2] = {-13, -11};
  const int black_pawn_cells[2] = {11, 13};
  for (int s = 0; s < 64; s++) {
    knight_attacks[s] = leaper(s, knight_cells, 8);
    king_attacks[s] = leaper(s, king_cells, 8);
  }
  // Rank: the plain layout, line k = file k of the rank.
  int plain[64];
  for (int s = 0; s < 64; s++) plain[s] = s;
  int rank_first[64], eight[64];
  for (int s = 0; s < 64; s++) {
    rank_first[s] = sq(row(s), 0);
    eight[s] = 8;
  }
  build_sliding(rank_attacks, plain, plain, rank_first, eight);
  int file_first[64];  // the square on rank 1 comes first in rot90
  for (int s = 0; s < 64; s++) file_first[s] = sq(7, col(s));
  build_sliding(file_attacks, rot90_inverse, rot90_map, file_first, eight);
  build_sliding(a1h8_attacks, rot_a1h8_inverse, rot_a1h8_map, a1h8_first, a1h8_length);
  build_sliding(a8h1_attacks, rot_a8h1_inverse, rot_a8h1_map, a8h1_first, a8h1_length);
  for (int s = 0; s < 64; s++) {
    pawn_attacks[WHITE][s] = leaper(s, white_pawn_cells, 2);
    pawn_attacks[BLACK][s] = leaper(s, black_pawn_cells, 2);
  }

  // 4. Colours of squares, pawn pushes, promotion pieces.
  light_squares = dark_squares = 0;
  for (int s = 0; s < 64; s++) {
    if ((row(s) + col(s)) % 2 == 0)
      light_squares |= square_bit[s];
    else
      dark_squares |= square_bit[s];
  }
  for (int s = 0; s < 64; s++) {
    const bool last_rank = row(s) == 0 || row(s) == 7;
    pawn_push[WHITE][s] = last_rank ? -1 : s - 8;
    pawn_push[BLACK][s] = last_rank ? -1 : s + 8;
  }
  // Indexed by the flag bit itself. Entries for other values are left at 0, which equals PAWN.
  promotion_piece[PROMOTE_QUEEN] = QUEEN;
  promotion_piece[PROMOTE_ROOK] = ROOK;
  promotion_piece[PROMOTE_BISHOP] = BISHOP;
  promotion_piece[PROMOTE_KNIGHT] = KNIGHT;

  // Keys of the Chess960 rook files, from a fixed sequence (splitmix64).
  uint64_t z = 0x3243f6a8885a308dULL;
  for (int c = 0; c < 2; c++)
    for (int side = 0; side < 2; side++)
      for (int f = 0; f < 8; f++) {
        // Advances for corner files too, so zeroing their keys does not shift the keys of the
        // other files.
        z += 0x9e3779b97f4a7c15ULL;
        uint64_t k = z;
        k = (k ^ (k >> 30)) * 0xbf58476d1ce4e5b9ULL;
        k = (k ^ (k >> 27)) * 0x94d049bb133111ebULL;
        const bool corner = f == (side == 1 ? 7 : 0);
        zobrist_castle_file[c][side][f] = corner ? 0 : k ^ (k >> 31);
      }
}

uint64_t random64() {
  // Separate statements fix the order of the calls, which one expression would leave unspecified.
  // rand() guarantees just 15 bits, so shifts in steps of 15 are needed to reach all 64; wider
  // results overlap and mix through the xor.
  const uint64_t r1 = static_cast<uint64_t>(rand());
  const uint64_t r2 = static_cast<uint64_t>(rand());
  const uint64_t r3 = static_cast<uint64_t>(rand());
  const uint64_t r4 = static_cast<uint64_t>(rand());
  const uint64_t r5 = static_cast<uint64_t>(rand());
  return r1 ^ (r2 << 15) ^ (r3 << 30) ^ (r4 << 45) ^ (r5 << 60);
}

/*
 * Checks the precomputed board tables against hand-worked squares and against slower code that
 * derives the same answers by walking lines or 16-bit parts. Squares run from a8 = 0 to h1 = 63,
 * so a step of -8 goes up the board. The rotated maps give the squares of a file or diagonal
 * consecutive bits; the attack tables are indexed by those bits, and the later tests check first
 * the maps, then the tables, then look-ups on whole-board occupancy. The fixture runs the board
 * initialisation before each test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "board/tables.h"
#include "support/board_fixture.h"

namespace {

bitboard bb(std::initializer_list<const char*> names) {
  bitboard b = 0;
  for (const char* n : names) b |= bitboard{1} << sq_of(n);
  return b;
}

// The 16-bit table walks the hardware scans stand in for.
int table_first_bit(bitboard b) {
  // The lowest part that is not empty decides. With bits 5 and 40 set, part 0 gives 5 at once; an
  // empty part yields -1 and passes the search on.
  for (int part = 0; part < 4; part++) {
    const int v = lsb16[(b >> (16 * part)) & 0xffff];
    if (v >= 0) return v + 16 * part;
  }
  return -1;
}
int table_last_bit(bitboard b) {
  // The same walk from the top: with bits 5 and 40 set, part 3 is empty and part 2 gives 8, so the
  // result is 8 + 32 = 40.
  for (int part = 3; part >= 0; part--) {
    const int v = msb16[(b >> (16 * part)) & 0xffff];
    if (v >= 0) return v + 16 * part;
  }
  return -1;
}
int table_bit_count(bitboard b) {
  return pop16[b & 0xffff] + pop16[(b >> 16) & 0xffff] + pop16[(b >> 32) & 0xffff] +
         pop16[b >> 48];
}

class Tables : public ::testing::Test {
 protected:
  void SetUp() override { board_test_init(); }
};

TEST_F(Tables, BitScansAgreeWithSixteenBitTables) {
  EXPECT_EQ(first_bit(0), -1);
  EXPECT_EQ(last_bit(0), -1);
  EXPECT_EQ(bit_count(0), 0);
  const bitboard b5_40 = (bitboard{1} << 5) | (bitboard{1} << 40);
  EXPECT_EQ(first_bit(b5_40), 5);
  EXPECT_EQ(last_bit(b5_40), 40);
  EXPECT_EQ(lsb16[0], -1);
  EXPECT_EQ(msb16[0], -1);
  EXPECT_EQ(pop16[0xffff], 16);
  EXPECT_EQ(lsb16[0x8000], 15);
  EXPECT_EQ(msb16[1], 0);

  // Edge cases: a full board, the lowest and the highest bit alone, and boards where just one of
  // the two middle 16-bit parts is filled.
  std::vector<bitboard> values = {~bitboard{0}, bitboard{1}, bitboard{1} << 63, 0xffff0000ull,
                                  0x0000ffff00000000ull};
  std::mt19937_64 rng(7);
  for (int i = 0; i < 20000; i++) {
    bitboard v = rng();
    if (i % 3 == 1) v &= rng() & rng();  // sparse values reach the upper parts
    // Clears the bits below i % 64, so the first set bit moves up the board: with 40, the two
    // lower parts are empty and the scan must start in the third.
    if (i % 3 == 2) v &= ~((bitboard{1} << (i % 64)) - 1);
    values.push_back(v);
  }
  for (bitboard v : values) {
    ASSERT_EQ(first_bit(v), table_first_bit(v)) << std::hex << v;
    ASSERT_EQ(last_bit(v), table_last_bit(v)) << std::hex << v;
    ASSERT_EQ(bit_count(v), table_bit_count(v)) << std::hex << v;
  }
}

TEST_F(Tables, BitAndLineMasks) {
  for (int s = 0; s < 64; s++) {
    EXPECT_EQ(square_bit[s] | bits_below[s] | bits_above[s], ~bitboard{0});
    EXPECT_EQ(bits_below[s] & bits_above[s], 0u);
    EXPECT_EQ(bit_count(bits_below[s]), s);
    // Eight squares on the rank and eight on the file, with the shared square counted once.
    EXPECT_EQ(bit_count(rook_lines[s]), 15);
    EXPECT_TRUE(bishop_lines[s] & square_bit[s]);
    // The square lies on both diagonals, hence the minus one: d4 has lengths 8 and 7, giving 14.
    EXPECT_EQ(bit_count(bishop_lines[s]), a1h8_length[s] + a8h1_length[s] - 1);
  }
  EXPECT_EQ(bits_above[63], 0u);
  EXPECT_EQ(file_mask[0], bb({"a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8"}));
  EXPECT_EQ(rook_corners[WHITE], bb({"a1", "h1"}));
  EXPECT_EQ(rook_corners[BLACK], bb({"a8", "h8"}));
  EXPECT_EQ(second_rank[BLACK], 0xff00u);
  EXPECT_EQ(fourth_rank[WHITE], bitboard{0xff} << 32);
  EXPECT_EQ(third_rank[WHITE], bitboard{0xff} << 40);
  EXPECT_EQ(promotion_rank[BLACK], bitboard{0xff} << 56);
  EXPECT_TRUE(light_squares & bb({"a8", "h1", "d1"}));
  EXPECT_EQ(light_squares & bb({"a1", "h8", "e1"}), 0u);
  EXPECT_EQ(light_squares ^ dark_squares, ~bitboard{0});
  // A ray leaves out its own square and ends at the edge: c3 is 42, so step -9 visits 33 (b4) and
  // 24 (a5), then stops.
  EXPECT_EQ(get_ray(sq_of("c3"), -9), bb({"b4", "a5"}));
  EXPECT_EQ(get_ray(sq_of("c3"), 8), bb({"c2", "c1"}));
  EXPECT_EQ(get_ray(sq_of("h4"), 1), 0u);
  for (int s = 0; s < 64; s++)
    for (int slot = 0; slot < 19; slot++) {
      // Slots hold steps -9 to 9 offset by nine. Steps that are no queen direction, including 0,
      // must stay empty.
      const int d = slot - 9;
      const bool used = d == -9 || d == -8 || d == -7 || d == -1 || d == 1 || d == 7 ||
                        d == 8 || d == 9;
      if (!used) {
        EXPECT_EQ(ray[s][slot], 0u) << s << " " << slot;
      }
    }
  EXPECT_EQ(low_mask[0], 0);
  EXPECT_EQ(low_mask[8], 255);
}

TEST_F(Tables, LeaperAndPawnTables) {
  EXPECT_EQ(knight_attacks[0], (bitboard{1} << 17) | (bitboard{1} << 10));
  EXPECT_EQ(knight_attacks[sq_of("h1")], bb({"f2", "g3"}));
  EXPECT_EQ(bit_count(knight_attacks[sq_of("d4")]), 8);
  EXPECT_EQ(knight_attacks[sq_of("b7")], bb({"d8", "d6", "a5", "c5"}));
  EXPECT_EQ(king_attacks[63], bb({"g1", "g2", "h2"}));
  EXPECT_EQ(king_attacks[sq_of("a5")], bb({"a6", "b6", "b5", "a4", "b4"}));
  // Square 8 is a7, on the edge file: only b8 is attacked, with no wrap to the h-file.
  EXPECT_EQ(pawn_attacks[WHITE][8], bb({"b8"}));
  EXPECT_EQ(pawn_attacks[BLACK][15], bb({"g6"}));
  EXPECT_EQ(pawn_attacks[WHITE][sq_of("e4")], bb({"d5", "f5"}));
  EXPECT_EQ(pawn_attacks[WHITE][sq_of("e8")], 0u);
  EXPECT_EQ(pawn_attacks[BLACK][sq_of("a1")], 0u);
  EXPECT_EQ(pawn_push[WHITE][52], 44);
  EXPECT_EQ(pawn_push[WHITE][4], -1);
  EXPECT_EQ(pawn_push[BLACK][60], -1);
  // A black pawn cannot stand on e8, so the entry is -1 even though square 12 below it exists.
  EXPECT_EQ(pawn_push[BLACK][4], -1);
  EXPECT_EQ(pawn_push[BLACK][12], 20);
}

TEST_F(Tables, DirectionsAndDistances) {
  EXPECT_EQ(direction[0][63], 9);
  EXPECT_EQ(direction[63][0], -9);
  EXPECT_EQ(direction[7][56], 7);
  EXPECT_EQ(direction[56][7], -7);
  // Square 17 is b6, a knight's jump from a8, so no line joins them and the direction is 0.
  EXPECT_EQ(direction[0][17], 0);
  EXPECT_EQ(direction[5][5], 0);
  EXPECT_EQ(direction[sq_of("a4")][sq_of("h4")], 1);
  EXPECT_EQ(direction[sq_of("e1")][sq_of("e8")], -8);
  EXPECT_EQ(direction[sq_of("h5")][sq_of("a4")], 0);  // no wrap across ranks
  for (int s = 0; s < 64; s++)
    for (int t = 0; t < 64; t++) {
      const int d = direction[s][t];
      // Zero means the same square or no shared line, so callers can test the direction before
      // using it as a ray step.
      ASSERT_EQ(d == 0, s == t || !((rook_lines[s] | bishop_lines[s]) & square_bit[t]));
      if (d) {
        ASSERT_TRUE(get_ray(s, d) & square_bit[t]);
      }
    }
  EXPECT_EQ(king_distance[sq_of("a1")][sq_of("h8")], 7);
  EXPECT_EQ(king_distance[sq_of("e4")][sq_of("f6")], 2);
  EXPECT_EQ(edge_distance[sq_of("d4")], 3);
  EXPECT_EQ(edge_distance[sq_of("b7")], 1);
  EXPECT_EQ(edge_distance[sq_of("h3")], 0);
  EXPECT_EQ(file_of[sq_of("c6")], 2);
  EXPECT_EQ(row_of[sq_of("c6")], 2);
}

TEST_F(Tables, RotationMapsAndDiagonals) {
  // Diagonals are packed in order from the a8 corner: those before the a1-h8 diagonal have 1 + 2 +
  // ... + 7 = 28 squares, so a1 gets bit 28 and h8 bit 35.
  EXPECT_EQ(rot_a1h8_map[56], 28);
  EXPECT_EQ(rot_a1h8_map[7], 35);
  EXPECT_EQ(rot_a1h8_map[0], 0);
  EXPECT_EQ(rot_a1h8_map[63], 63);
  EXPECT_EQ(rot_a8h1_map[63], 28);
  EXPECT_EQ(rot_a8h1_map[0], 35);
  EXPECT_EQ(rot_a8h1_map[7], 0);
  EXPECT_EQ(rot_a8h1_map[56], 63);
  // Each file becomes one byte, rank 1 in its lowest bit: a1 to a8 are bits 0 to 7, and h1 starts
  // the last byte at 56.
  EXPECT_EQ(rot90_map[sq_of("a1")], 0);
  EXPECT_EQ(rot90_map[sq_of("a8")], 7);
  EXPECT_EQ(rot90_map[sq_of("h1")], 56);
  for (const char* name : {"a1", "b2", "e5", "h8"}) {
    EXPECT_EQ(a1h8_length[sq_of(name)], 8) << name;
    EXPECT_EQ(a1h8_first[sq_of(name)], 56) << name;
  }
  EXPECT_EQ(a1h8_length[0], 1);
  EXPECT_EQ(a1h8_length[63], 1);
  EXPECT_EQ(a1h8_first[sq_of("c8")], sq_of("a6"));
  EXPECT_EQ(a1h8_first[sq_of("h2")], sq_of("g1"));
  EXPECT_EQ(a8h1_length[sq_of("b1")], 2);
  EXPECT_EQ(a8h1_first[sq_of("b1")], sq_of("b1"));
  EXPECT_EQ(a8h1_first[sq_of("a2")], sq_of("b1"));
  EXPECT_EQ(a8h1_first[sq_of("f8")], sq_of("h6"));
  EXPECT_EQ(a8h1_first[sq_of("d5")], sq_of("h1"));

  // Each map is a bijection, and each line fills consecutive bits from the
  // bit of its first square, in increasing (a1h8) or decreasing (a8h1) file.
  for (int s = 0; s < 64; s++) {
    EXPECT_EQ(rot90_inverse[rot90_map[s]], s);
    EXPECT_EQ(rot_a1h8_inverse[rot_a1h8_map[s]], s);
    EXPECT_EQ(rot_a8h1_inverse[rot_a8h1_map[s]], s);
    const int r = s / 8, f = s % 8;
    const int a = a1h8_first[s], a_base = rot_a1h8_map[a];
    // For c8 the line starts at a6, two files to the left, so its bit is two above the base.
    EXPECT_EQ(rot_a1h8_map[s] - a_base, f - a % 8);
    // Row plus file is constant along an a1h8 line; for the a8h1 lines below it is file minus row.
    EXPECT_EQ(a / 8 + a % 8, r + f);
    const int h = a8h1_first[s], h_base = rot_a8h1_map[h];
    EXPECT_EQ(rot_a8h1_map[s] - h_base, h % 8 - f);
    EXPECT_EQ(h % 8 - h / 8, f - r);
    EXPECT_EQ(rot90_map[s] / 8, f);
    // The per-square bits make and unmake use are the maps' bits.
    EXPECT_EQ(square_layout[s].normal, square_bit[s]);
    EXPECT_EQ(square_layout[s].r90, square_bit[rot90_map[s]]);
    EXPECT_EQ(square_layout[s].a1h8, square_bit[rot_a1h8_map[s]]);
    EXPECT_EQ(square_layout[s].a8h1, square_bit[rot_a8h1_map[s]]);
    // And the diagonal look-ups' shifts and masks are the maps' and lengths'.
    EXPECT_EQ(diagonal_cuts[s].a1h8_shift, rot_a1h8_map[a1h8_first[s]]);
    // The mask keeps just the line's own bits after the shift. On a1 the shift is 28 and the mask
    // 255; on a8 they are 0 and 1.
    EXPECT_EQ(diagonal_cuts[s].a1h8_mask, low_mask[a1h8_length[s]]);
    EXPECT_EQ(diagonal_cuts[s].a8h1_shift, rot_a8h1_map[a8h1_first[s]]);
    EXPECT_EQ(diagonal_cuts[s].a8h1_mask, low_mask[a8h1_length[s]]);
  }
}

// Slow walker: the line through s as its squares in layout order.
std::vector<int> line_squares(int s, int dr, int df) {
  // Steps back until the next step would leave the board, then collects forward. The index in the
  // result is therefore the occupancy bit of that square.
  int r = s / 8, f = s % 8;
  while (r - dr >= 0 && r - dr < 8 && f - df >= 0 && f - df < 8) r -= dr, f -= df;
  std::vector<int> line;
  for (; r >= 0 && r < 8 && f >= 0 && f < 8; r += dr, f += df) line.push_back(r * 8 + f);
  return line;
}

bitboard walk(const std::vector<int>& line, int s, int occ) {
  // s must be on the line, or this search runs past its end.
  int pos = 0;
  while (line[pos] != s) pos++;
  bitboard b = 0;
  for (int step : {-1, 1})
    for (int k = pos + step; k >= 0 && k < static_cast<int>(line.size()); k += step) {
      b |= bitboard{1} << line[k];
      if (occ >> k & 1) break;
    }
  return b;
}

TEST_F(Tables, SlidingTablesMatchRayWalkerForEveryOccupancy) {
  EXPECT_EQ(rank_attacks[sq_of("a1")][0b00010001], bb({"b1", "c1", "d1", "e1"}));
  struct layout {
    const char* name;
    bitboard (*table)[256];
    int dr, df;  // step between consecutive bits of the line
  };
  const layout layouts[4] = {{"rank", rank_attacks, 0, 1},
                             {"file", file_attacks, -1, 0},
                             {"a1h8", a1h8_attacks, -1, 1},
                             {"a8h1", a8h1_attacks, -1, -1}};
  for (const layout& l : layouts)
    for (int s = 0; s < 64; s++) {
      const std::vector<int> line = line_squares(s, l.dr, l.df);
      // Short diagonals use fewer than eight bits. Entries with a bit beyond the line must be
      // zero: a line of one square has two valid indices, and 2 to 255 stay empty.
      const int filled = 1 << line.size();
      for (int o = 0; o < 256; o++)
        ASSERT_EQ(l.table[s][o], o < filled ? walk(line, s, o) : 0)
            << l.name << " s=" << s << " o=" << o;
    }
}

TEST_F(Tables, LookUpsOnBoardOccupancyMatchRayWalker) {
  std::mt19937_64 rng(11);
  for (int i = 0; i < 3000; i++) {
    const bitboard occ = rng() & rng();
    // Only the plain layout is filled here; the loop below sets the matching bit in the three
    // rotated ones, since the look-ups need the layouts to agree.
    occupancy o{occ, 0, 0, 0};
    for (int s = 0; s < 64; s++)
      if (occ >> s & 1) {
        o.r90 |= square_bit[rot90_map[s]];
        o.a1h8 |= square_bit[rot_a1h8_map[s]];
        o.a8h1 |= square_bit[rot_a8h1_map[s]];
      }
    const int s = static_cast<int>(rng() % 64);
    bitboard rook = 0, bishop = 0;
    for (int d : {-9, -8, -7, -1, 1, 7, 8, 9}) {
      bitboard seen = 0;
      const bitboard r = get_ray(s, d);
      // The range test comes first so that the shift stays valid, and the ray test stops steps of
      // 1, 7 or 9 from wrapping round the board edge.
      for (int t = s + d; t >= 0 && t < 64 && (r >> t & 1); t += d) {
        seen |= square_bit[t];
        if (occ >> t & 1) break;
      }
      (d == 1 || d == -1 || d == 8 || d == -8 ? rook : bishop) |= seen;
    }
    ASSERT_EQ(rook_attacks_bb(s, o), rook) << s;
    ASSERT_EQ(bishop_attacks_bb(s, o), bishop) << s;
    ASSERT_EQ(queen_attacks_bb(s, o), rook | bishop);
    // Whether s ends up set or clear, a rook's own square does not block it, so the attacks must
    // be unchanged.
    occupancy moved = o;
    occupancy_add(&moved, s);
    occupancy_remove(&moved, s);
    ASSERT_EQ(rook_attacks_bb(s, moved.normal, moved.r90), rook);
  }
}

TEST_F(Tables, ConstantsAndKeyDrawing) {
  const int values[6] = {100, 300, 300, 500, 900, 10000};
  for (int t = 0; t < 6; t++) EXPECT_EQ(piece_value[t], values[t]);
  EXPECT_EQ(promotion_piece[PROMOTE_QUEEN], QUEEN);
  EXPECT_EQ(promotion_piece[PROMOTE_ROOK], ROOK);
  EXPECT_EQ(promotion_piece[PROMOTE_BISHOP], BISHOP);
  EXPECT_EQ(promotion_piece[PROMOTE_KNIGHT], KNIGHT);

  // Seeding twice with the same value replays the sequence, so the five draws made here are the
  // ones random64 must use.
  srand(99);
  uint64_t r[5];
  for (auto& v : r) v = static_cast<uint64_t>(rand());
  srand(99);
  // The order of draws matters: each is shifted 15 bits further than the last, and the fifth keeps
  // only its low four bits.
  EXPECT_EQ(random64(), r[0] ^ (r[1] << 15) ^ (r[2] << 30) ^ (r[3] << 45) ^ (r[4] << 60));
}

}  // namespace

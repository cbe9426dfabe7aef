// The evaluation's built tables: king danger and the pawn-structure masks.
#include <gtest/gtest.h>

#include "eval/eval_tables.h"
#include "support/board_fixture.h"
#include "support/eval_fixture.h"

namespace {

bitboard squares(std::initializer_list<const char*> names) {
  bitboard b = 0;
  for (const char* n : names) b |= bitboard{1} << sq_of(n);
  return b;
}

TEST(EvalTables, KingDanger) {
  // The tables are built at run time, so this has to precede any read of them.
  eval_test_init();
  // The first array is shelter 0 to 15 with tropism 0, the second tropism 0 to 15 with shelter 0.
  const int a[16] = {0, 8, 20, 32, 40, 60, 80, 96, 108, 114, 120, 144, 168, 180, 190, 200};
  const int b[16] = {0, 0, 0, 7, 13, 20, 32, 48, 67, 80, 100, 120, 140, 160, 180, 200};
  for (int i = 0; i < 16; i++) {
    EXPECT_EQ(king_danger[i][0], a[i]) << i;
    EXPECT_EQ(king_danger[0][i], b[i]) << i;
  }
  // Inner entries are not sums of the two edges: [3][3] is 56, while 32 + 7 = 39.
  EXPECT_EQ(king_danger[1][1], 10);
  EXPECT_EQ(king_danger[3][3], 56);
  EXPECT_EQ(king_danger[5][5], 110);
  EXPECT_EQ(king_danger[4][8], 149);
  // Danger tops out at 200 once shelter and tropism add up to 15: [8][6], sum 14, is still below
  // it.
  for (int s = 0; s < 16; s++)
    for (int t = 15 - s; t < 16; t++) EXPECT_EQ(king_danger[s][t], 200) << s << " " << t;
}

TEST(EvalTables, PawnStructureMasks) {
  eval_test_init();
  const int e4 = sq_of("e4"), a7 = sq_of("a7"), h2 = sq_of("h2");
  // White pawns that could attack e4: d and f files below it.
  EXPECT_EQ(attack_span[WHITE][e4], squares({"d3", "d2", "d1", "f3", "f2", "f1"}));
  EXPECT_EQ(attack_span[BLACK][e4], squares({"d5", "d6", "d7", "d8", "f5", "f6", "f7", "f8"}));
  EXPECT_EQ(passed_pawn_mask[WHITE][e4],
            squares({"d5", "d6", "d7", "d8", "e5", "e6", "e7", "e8", "f5", "f6", "f7", "f8"}));
  // An edge file has one neighbour, so nothing may wrap round to the h-file.
  EXPECT_EQ(passed_pawn_mask[BLACK][a7],
            squares({"a6", "a5", "a4", "a3", "a2", "a1", "b6", "b5", "b4", "b3", "b2", "b1"}));
  EXPECT_EQ(passed_pawn_mask[WHITE][h2] & squares({"h1", "g1"}), 0u);
  // Rows where no pawn of the colour can stand are empty.
  for (int f = 0; f < 8; f++) {
    // Squares 48 to 55 are the seventh rank, 8 to 15 the second.
    EXPECT_EQ(attack_span[WHITE][48 + f], 0u);
    EXPECT_EQ(attack_span[BLACK][8 + f], 0u);
    EXPECT_EQ(passed_pawn_mask[WHITE][8 + f], 0u);
    EXPECT_EQ(passed_pawn_mask[BLACK][48 + f], 0u);
  }
  // Plain square arithmetic would also give h1 next to a2, and a3 next to h2.
  EXPECT_EQ(rank_neighbours[sq_of("a2")], squares({"b2"}));
  EXPECT_EQ(rank_neighbours[sq_of("h2")], squares({"g2"}));
  EXPECT_EQ(d_center_mask, squares({"d3", "d4", "d5", "d6"}));
  // One bit in each byte, the b-file: the a-file's only neighbour.
  EXPECT_EQ(neighbour_files[0], 0x0202020202020202ull);
}

}  // namespace

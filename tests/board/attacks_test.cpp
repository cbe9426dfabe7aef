/*
 * Checks the attack functions against slow reference versions and against small positions worked
 * out by hand. The bulk tests draw their boards from sample_positions, which plays pseudo-legal
 * moves from a few roots and keeps the positions where the mover's king is not left in check.
 * Squares count from a8 = 0 to h1 = 63, so a step of 8 goes down the board towards rank 1. The
 * random generators have fixed seeds, so a failure repeats on the next run.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/tables.h"
#include "support/board_fixture.h"

namespace {

// Builds the expected set from square names, so bb({"a1", "d1"}) has bits 56 and 59 set.
bitboard bb(std::initializer_list<const char*> names) {
  bitboard b = 0;
  for (const char* n : names) b |= bitboard{1} << sq_of(n);
  return b;
}

// Legal positions of the first two plies below some busy roots.
std::vector<board> sample_positions() {
  const char* roots[] = {
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
      "2r1r1k1/pp1bqpbp/2np1np1/2p1p3/2P1P3/2NPBNP1/PP2QPBP/2R1R1K1 b - - 0 1",
      "1q2r1k1/1b3ppp/pR2p3/8/1P1Bb3/P3QB2/5PPP/2R3K1 w - - 0 1",
  };
  std::vector<board> out;
  for (const char* fen : roots) {
    board b = board_from_fen(fen);
    out.push_back(b);
    // The move list is built once, before the loop changes b. Each pass must therefore undo its
    // move, kept or not, or the later moves would be played on the wrong board.
    for (move m : slow_pseudo_moves(b)) {
      make_move(&b, &m, 0);
      // After make_move the side to move has changed, so 1 - side_to_move is the side that just
      // moved; a position with its king in check is not legal and is left out.
      if (!in_check(&b, 1 - b.side_to_move)) {
        out.push_back(b);
        for (move r : slow_pseudo_moves(b)) {
          make_move(&b, &r, 0);
          if (!in_check(&b, 1 - b.side_to_move)) out.push_back(b);
          unmake_move(&b, &r, 0);
        }
      }
      unmake_move(&b, &m, 0);
    }
  }
  return out;
}

TEST(Attacks, AttackersOfMatchesRayWalkOnEverySquare) {
  const std::vector<board> positions = sample_positions();
  // Guards the loop below, which would pass without testing much if the generator returned few
  // positions.
  ASSERT_GT(positions.size(), 5000u);
  for (const board& b : positions)
    for (int s = 0; s < 64; s++) ASSERT_EQ(attackers_of(&b, s), slow_attackers(b, s)) << s;
}

// The attack map of one colour is the set of squares whose attackers hold a
// piece of that colour; its pawn part, worked out by shifts, is the union of
// the pawn table over the pawns (edge files included).
TEST(Attacks, SquaresAttackedByMatchAttackersOf) {
  for (const board& b : sample_positions())
    for (int c = WHITE; c <= BLACK; c++) {
      bitboard expected = 0;
      for (int s = 0; s < 64; s++)
        if (attackers_of(&b, s) & b.all_pieces[c]) expected |= bitboard{1} << s;
      ASSERT_EQ(squares_attacked_by(&b, c), expected);
    }
  std::mt19937_64 random(7);
  for (int i = 0; i < 2000; i++) {
    // ANDing two random words leaves each bit set with a chance of 1 in 4, about 12 pawns on the
    // 48 squares of ranks 2 to 7. The mask keeps pawns off the first and last ranks.
    const bitboard pawns = random() & random() & 0x00ffffffffffff00ull;
    for (int c = WHITE; c <= BLACK; c++) {
      bitboard expected = 0;
      for (bitboard p = pawns; p; p &= p - 1) expected |= pawn_attacks[c][__builtin_ctzll(p)];
      ASSERT_EQ(pawns_attack(pawns, c), expected);
    }
  }
}

TEST(Attacks, SmallPositions) {
  board rooks = board_from_fen("4k3/8/8/8/8/8/8/R2RK3 w - - 0 1");
  EXPECT_EQ(attackers_of(&rooks, sq_of("b1")), bb({"a1", "d1"}));
  EXPECT_EQ(attackers_of(&rooks, sq_of("e1")), bb({"d1"}));  // the king itself is not in
  EXPECT_EQ(attackers_of(&rooks, sq_of("d2")), bb({"d1", "e1"}));

  board pawns = board_from_fen("4k3/8/8/4p3/4P3/8/8/4K3 w - - 0 1");
  EXPECT_EQ(attackers_of(&pawns, sq_of("d4")), bb({"e5"}));
  EXPECT_EQ(attackers_of(&pawns, sq_of("f4")), bb({"e5"}));
  EXPECT_EQ(attackers_of(&pawns, sq_of("d5")), bb({"e4"}));
  EXPECT_EQ(attackers_of(&pawns, sq_of("e5")), 0u);  // pawns do not take straight ahead
}

// The knight on e2 shields the king on e1 from the rook on e7. make_move plays the illegal move
// all the same, so callers have to test the mover's king afterwards.
TEST(Attacks, MovingAPinnedPieceLeavesTheKingInCheck) {
  board b = board_from_fen("4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1");
  EXPECT_FALSE(in_check(&b, WHITE));
  move m = make_record(b, "e2", "c3");
  make_move(&b, &m, 0);
  EXPECT_TRUE(in_check(&b, 1 - b.side_to_move));
  EXPECT_FALSE(in_check(&b, b.side_to_move));
  unmake_move(&b, &m, 0);
  EXPECT_FALSE(in_check(&b, WHITE));
}

// Slow x-ray: walk the ray past the removed squares to the first piece.
bitboard slow_xray(const board& b, int s, bitboard removed, int d) {
  const bool diagonal = d == 7 || d == -7 || d == 9 || d == -9;
  const bitboard ray_squares = get_ray(s, d);
  // The ray mask ends the walk at the board's edge, which the 0 to 63 test alone cannot do: a step
  // of 1 from h8 (7) gives 8, which is a7.
  for (int t = s + d; t >= 0 && t < 64 && (ray_squares >> t & 1); t += d) {
    if (removed >> t & 1) continue;
    const int p = b.boardarr[t];
    if (p == EMPTY) continue;
    // The first piece not removed settles the result: its own bit if it slides along this line,
    // else 0. Colour plays no part, as boardarr holds only the kind of piece.
    return p == QUEEN || p == (diagonal ? BISHOP : ROOK) ? bitboard{1} << t : 0;
  }
  return 0;
}

TEST(Attacks, XrayAttackers) {
  board b = board_from_fen("4k3/p7/8/8/8/8/R7/R3K3 w - - 0 1");
  EXPECT_EQ(xray_attackers(&b, sq_of("a7"), bb({"a2"}), 8), bb({"a1"}));
  EXPECT_EQ(xray_attackers(&b, sq_of("a7"), 0, 8), bb({"a2"}));
  EXPECT_EQ(xray_attackers(&b, sq_of("a7"), bb({"a2", "a1"}), 8), 0u);
  // From d5 (27) steps of 9 reach e4 (36), f3 (45), g2 (54) and h1 (63), so each further removed
  // piece uncovers the next one.
  board diag = board_from_fen("4k3/8/8/3p4/4P3/5B2/6R1/7Q w - - 0 1");
  EXPECT_EQ(xray_attackers(&diag, sq_of("d5"), bb({"e4"}), 9), bb({"f3"}));
  EXPECT_EQ(xray_attackers(&diag, sq_of("d5"), bb({"e4", "f3"}), 9), 0u);  // a rook on g2 is no diagonal slider
  EXPECT_EQ(xray_attackers(&diag, sq_of("d5"), bb({"e4", "f3", "g2"}), 9), bb({"h1"}));
  EXPECT_EQ(xray_attackers(&diag, sq_of("d5"), bb({"e4"}), -9), 0u);

  std::mt19937_64 rng(5);
  const std::vector<board> positions = sample_positions();
  // Every seventh position keeps the run short while still reaching into the positions of all the
  // roots.
  for (size_t i = 0; i < positions.size(); i += 7) {
    const board& p = positions[i];
    const bitboard occupied = p.all_pieces[WHITE] | p.all_pieces[BLACK];
    for (int s = 0; s < 64; s++)
      for (int d : {-9, -8, -7, -1, 1, 7, 8, 9}) {
        const bitboard removed = occupied & rng() & rng();
        ASSERT_EQ(xray_attackers(&p, s, removed, d), slow_xray(p, s, removed, d))
            << i << " " << s << " " << d;
      }
  }
}

}  // namespace

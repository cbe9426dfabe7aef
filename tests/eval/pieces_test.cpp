// Piece, king and mobility terms on small positions worked out by hand.
#include <gtest/gtest.h>

#include <random>

#include "board/makemove.h"
#include "eval/pawns.h"
#include "eval/pieces.h"
#include "support/eval_fixture.h"

namespace {

// Checks the piece, king and mobility terms of the evaluation against expected scores and against
// a slow recount. The first two tests walk tables of positions and run each one a second time with
// colours swapped, so a term that favours one colour fails even when its white figures are right.
// The last two compare evaluate_mobility with walked_mobility, first on full positions and then on
// random boards. The adapter here gives evaluate_mobility the non-const board parameter that the
// term table's function column needs.
void mobility(board* b, int* w, int* bl) { evaluate_mobility(b, w, bl); }

// One position, the single term run on it and what that term must leave behind. The test also
// demands 0 points for the other side, so a row only works if black earns nothing from the term.
struct term_case {
  const char* fen;
  term_fn fn;
  int white;       // added to white's total
  int tropism;     // white's king_tropism afterwards
  const char* why;
};

// Many rows come in pairs that differ in one feature, which pins down the condition as well as the
// points. With the pawn on b6 the a7 bishop scores -20 - 174 = -194; with the pawn on b5 only the
// -20 remains. The e7 rook adds up 2 + 24 + 20 = 46.
const term_case term_cases[] = {
    // Bishops.
    {"4k3/B7/1p6/8/8/8/8/4K3 w - - 0 1", evaluate_bishops, -194, 0, "a7 -20, trapped by b6 -174"},
    {"4k3/B7/8/1p6/8/8/8/4K3 w - - 0 1", evaluate_bishops, -20, 0, "pawn on b5 traps nothing"},
    {"4k3/8/8/8/8/2P5/1B6/4K3 w - - 0 1", evaluate_bishops, -4, 0, "b2 6, hemmed by c3 -10"},
    {"4k3/8/8/8/3P4/8/1B6/4K3 w - - 0 1", evaluate_bishops, -4, 0, "hemmed by d4"},
    {"4k3/8/8/8/8/P7/1B6/4K3 w - - 0 1", evaluate_bishops, 6, 0, "a3 is off the diagonal"},
    {"4k3/8/4p3/3pP3/3P4/8/8/2B1KB2 w - - 0 1", evaluate_bishops, -40, 0, "closed centre: no pair bonus"},
    {"4k3/8/8/3pP3/3P4/8/8/2B1KB2 w - - 0 1", evaluate_bishops, -10, 0, "half-open centre: pair +30"},
    {"4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1", evaluate_bishops, 20, 0, "open centre: pair +60"},
    {"4k3/p6p/8/8/8/8/P6P/4K1B1 w - - 0 1", evaluate_bishops, 16, 0, "g1 -20, lone bishop with pawns on both wings +36"},
    {"4k3/3p4/3B4/8/8/8/8/4K3 w - - 0 1", evaluate_bishops, 18, 0, "d6 6, before d7 +12"},
    {"4k3/8/3p4/2pBP3/2P5/8/8/4K3 w - - 0 1", evaluate_bishops, 18, 0, "d5 10, outpost before backward d6 +8"},
    // Knights.
    {"4k3/8/8/3N4/4P3/8/8/4K3 w - - 0 1", evaluate_knights, 24, 0, "d5 0, outpost defended by e4 +24"},
    {"4k3/2p5/8/3N4/4P3/8/8/4K3 w - - 0 1", evaluate_knights, 0, 0, "c7 can chase it: no outpost"},
    {"4k3/4p3/4N3/8/8/8/8/4K3 w - - 0 1", evaluate_knights, 6, 0, "e6 -6, undefended, before e7 +12"},
    {"4k3/8/3p4/2pNP3/2P5/8/8/4K3 w - - 0 1", evaluate_knights, 32, 0, "outpost +24 and backward-pawn square +8"},
    // Queens.
    {"4k3/QR6/8/8/8/8/8/4K3 w - - 0 1", evaluate_queens, 30, 1, "a7 -20, queen and rook on the seventh +50; e8 is 4 away: tropism 1"},
    {"6k1/8/8/8/8/8/PPPPP3/Q3K3 w - - 0 1", evaluate_queens, -50, 0, "a1 -20, far wing with five pawns -30"},
    {"6k1/8/8/8/8/8/PPPP4/Q3K3 w - - 0 1", evaluate_queens, -20, 0, "four pawns: no wing penalty"},
    {"6k1/8/8/8/8/8/8/R3K1Q1 w - - 0 1", evaluate_queens, -20, 3, "open g-file to the king: tropism 3"},
    {"6k1/8/8/8/8/8/6P1/R3K1Q1 w - - 0 1", evaluate_queens, -20, 0, "own pawn in front: file counts as 7"},
    // Rooks.
    {"6k1/4R3/8/8/8/8/8/4K3 w - - 0 1", evaluate_rooks, 46, 0, "e 2, seventh +24, open file (8 open) +20"},
    {"6k1/R3R3/8/8/8/8/8/4K3 w - - 0 1", evaluate_rooks, 90, 0, "two on the seventh: 34 each"},
    {"4k3/4p3/8/8/8/8/8/4RK2 w - - 0 1", evaluate_rooks, 12, 0, "half-open +10, reaches d1"},
    {"4k3/4p3/8/8/8/8/8/3NRK2 w - - 0 1", evaluate_rooks, -4, 0, "boxed in on its rank -16"},
    {"4k3/8/8/4P3/8/8/8/4RK2 w - - 0 1", evaluate_rooks, 26, 0, "behind its own passed pawn +24"},
    {"k3R3/8/8/8/4p3/8/8/4K3 w - - 0 1", evaluate_rooks, 17, 0, "behind the enemy passed pawn +5, half-open +10"},
    {"4k3/8/3p4/2p1P3/2P5/8/8/3RK3 w - - 0 1", evaluate_rooks, 27, 0, "attacks backward d6 +15, half-open +10"},
    {"6k1/8/8/8/8/8/8/Q3K1R1 w - - 0 1", evaluate_rooks, 7, 3, "g -6, open (8 open files) +13, file tropism 3"},
    // Mobility: twice the count.
    {"4k3/8/8/8/8/8/p7/R3K3 w - - 0 1", mobility, 14, 0, "a2 blocks, own king passed through: 7"},
    {"4k3/8/8/8/8/1p6/2P5/N3K3 w - - 0 1", mobility, 0, 0, "enemy b3, own pawn c2 block"},
    {"4k3/8/8/8/8/8/2P5/N3K3 w - - 0 1", mobility, 2, 0, "b3 free"},
    {"4k3/8/8/8/3Q4/8/8/4K3 w - - 0 1", mobility, 54, 0, "14 straight + 13 diagonal"},
};

TEST(PieceTerms, WorkedByHand) {
  for (const auto& c : term_cases) {
    term_result r = run_term(eval_board(c.fen), c.fn);
    EXPECT_EQ(r.white, c.white) << c.fen << "  " << c.why;
    EXPECT_EQ(r.black, 0) << c.fen;
    // The tropism is read from the board as the term left it, because the king step takes it from
    // there later.
    EXPECT_EQ(r.after.king_tropism[WHITE], c.tropism) << c.fen;
    // Colours swapped: the same points for black.
    term_result m = run_term(eval_board(mirror_fen(c.fen).c_str()), c.fn);
    EXPECT_EQ(m.black, c.white) << "mirrored " << c.fen;
    EXPECT_EQ(m.white, 0) << "mirrored " << c.fen;
    EXPECT_EQ(m.after.king_tropism[BLACK], c.tropism) << "mirrored " << c.fen;
  }
}

// One call of evaluate_kings with its inputs given by hand. The expected total is the king's table
// value, plus a castling part, minus the danger looked up by shelter and tropism. For the king on
// g1 that is 5 + 50 - 60 = -5, and with tropism 5 the danger grows to 110, giving -55.
struct king_case {
  const char* fen;
  // In the rows 0 means no right left, 1 queenside only, 2 kingside only, 3 both and 4 already
  // castled. It decides which zones count: with a right left, the best zone the king can still
  // reach; once castled, the zone it stands in.
  int castling;      // white's state
  // When false, the danger part is skipped: the same position goes from -125 to 5 and the shelter
  // stays 0.
  bool attacked;     // black's king_attack_on
  int tropism;       // black's king_tropism entering the step
  int white;
  int shelter;       // white's king_shelter afterwards (when attacked)
  int tropism_after; // black's king_tropism afterwards
  const char* why;
};

// With pawns d2 f2 g2 h2 the zones are b 15, d 9, e 6, g 5.
const king_case king_cases[] = {
    {"q3k3/8/8/8/8/8/3P1PPP/4K3 w - - 0 1", 3, true, 0, -45, 5, 0, "5 +10, max(3, min(5,6,15)) = 5: -60"},
    {"q3k3/8/8/8/8/8/3P1PPP/4K3 w - - 0 1", 2, true, 0, -45, 5, 0, "kingside right: min(g, e)"},
    {"q3k3/8/8/8/8/8/3P1PPP/4K3 w - - 0 1", 1, true, 0, -65, 6, 0, "queenside right: min(b, e) = 6: -80"},
    {"q3k3/8/8/8/8/8/3P1PPP/4K3 w - - 0 1", 0, true, 0, -125, 6, 0, "no right: -50"},
    {"q3k3/8/8/8/8/8/3P1PPP/4K3 w - - 0 1", 0, false, 0, 5, 0, 0, "no attacker: table only"},
    {"q3k3/8/8/8/8/8/3P1PPP/4K3 w - - 0 1", 4, true, 0, -25, 6, 0, "castled on e: e zone"},
    {"q3k3/8/8/8/8/8/3P1PPP/6K1 w - - 0 1", 4, true, 0, -5, 5, 0, "castled on g: +50, g zone 5: -60"},
    {"q3k3/8/8/8/8/8/3P1PPP/2K5 w - - 0 1", 4, true, 0, -145, 15, 0, "castled on c: b zone 15: -200"},
    {"q3k3/8/8/8/8/8/3P1PPP/3K4 w - - 0 1", 4, true, 0, -59, 9, 0, "castled on d: d zone 9: -114"},
    {"q3k3/8/8/8/8/8/3P1PPP/6K1 w - - 0 1", 4, true, 5, -55, 5, 5, "danger[5][5] = 110"},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0, true, 0, -88, 3, 0,
     "opening table e1 -6, -50, shelter at least 3: -32"},
    {"r3k2r/6pp/8/8/8/8/8/6K1 w - - 0 1", 4, true, 9, -130, 8, 6,
     "no queen: tropism 9 -> 6, shelter 12 -> 8, danger[8][6] = 185"},
    {"r3k2r/6pp/8/8/8/8/8/6K1 w - - 0 1", 4, true, 20, -145, 8, 10,
     "a sum of 16 or more reduces like 15, to 10: danger[8][10] = 200"},
};

// Sets the state that evaluate_kings reads directly on the board, so the result does not depend on
// the other terms having run first.
TEST(KingTerms, CastlingAndDanger) {
  for (const auto& c : king_cases) {
    for (int mirrored = 0; mirrored <= 1; mirrored++) {
      const int us = mirrored ? BLACK : WHITE, them = opponent(us);
      board b = eval_board(mirrored ? mirror_fen(c.fen).c_str() : c.fen);
      // Replaces whatever the FEN said about castling, which is why rows with "-" in the FEN can
      // still test castling rights.
      b.castling[us] = static_cast<uint8_t>(c.castling);
      b.castling[them] = 0;
      fresh_pawn_info(b);
      b.king_attack_on[us] = 0;
      // The attack flag and the tropism are stored under the attacking side, the shelter under the
      // side whose king is sheltered. Mixing up us and them here would test the wrong king.
      b.king_attack_on[them] = c.attacked;
      b.king_tropism[us] = 0;
      b.king_tropism[them] = c.tropism;
      // Cleared so that the row without an attacker can show that the shelter was not written.
      b.king_shelter[WHITE] = b.king_shelter[BLACK] = 0;
      int total[2] = {0, 0};
      // The totals are passed by colour, not by us and them, since the function expects white's
      // first in the mirrored run too.
      evaluate_kings(&b, &total[WHITE], &total[BLACK]);
      EXPECT_EQ(total[us], c.white) << c.fen << " mirrored=" << mirrored << "  " << c.why;
      EXPECT_EQ(b.king_shelter[us], c.shelter) << c.fen << " mirrored=" << mirrored;
      EXPECT_EQ(b.king_tropism[them], c.tropism_after) << c.fen << " mirrored=" << mirrored;
    }
  }
}

// Mobility square by square, as the rule reads: along each line from the
// piece until the board edge or a blocker (an enemy piece or an own pawn),
// the blocker not counted; knights count their targets holding no blocker.
int walked_mobility(const board& b, int c) {
  // Own pieces other than pawns are left out, so lines run through them and their squares count.
  // That is how a rook on a1 gets all seven squares to h1 with its king on e1.
  const bitboard blockers = b.all_pieces[1 - c] | b.piece[c][PAWN];
  const int straight[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  const int diagonal[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
  const int jumps[8][2] = {{1, 2}, {2, 1}, {-1, 2}, {-2, 1}, {1, -2}, {2, -1}, {-1, -2}, {-2, -1}};
  // Counts the squares reached from s along n directions, each a rank step and a file step.
  // Working in ranks and files, not square numbers, keeps a line from wrapping from the h-file to
  // the a-file.
  auto walk = [&](int s, const int (*dirs)[2], int n, bool slide) {
    int count = 0;
    for (int i = 0; i < n; i++) {
      int r = s / 8 + dirs[i][0], f = s % 8 + dirs[i][1];
      // The bounds must be tested before the shift: one step down from a1 gives rank -1 and a
      // shift by -8, which is undefined.
      while (r >= 0 && r < 8 && f >= 0 && f < 8 && !(blockers & (bitboard{1} << (r * 8 + f)))) {
        count++;
        // A knight takes one step per direction, so it shares the loop with the sliding pieces.
        if (!slide) break;
        r += dirs[i][0];
        f += dirs[i][1];
      }
    }
    return count;
  };
  int count = 0;
  for (int s = 0; s < 64; s++) {
    const bitboard bit = bitboard{1} << s;
    // A queen passes both this test and the next, so its two kinds of line add up: 14 + 13 = 27
    // from d4 on an open board.
    if (bit & (b.piece[c][ROOK] | b.piece[c][QUEEN])) count += walk(s, straight, 4, true);
    if (bit & (b.piece[c][BISHOP] | b.piece[c][QUEEN])) count += walk(s, diagonal, 4, true);
    if (bit & b.piece[c][KNIGHT]) count += walk(s, jumps, 8, false);
  }
  return count;
}

TEST(Pieces, MobilityCountsAsTheSquareWalk) {
  const char* fens[] = {
      "r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P1B2/2PBPN2/PP1N1PPP/R2QK2R w KQ - 0 9",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "2rq1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1PN1PN2/PB2BPPP/2RQ1RK1 w - - 0 11",
      "q3k2q/1Q6/8/3BB3/3bb3/8/6q1/Q3K2Q w - - 0 1",
      "R6r/1n4N1/8/3QQ3/3qq3/8/1N4n1/r3K1kR w - - 0 1",
  };
  for (const char* fen : fens) {
    const board b = eval_board(fen);
    int w = 0, bl = 0;
    evaluate_mobility(&b, &w, &bl);
    // The walk counts squares while the evaluation gives two points for each, hence the factor.
    EXPECT_EQ(w, 2 * walked_mobility(b, WHITE)) << fen;
    EXPECT_EQ(bl, 2 * walked_mobility(b, BLACK)) << fen;
  }
}

// Every square for a queen (both kinds of line), among random blockers and
// random own pieces that do not block.
TEST(Pieces, MobilityCountsAsTheSquareWalkOnEverySquare) {
  // A fixed seed gives the same boards on each run, so a reported square and round can be
  // reproduced.
  std::mt19937_64 random(11);
  for (int s = 0; s < 64; s++) {
    for (int round = 0; round < 16; round++) {
      // No kings are placed; only the mobility count is run on these boards.
      board b = eval_board("8/8/8/8/8/8/8/8 w - - 0 1");
      put_piece(&b, WHITE, QUEEN, s);
      for (int x = 0; x < 64; x++) {
        // Fills about a third of the other squares, which leaves lines of varied length, and never
        // overwrites the queen under test.
        if (x == s || random() % 3 != 0) continue;
        const int colour = static_cast<int>(random() % 2);
        // Five types counted from PAWN, which leaves out KING.
        int type = PAWN + static_cast<int>(random() % 5);
        // Pawns cannot stand on the first or last rank, so a knight goes there instead.
        if (type == PAWN && (x < 8 || x >= 56)) type = KNIGHT;
        put_piece(&b, colour, type, x);
      }
      int w = 0, bl = 0;
      evaluate_mobility(&b, &w, &bl);
      // Both totals cover the random pieces as well as the queen. ASSERT stops at the first
      // mismatch, since one bad line would otherwise fail on many boards.
      ASSERT_EQ(w, 2 * walked_mobility(b, WHITE)) << "queen on " << s << ", round " << round;
      ASSERT_EQ(bl, 2 * walked_mobility(b, BLACK)) << "queen on " << s << ", round " << round;
    }
  }
}

}  // namespace

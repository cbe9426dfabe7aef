#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/see.h"
#include "board/tables.h"
#include "support/board_fixture.h"

namespace {

int see(const board& b, const char* s, int victim, bitboard excluded = 0) {
  square first = -1;
  int type = EMPTY;
  return static_exchange(&b, sq_of(s), victim, &first, &type, excluded);
}

TEST(StaticExchange, SimpleExchanges) {
  struct Case {
    const char* fen;
    const char* target;
    int victim;
    int value;
    const char* first;
    int first_type;
  };
  const Case cases[] = {
      // Pawn takes a knight defended by a pawn.
      {"4k3/8/4p3/3n4/4P3/8/8/4K3 w - - 0 1", "d5", 300, 200, "e4", PAWN},
      // Queen takes a pawn defended by a pawn.
      {"4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1", "d5", 100, -800, "d1", QUEEN},
      // Rook a2 with a rook behind on a1 against a pawn on a7 held by a rook.
      {"r3k3/p7/8/8/8/8/R7/R3K3 w - - 0 1", "a7", 100, 100, "a2", ROOK},
      // Without the back rook the defender wins the exchange back.
      {"r3k3/p7/8/8/8/8/R7/4K3 w - - 0 1", "a7", 100, -400, "a2", ROOK},
      // The pawn is the cheapest of three attackers.
      {"4k3/8/8/3r4/2P1N3/8/3Q4/4K3 w - - 0 1", "d5", 500, 500, "c4", PAWN},
      // Bishop behind the pawn recaptures through it.
      {"4k3/8/5n2/3p4/4P3/5B2/8/4K3 w - - 0 1", "d5", 100, 100, "e4", PAWN},
      // Any victim value: a promotion square with no piece on it.
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a8", 900, 900, "a1", ROOK},
      // The king may take last: nothing recaptures it.
      {"4k3/8/8/8/8/8/3p4/4K3 w - - 0 1", "d2", 100, 100, "e1", KING},
  };
  for (const Case& c : cases) {
    const board b = board_from_fen(c.fen);
    square first = -1;
    int type = EMPTY;
    EXPECT_EQ(static_exchange(&b, sq_of(c.target), c.victim, &first, &type, 0), c.value) << c.fen;
    EXPECT_EQ(first, sq_of(c.first)) << c.fen;
    EXPECT_EQ(type, c.first_type) << c.fen;
  }
}

TEST(StaticExchange, NoCaptureKingVictimAndExcludedAttackers) {
  const board b = board_from_fen("4k3/8/4p3/3n4/4P3/8/8/4K3 b - - 0 1");
  square first = 7;
  int type = PAWN;
  // Nothing of black's reaches e4.
  EXPECT_EQ(static_exchange(&b, sq_of("e4"), 100, &first, &type, 0), -1000000);
  EXPECT_EQ(first, -1);
  EXPECT_EQ(type, EMPTY);
  const board w = board_from_fen("4k3/8/4p3/3n4/4P3/8/8/4K3 w - - 0 1");
  EXPECT_EQ(see(w, "d5", 10000), 500000);
  EXPECT_EQ(see(w, "e6", 10000), -1000000);

  // Excluding the pawn: the knight takes first; the pawn still recaptures.
  const board x = board_from_fen("4k3/8/2p5/3p4/1NP5/8/8/4K3 w - - 0 1");
  square f = -1;
  int t = EMPTY;
  EXPECT_EQ(static_exchange(&x, sq_of("d5"), 100, &f, &t, square_bit[sq_of("c4")]), -100);
  EXPECT_EQ(f, sq_of("b4"));
  EXPECT_EQ(t, KNIGHT);
  EXPECT_EQ(see(x, "d5", 100, square_bit[sq_of("c4")] | square_bit[sq_of("b4")]), -1000000);
  // An excluded square that does not attack the target joins no recapture.
  const board lone = board_from_fen("4k3/8/2p5/3p4/1N6/8/8/4K3 w - - 0 1");
  EXPECT_EQ(see(lone, "d5", 100, square_bit[sq_of("e1")]), -200);
  EXPECT_EQ(see(lone, "d5", 100), -200);
}

// Reference exchange played out on the board with make and unmake: each side
// takes with its least valuable attacker (lowest square among equals) or
// stops; a king that has taken is never taken back.
int reply_gain(board* b, int s) {
  const bitboard mine = slow_attackers(*b, s) & b->all_pieces[b->side_to_move];
  if (!mine) return 0;
  int type = PAWN;
  while (!(mine & b->piece[b->side_to_move][type])) type++;
  const int from = first_bit(mine & b->piece[b->side_to_move][type]);
  const int captured = piece_value[b->boardarr[s]];
  if (type == KING) return captured;
  move m{static_cast<int8_t>(from), static_cast<int8_t>(s), static_cast<int8_t>(type), CAPTURE,
         EMPTY, {b->castling[0], b->castling[1]}, b->passant, b->fifty_move_countdown};
  make_move(b, &m, 0);
  const int v = captured - reply_gain(b, s);
  unmake_move(b, &m, 0);
  return std::max(0, v);
}

int reference_exchange(board* b, int s, bitboard excluded, int* first) {
  const bitboard mine = slow_attackers(*b, s) & b->all_pieces[b->side_to_move] & ~excluded;
  if (!mine) return -1000000;
  int type = PAWN;
  while (!(mine & b->piece[b->side_to_move][type])) type++;
  const int from = first_bit(mine & b->piece[b->side_to_move][type]);
  *first = from;
  const int captured = piece_value[b->boardarr[s]];
  if (type == KING) return captured;
  move m{static_cast<int8_t>(from), static_cast<int8_t>(s), static_cast<int8_t>(type), CAPTURE,
         EMPTY, {b->castling[0], b->castling[1]}, b->passant, b->fifty_move_countdown};
  make_move(b, &m, 0);
  const int v = captured - reply_gain(b, s);
  unmake_move(b, &m, 0);
  return v;
}

TEST(StaticExchange, MatchesExchangePlayedOnTheBoard) {
  const char* roots[] = {
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "2r1r1k1/pp1bqpbp/2np1np1/2p1p3/2P1P3/2NPBNP1/PP2QPBP/2R1R1K1 b - - 0 1",
      "1q2r1k1/1b3ppp/pR2p3/8/1P1Bb3/P3QB2/5PPP/2R3K1 w - - 0 1",
      // Batteries on files and diagonals, kings in the exchange.
      "3q1rk1/3r1pb1/3p2p1/2pP4/2P1BQ2/1P1R4/3R2PK/8 w - - 0 1",
      "k7/1b6/2q5/3p4/4N3/5B2/6Q1/K6R w - - 0 1",
      "7k/3r4/3r4/3n4/2K5/3R4/3Q4/3R4 w - - 0 1",
  };
  int compared = 0;
  for (const char* fen : roots) {
    board root = board_from_fen(fen);
    std::vector<board> positions = {root};
    for (move m : slow_pseudo_moves(root)) {
      make_move(&root, &m, 0);
      if (!in_check(&root, 1 - root.side_to_move)) positions.push_back(root);
      unmake_move(&root, &m, 0);
    }
    for (board& b : positions) {
      const int them = 1 - b.side_to_move;
      for (int s = 0; s < 64; s++) {
        if (!(b.all_pieces[them] >> s & 1) || b.boardarr[s] == KING) continue;
        const int victim = piece_value[b.boardarr[s]];
        int ref_first = -1;
        const int expected = reference_exchange(&b, s, 0, &ref_first);
        square first = -1;
        int type = EMPTY;
        ASSERT_EQ(static_exchange(&b, s, victim, &first, &type, 0), expected) << fen << " " << s;
        if (expected == -1000000) continue;
        ASSERT_EQ(first, ref_first);
        ASSERT_EQ(type, b.boardarr[first]);
        // The same with the first attacker held back from the first capture.
        const bitboard held = square_bit[first];
        const int expected_held = reference_exchange(&b, s, held, &ref_first);
        ASSERT_EQ(static_exchange(&b, s, victim, &first, &type, held), expected_held)
            << fen << " " << s << " held";
        compared++;
      }
    }
  }
  EXPECT_GT(compared, 500);
}

}  // namespace

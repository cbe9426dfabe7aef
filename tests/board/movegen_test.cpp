// Generation details the perft counts cannot pin down: list layout, the -1
// answer, castling conditions, en passant and the order of check evasions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/movegen.h"
#include "board/notation.h"
#include "board/tables.h"
#include "support/board_fixture.h"
#include "support/movegen_oracle.h"

namespace {

bitboard bits(std::initializer_list<const char*> squares) {
  board_test_init();  // square_bit may be read before any board is built
  bitboard b = 0;
  for (const char* s : squares) b |= square_bit[sq_of(s)];
  return b;
}

// Targets of the piece on from, or 0 when it has no entry.
bitboard targets_of(const board& b, const char* from) {
  move_list_entry list[MOVE_LIST_SIZE];
  int count = 0;
  generate_moves(&b, list, &count);
  for (int i = 0; i < count; i++)
    if (list[i].from_bit == square_bit[sq_of(from)]) return list[i].targets;
  return 0;
}

std::string texts(const std::vector<move>& moves) {
  std::string out;
  for (const move& m : moves) {
    char t[8];
    move_to_text(&m, t);
    out += out.empty() ? "" : " ";
    out += t;
  }
  return out;
}

TEST(GenerateMoves, InitialPositionHasTenEntriesInSquareOrder) {
  board b = movegen_board("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  move_list_entry list[MOVE_LIST_SIZE];
  int count = -1;
  ASSERT_EQ(generate_moves(&b, list, &count), 0);
  ASSERT_EQ(count, 10);
  for (int i = 0; i < 8; i++) {
    EXPECT_EQ(list[i].from_bit, square_bit[48 + i]);
    EXPECT_EQ(list[i].type, PAWN);
    EXPECT_EQ(list[i].targets, square_bit[40 + i] | square_bit[32 + i]);
  }
  EXPECT_EQ(list[8].from_bit, bits({"b1"}));
  EXPECT_EQ(list[8].targets, bits({"a3", "c3"}));
  EXPECT_EQ(list[9].from_bit, bits({"g1"}));
  EXPECT_EQ(list[9].targets, bits({"f3", "h3"}));
  EXPECT_EQ(list[9].type, KNIGHT);
}

TEST(GenerateMoves, CapturableKingStopsWithTheEntriesMadeSoFar) {
  // The knight's entry is made before the rook's target set reaches e8.
  board b = movegen_board("4k3/8/8/8/8/8/8/1N2RK2 w - - 0 1");
  move_list_entry list[MOVE_LIST_SIZE];
  int count = -1;
  EXPECT_EQ(generate_moves(&b, list, &count), -1);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(list[0].type, KNIGHT);
}

TEST(GenerateMoves, CrowdedBoardFitsTheList) {
  // 49 white pieces, as many as set-up accepts; the black king is shut in.
  const char* fen = "knQQQQQQ/ppQQQQRR/RRRRRRRR/BBBBBBBB/BBNNNNNN/NNNN4/PPPPPPPP/4K3 w - - 0 1";
  board b = movegen_board(fen);
  move_list_entry list[MOVE_LIST_SIZE + 1];
  list[MOVE_LIST_SIZE].type = -99;  // must stay untouched
  int count = 0;
  ASSERT_EQ(generate_moves(&b, list, &count), 0);
  EXPECT_GT(count, 16);
  size_t moves = 0;
  for (int i = 0; i < count; i++) moves += static_cast<size_t>(bit_count(list[i].targets));
  EXPECT_EQ(moves, slow_pseudo_moves(board_from_fen(fen)).size());
  EXPECT_EQ(list[MOVE_LIST_SIZE].type, -99);
}

TEST(GenerateMoves, CastlingConditions) {
  struct Case {
    const char* fen;
    bitboard castle_targets;
  };
  const Case cases[] = {
      {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", bits({"g1"})},
      {"4k3/8/8/8/2b5/8/8/4K2R w K - 0 1", 0},                 // f1 attacked
      {"4k3/8/8/8/1b6/8/8/R3K2R w KQ - 0 1", 0},               // in check
      {"4k1r1/8/8/8/8/8/8/4K2R w K - 0 1", 0},                 // g1 attacked
      {"4k3/8/8/8/8/8/8/RN2K3 w Q - 0 1", 0},                  // b1 occupied
      {"1r2k3/8/8/8/8/8/8/R3K3 w Q - 0 1", bits({"c1"})},      // b1 attacked only
      {"4k3/8/8/8/8/8/8/R3K2R w - - 0 1", 0},                  // no rights
      {"r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", bits({"c8", "g8"})},
      {"r3k2r/8/8/8/8/8/8/3RK3 b kq - 0 1", bits({"g8"})},     // d8 attacked
  };
  for (const Case& c : cases) {
    board b = movegen_board(c.fen);
    const square k = first_bit(b.piece[b.side_to_move][KING]);
    const bitboard home = bits({b.side_to_move == WHITE ? "e1" : "e8"});
    const bitboard two_away = bits({"c1", "g1", "c8", "g8"});
    const bitboard generated = targets_of(b, b.side_to_move == WHITE ? "e1" : "e8");
    EXPECT_EQ(generated & two_away, c.castle_targets) << c.fen;
    EXPECT_EQ(king_destinations(&b, k), generated) << c.fen;
    EXPECT_EQ(square_bit[k], home);
  }
}

TEST(GenerateMoves, EnPassantTargetNeedsThePawnThatPassed) {
  board b = movegen_board("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
  EXPECT_EQ(targets_of(b, "e5"), bits({"d6", "e6"}));
  move m{};
  m.from_square = static_cast<int8_t>(sq_of("e5"));
  m.to_square = static_cast<int8_t>(sq_of("d6"));
  m.moving_piece = PAWN;
  EXPECT_EQ(classify_move(&b, &m), EN_PASSANT | CAPTURE);

  // Set-up accepts any passant square; without the pawn beside it (or with
  // the square taken) there is nothing to take, and make_move would corrupt
  // the board.
  for (const char* fen : {"4k3/8/8/4P3/8/8/8/4K3 w - d6 0 1", "4k3/8/3N4/3pP3/8/8/8/4K3 w - d6 0 1"}) {
    board bogus = movegen_board(fen);
    EXPECT_EQ(targets_of(bogus, "e5") & bits({"d6"}), 0u) << fen;
  }
}

TEST(ClassifyMove, Types) {
  struct Case {
    const char* fen;
    const char* from;
    const char* to;
    uint8_t type;
  };
  const Case cases[] = {
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "e2", "e4", QUIET},
      {"3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7", "e8", QUIET | PROMOTE_QUEEN},
      {"3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7", "d8", CAPTURE | PROMOTE_QUEEN},
      {"4k3/8/8/8/8/8/4p3/3RK3 b - - 0 1", "e2", "d1", CAPTURE | PROMOTE_QUEEN},
      {"4k3/8/8/8/8/8/8/4K1n1 w - - 0 1", "e1", "f1", QUIET},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "e1", "g1", CASTLE},  // no right needed
      {"4k3/8/8/8/8/8/8/4K1n1 w - - 0 1", "e1", "g1", CAPTURE},
      {"4k3/8/8/8/8/8/8/3nK3 w - - 0 1", "e1", "d1", CAPTURE},
      {"r3k3/8/8/8/8/8/8/4K3 b - - 0 1", "e8", "c8", CASTLE},
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1", "a8", QUIET},
  };
  for (const Case& c : cases) {
    board b = movegen_board(c.fen);
    move m{};
    m.from_square = static_cast<int8_t>(sq_of(c.from));
    m.to_square = static_cast<int8_t>(sq_of(c.to));
    m.moving_piece = b.boardarr[m.from_square];
    EXPECT_EQ(classify_move(&b, &m), c.type) << c.fen << " " << c.from << c.to;
  }
}

TEST(NextEvasion, OrderOfTheSteps) {
  struct Case {
    const char* fen;
    const char* sequence;
  };
  const Case cases[] = {
      // Captures of the checker cheapest first, king captures and moves,
      // then blockers by exchange value (ties to the later square).
      {"k7/8/8/4r3/2NP4/5B2/8/4K3 w - - 0 1",
       "d4e5 c4e5 e1d2 e1e2 e1f2 e1d1 e1f1 f3e2 c4e3 f3e4"},
      // A checking pawn that just made its double step: en passant first,
      // then the king takes it, then the king's other squares.
      {"k7/8/8/3pP3/4K3/8/8/8 w - d6 0 1", "e5d6 e4d5 e4f5 e4d4 e4f4 e4d3 e4e3 e4f3"},
      // Two pawns beside the checking pawn: both en-passant captures.
      {"k7/8/8/3PpP2/3K4/8/8/8 w - e6 0 1", "d5e6 f5e6 d4e5 d4c5 d4c4 d4e4 d4c3 d4d3 d4e3"},
      // Double check: king moves only, most valuable victim first.
      {"k3r3/8/8/8/8/3n4/2B1q3/4K3 w - - 0 1", "e1e2 e1d2 e1f2 e1d1 e1f1"},
      // Knight check: no blockers.
      {"k2R4/8/8/8/8/3n4/8/4K3 w - - 0 1", "d8d3 e1d2 e1e2 e1f2 e1d1 e1f1"},
      // Blocking pawns (double and single step) and a knight, by exchange value.
      {"8/8/8/8/r6K/2P5/1P2N3/7k w - - 0 1",
       "h4g5 h4h5 h4g4 h4g3 h4h3 b2b4 e2d4 c3c4 e2f4"},
      // A block by promotion.
      {"K6r/4P3/8/8/8/8/8/7k w - - 0 1", "a8b8 a8a7 a8b7 e7e8q"},
  };
  for (const Case& c : cases) {
    board b = movegen_board(c.fen);
    EXPECT_EQ(texts(evasion_sequence(&b)), c.sequence) << c.fen;
  }
}

}  // namespace

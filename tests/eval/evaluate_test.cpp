// Whole evaluations worked out by hand, the lazy exits, the attack flags,
// trade-down, and colour symmetry.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "eval/endgame.h"
#include "eval/evaluate.h"
#include "eval/pawns.h"
#include "support/eval_fixture.h"

namespace {

constexpr int INF = 1000000;

int eval_fen(const char* fen, int alpha = -INF, int beta = INF) {
  board b = eval_board(fen);
  return evaluate(&b, alpha, beta);
}

// Start position without black's a-pawn. By hand:
//   after step 5: W 13900 - 30 (a2 weak -6, no free file -20) = 13870,
//                 B 13800 - 6 = 13794                       -> s = 76
//   pieces: W bishops -30 knights -60 rooks -20, B bishops -30 knights -60
//           rooks -10 (a8 on a half-open file); kings -28 each -> s = 66
//   mobility: W 25 squares, B 30 (the a8 rook sees a7..a3)  -> s = 56
const char* const missing_a7 = "rnbqkbnr/1ppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

struct window_case {
  const char* fen;
  int alpha;
  int beta;
  int expected;
};

TEST(Evaluate, WorkedPositionsAndLazyExits) {
  const window_case cases[] = {
      // Both totals equal: the zero rule leans to white.
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", -INF, INF, 1},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", -INF, INF, -1},
      {missing_a7, -INF, INF, 56},
      {missing_a7, -INF, -274, 76},  // first exit: s - 350 >= beta
      {missing_a7, 426, INF, 76},    // first exit: s + 350 <= alpha
      {missing_a7, -INF, -273, 66},  // second exit
      {missing_a7, 425, INF, 66},
      {missing_a7, -INF, 26, 66},
      {missing_a7, 106, INF, 66},
      {missing_a7, -INF, 27, 56},    // no exit
      {missing_a7, 105, INF, 56},
      // Black to move: the exits compare the side-to-move score.
      {"rnbqkbnr/1ppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", -INF, INF, -56},
      {"rnbqkbnr/1ppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", 274, INF, -76},
      {"rnbqkbnr/1ppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", -INF, -426, -76},
      {"rnbqkbnr/1ppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", -INF, -106, -66},
      // No queens: mobility (which would take 10 off: 18 against 23) is never reached; the
      // kings' danger is reduced (shelter 3 -> 2: 20 each).
      {"rnb1kbnr/1ppppppp/8/8/8/8/PPPPPPPP/RNB1KBNR w KQkq - 0 1", -INF, INF, 66},
      // Endgame: the general term gives both sides 95, the lone bishop 16 with
      // its wing bonus, and the kings use the both-wings endgame table (-20).
      {"4k3/p6p/8/8/8/8/P6P/4K1B1 w - - 0 1", -INF, INF, 316},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(eval_fen(c.fen, c.alpha, c.beta), c.expected)
        << c.fen << " [" << c.alpha << ", " << c.beta << "]";
    // Colours swapped, and the window with them, give the same score.
    const std::string m = mirror_fen(c.fen);
    const int expected_mirror = c.expected == 1 || c.expected == -1 ? -c.expected : c.expected;
    EXPECT_EQ(eval_fen(m.c_str(), c.alpha, c.beta), expected_mirror) << "mirrored " << c.fen;
  }
}

// The score after the king step, read through the second lazy exit: a beta
// just above the first exit's reach makes evaluate stop after step 8.
int score_before_mobility(const char* fen) {
  const int rough = eval_fen(fen, -INF, -INF);  // first exit, always taken
  return eval_fen(fen, -INF, rough - 349);
}

TEST(Evaluate, MobilityOnlyWithQueensPawnsAndPieces) {
  struct mobility_case {
    const char* fen;
    bool counted;
  };
  const mobility_case cases[] = {
      {missing_a7, true},
      {"rnbqkbnr/8/8/pppp4/8/8/PPPPPP2/RNBQKBNR w KQkq - 0 1", true},    // 10 pawns
      {"rnbqkbnr/8/8/1ppp4/8/8/PPPPPP2/RNBQKBNR w KQkq - 0 1", false},   // 9 pawns
      {"1n2k3/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ - 0 1", true},     // 8 pieces
      {"4k3/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ - 0 1", false},      // 7 pieces
      {"rnb1kbnr/1ppppppp/8/8/8/8/PPPPPPPP/RNB1KBNR w KQkq - 0 1", false},  // no queen
  };
  for (const auto& c : cases) {
    const int full = eval_fen(c.fen);
    EXPECT_EQ(full != score_before_mobility(c.fen), c.counted) << c.fen;
  }
}

struct flag_case {
  const char* fen;
  bool white_on;
};

TEST(Evaluate, KingAttackFlags) {
  const flag_case cases[] = {
      {"4k3/8/8/8/8/8/8/R2QK3 w - - 0 1", true},     // Q R: 11400
      {"4k3/8/8/8/8/8/8/1N1QK3 w - - 0 1", false},   // Q N: 11200
      {"4k3/8/8/8/8/8/8/R3K2R w - - 0 1", false},    // R R: 11000
      {"4k3/8/8/8/8/8/8/RN2K2R w - - 0 1", false},   // R R N: 11300
      {"4k3/8/8/8/8/8/8/RNB1K2R w - - 0 1", true},   // R R N B: 11600
  };
  for (const auto& c : cases) {
    board b = eval_board(c.fen);
    evaluate(&b, -INF, INF);
    EXPECT_EQ(b.king_attack_on[WHITE] != 0, c.white_on) << c.fen;
    EXPECT_EQ(b.king_attack_on[BLACK], 0) << c.fen;
    board m = eval_board(mirror_fen(c.fen).c_str());
    evaluate(&m, -INF, INF);
    EXPECT_EQ(m.king_attack_on[BLACK] != 0, c.white_on) << "mirrored " << c.fen;
  }
}

struct root_case {
  const char* fen;
  int root_material[2];
  int root_pawns[2];
  int gain;  // change of white's score against an empty snapshot
};

TEST(Evaluate, TradeDownAgainstTheRootSnapshot) {
  const root_case cases[] = {
      // White a rook up: 3100 of black pieces gone -> +310; white lost pawns -> black +1.
      {"4k3/pppp4/8/8/8/8/PPPP4/R3K3 w - - 0 1", {13100, 13100}, {800, 800}, 309},
      // Black's lost pawns earn nothing.
      {"4k3/pppp4/8/8/8/8/PPPP4/R3K3 w - - 0 1", {13100, 13100}, {400, 800}, 310},
      // Equal pieces: no term.
      {"r3k3/pppp4/8/8/8/8/PPPP4/R3K3 w - - 0 1", {13100, 13100}, {800, 800}, 0},
      // Black ahead: white's missing pieces count for black.
      {"r3k3/pppp4/8/8/8/8/PPPP4/4K3 w - - 0 1", {13100, 13100}, {800, 800}, -309},
  };
  for (const auto& c : cases) {
    for (int mirrored = 0; mirrored <= 1; mirrored++) {
      const std::string fen = mirrored ? mirror_fen(c.fen) : c.fen;
      const int us = mirrored ? BLACK : WHITE;
      root_material[WHITE] = root_material[BLACK] = 0;
      root_pawn_material[WHITE] = root_pawn_material[BLACK] = 0;
      const int before = eval_fen(fen.c_str());
      root_material[us] = c.root_material[WHITE];
      root_material[opponent(us)] = c.root_material[BLACK];
      root_pawn_material[us] = c.root_pawns[WHITE];
      root_pawn_material[opponent(us)] = c.root_pawns[BLACK];
      EXPECT_EQ(eval_fen(fen.c_str()) - before, c.gain) << fen;
    }
  }
  root_material[WHITE] = root_material[BLACK] = 0;
  root_pawn_material[WHITE] = root_pawn_material[BLACK] = 0;
}

TEST(Evaluate, CaptureBonusAndScratchOnly) {
  board b = eval_board(missing_a7);
  b.capture_bonus[WHITE] = 7;
  b.capture_bonus[BLACK] = 2;
  const board before = b;
  EXPECT_EQ(evaluate(&b, -INF, INF), 56 + 5);
  // Only the scratch area at the end of the record is written.
  EXPECT_EQ(memcmp(&before, &b, offsetof(board, king_attack_on)), 0);
}

// Positions of all kinds; each must score the same with colours swapped.
const char* const symmetric_positions[] = {
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "2kr3r/pp1q1ppp/2n1bn2/3p4/3P4/2NB1N2/PP1Q1PPP/2KR3R b - - 0 12",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
    "8/8/4k3/8/4P3/4K3/8/8 w - - 0 1",
    "8/2p5/8/1P6/8/8/6k1/K7 b - - 0 1",
    "4k3/8/8/8/8/8/8/4KBN1 w - - 0 1",
    "8/8/8/4k3/8/8/4K3/4R3 b - - 0 1",
};

TEST(Evaluate, ColourSwapGivesTheSameScore) {
  for (const char* fen : symmetric_positions) {
    for (int window = 0; window < 3; window++) {
      const int alpha = window == 1 ? 50 : -INF, beta = window == 2 ? -50 : INF;
      const int a = eval_fen(fen, alpha, beta);
      const int m = eval_fen(mirror_fen(fen).c_str(), alpha, beta);
      // Equal totals: the zero rule gives +1 to white and -1 to black.
      const int expected = a == 1 || a == -1 ? -a : a;
      EXPECT_EQ(m, expected) << fen << " [" << alpha << ", " << beta << "]";
    }
  }
}

// The asymmetries that the rules themselves contain.
TEST(Evaluate, KnownAsymmetries) {
  // Zero rule: equal totals give +1 to white to move and -1 to black to move.
  EXPECT_EQ(eval_fen("4k3/8/8/8/8/8/8/4K3 w - - 0 1"), 1);
  EXPECT_EQ(eval_fen("4k3/8/8/8/8/8/8/4K3 b - - 0 1"), -1);

  // Shelter storm: white's king reads the black pawn nearest rank 8 (the
  // least advanced), black's king the white pawn nearest rank 8 (the most
  // advanced).
  board w = eval_board("6k1/6p1/8/8/6p1/8/5PPP/6K1 w - - 0 1");
  board b = eval_board(mirror_fen("6k1/6p1/8/8/6p1/8/5PPP/6K1 w - - 0 1").c_str());
  EXPECT_EQ(pawn_shelter(&w, 6, WHITE), 3);  // g7 storms for 0
  EXPECT_EQ(pawn_shelter(&b, 6, BLACK), 5);  // g5 storms for 2

  // Centre state: white's most advanced d/e pawns (d4, e5: ranks differ)
  // against black's least advanced ones; mirrored, white's d4 e4 are read.
  const char* centre = "4k3/8/4p3/3pP3/3PP3/8/8/4K3 w - - 0 1";
  EXPECT_EQ(fresh_pawn_info(eval_board(centre)).center_state, 0);
  EXPECT_EQ(fresh_pawn_info(eval_board(mirror_fen(centre).c_str())).center_state, 1);

  // The doubled isolated file kept is the last met in square order: white's
  // nearest rank 1, black's nearest rank 1 too, so not each other's mirror.
  const char* doubled = "4k3/8/8/2P5/2P5/P7/P7/4K3 w - - 0 1";
  EXPECT_EQ(fresh_pawn_info(eval_board(doubled)).doubled_isolated[WHITE],
            0x0001010000000000ull);  // a3, a2
  EXPECT_EQ(fresh_pawn_info(eval_board(mirror_fen(doubled).c_str())).doubled_isolated[BLACK],
            0x0000000404000000ull);  // c5, c4
}

}  // namespace

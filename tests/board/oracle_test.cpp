// Move generation proven by perft: known leaf counts, and at every node of
// the smaller trees make/unmake, the recount, check evasions, the exchange
// evaluator and SAN read-back.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "board/board.h"
#include "support/board_fixture.h"
#include "support/movegen_oracle.h"
#include "support/paths.h"

namespace {

struct Case {
  const char* fen;
  int depth;
  uint64_t leaves;
};

const char* const kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const char* const kKiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
const char* const kRookEndgame = "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1";
const char* const kPromotions = "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1";
const char* const kPromotionsMirrored =
    "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1";
const char* const kBuggy = "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8";
// The published counts of this position (46, 2079, 89890, 3894594) are those
// with the black bishop on g4; the same text without it is checked below
// against the slow generator instead.
const char* const kMiddlegame =
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10";
const char* const kMiddlegameNoBishop =
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P3/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10";

void expect_clean(const oracle_tally& t, const char* fen) {
  EXPECT_EQ(t.faults, 0u) << fen;
  for (const std::string& f : t.first_faults) ADD_FAILURE() << fen << ": " << f;
}

// Full depth, counting with the restore check only.
TEST(Oracle, PublishedCountsAtFullDepth) {
  const Case cases[] = {
      {kStart, 5, 4865609},      {kKiwipete, 4, 4085603},           {kRookEndgame, 5, 674624},
      {kPromotions, 4, 422333},  {kPromotionsMirrored, 4, 422333},  {kBuggy, 4, 2103487},
      {kMiddlegame, 4, 3894594},
  };
  oracle_checks checks;
  checks.restore = true;
  for (const Case& c : cases) {
    board b = movegen_board(c.fen);
    oracle_tally t;
    EXPECT_EQ(oracle_perft(&b, c.depth, checks, &t), c.leaves) << c.fen;
    expect_clean(t, c.fen);
  }
}

// The expensive checks at every node of smaller trees of the same positions.
TEST(Oracle, EveryNodeChecksOnTheKnownTrees) {
  const Case cases[] = {
      {kStart, 3, 8902},        {kKiwipete, 3, 97862},          {kRookEndgame, 4, 43238},
      {kPromotions, 3, 9467},   {kPromotionsMirrored, 3, 9467}, {kBuggy, 3, 62379},
      {kMiddlegame, 3, 89890},
  };
  oracle_checks checks;
  checks.restore = checks.recount = checks.evasions = checks.exchange = true;
  checks.san_plies = 1;
  uint64_t check_nodes = 0, exchanges = 0, san_moves = 0;
  for (const Case& c : cases) {
    board b = movegen_board(c.fen);
    oracle_tally t;
    EXPECT_EQ(oracle_perft(&b, c.depth, checks, &t), c.leaves) << c.fen;
    expect_clean(t, c.fen);
    check_nodes += t.check_nodes;
    exchanges += t.exchanges;
    san_moves += t.san_moves;
  }
  // The trees do reach the cases the checks are for.
  EXPECT_GT(check_nodes, 400u);
  EXPECT_GT(exchanges, 30000u);
  EXPECT_GT(san_moves, 5000u);
}

// Without the g4 bishop the counts come from the fixture's slow generator,
// which shares no code with generate_moves.
TEST(Oracle, MiddlegameWithoutTheBishopMatchesTheSlowGenerator) {
  board b = movegen_board(kMiddlegameNoBishop);
  board slow = board_from_fen(kMiddlegameNoBishop);
  oracle_checks checks;
  checks.restore = checks.recount = checks.evasions = checks.exchange = true;
  oracle_tally t;
  EXPECT_EQ(oracle_perft(&b, 3, checks, &t), board_perft(&slow, 3));
  EXPECT_EQ(t.leaves, 81467u);
  expect_clean(t, kMiddlegameNoBishop);
}

// Every position of a suite at that depth, with the given checks; answers
// the positions run.
int run_suite(const char* file, uint64_t max_leaves, const oracle_checks& checks,
              uint64_t* check_nodes = nullptr) {
  int positions = 0;
  for (const suite_position& c : perft_suite(file, max_leaves)) {
    if (c.depth == 0) continue;
    board b = movegen_board(c.fen.c_str());
    oracle_tally t;
    EXPECT_EQ(oracle_perft(&b, c.depth, checks, &t), c.leaves) << c.fen << " depth " << c.depth;
    expect_clean(t, c.fen.c_str());
    positions++;
    if (check_nodes) *check_nodes += t.check_nodes;
  }
  return positions;
}

// The classic suite: every position at the deepest published depth that
// stays small, with all node checks.
TEST(Oracle, PerftSuiteWithEveryNodeCheck) {
  oracle_checks checks;
  checks.restore = checks.recount = checks.evasions = checks.exchange = true;
  checks.san_plies = 0;
  uint64_t check_nodes = 0;
  EXPECT_EQ(run_suite("perft.epd", 200000, checks, &check_nodes), 126);
  EXPECT_GT(check_nodes, 10000u);
}

// Chess960: the published positions and every castling shape, counted by
// Stockfish, with all node checks and O-O read back at the first two plies;
// the 960 start positions at depth 3.
TEST(Oracle, Chess960PositionsWithEveryNodeCheck) {
  oracle_checks checks;
  checks.restore = checks.recount = checks.evasions = checks.exchange = true;
  checks.san_plies = 1;
  EXPECT_EQ(run_suite("chess960_perft.epd", 400000, checks), 28);
  oracle_checks restore;
  restore.restore = true;
  EXPECT_EQ(run_suite("chess960.epd", 10000, restore), 960);
}

}  // namespace

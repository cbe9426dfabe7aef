// perft against known leaf counts, its cut-offs, and the root order.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/fen.h"
#include "board/legal.h"
#include "board/makemove.h"
#include "board/perft.h"
#include "board/tables.h"
#include "game/record.h"
#include "search/stats.h"
#include "support/board_fixture.h"
#include "support/search_fixture.h"
#include "support/shell_run.h"

namespace {

struct perft_case {
  const char* fen;
  int depth;
  int nodes;
};

// Well-known positions: castling both ways, en passant, promotions (with
// captures and checks), pins and discovered checks.
const perft_case KNOWN[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 1, 20},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 2, 400},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 3, 8902},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 4, 197281},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 5, 4865609},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 4, 4085603},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 5, 674624},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 4, 422333},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 4, 2103487},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 4, 3894594},
    {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", 4, 182838},
    // One pawn on its seventh rank: four promotions and three king moves.
    {"8/P7/8/8/8/8/8/k6K w - - 0 1", 1, 7},
    // Mated and stalemated: no leaves at any depth.
    {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", 3, 0},
    {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 2, 0},
};

int run_perft(const char* fen, int depth) {
  board b = search_position(fen);
  const board before = b;
  testing::internal::CaptureStdout();
  const int nodes = perft(&b, depth);
  const std::string out = testing::internal::GetCapturedStdout();
  char line[100];
  snprintf(line, sizeof line, "Perft to depth %d: %d nodes.\n", depth, nodes);
  EXPECT_EQ(out, line);
  EXPECT_EQ(std::memcmp(&b, &before, sizeof b), 0) << "perft must leave the board as it was";
  return nodes;
}

TEST(Perft, KnownCounts) {
  for (const perft_case& c : KNOWN) EXPECT_EQ(run_perft(c.fen, c.depth), c.nodes) << c.fen << " depth " << c.depth;
}

// Odd positions set-up accepts, against the test's own slow counter (which
// shares no move generation with the picker).
TEST(Perft, AgreesWithTheSlowCounter) {
  const perft_case cases[] = {
      {"k7/8/8/8/8/PPPPPPPP/QQQQQQQQ/QQ2K3 w - - 0 1", 3, 0},
      {"r3k2r/8/8/8/3pPp2/8/8/R3K1RR b Qkq e3 0 1", 3, 0},
      {"8/8/8/2k5/2pP4/8/B7/4K3 b - d3 0 1", 3, 0},
      {"4k3/8/8/K2pP2q/8/8/8/8 w - d6 0 1", 3, 0},
      {"nnnn1nnn/PPPPPPPP/8/8/k7/8/pppppppp/NNNNKNNN w - - 0 1", 3, 0},
  };
  for (const perft_case& c : cases) {
    board b = search_position(c.fen);
    const int64_t expected = static_cast<int64_t>(board_perft(&b, c.depth));
    EXPECT_GT(expected, 0) << c.fen;
    EXPECT_EQ(run_perft(c.fen, c.depth), expected) << c.fen;
  }
}

// What the tables hold before never shortens the count: the second run
// probes entries the first one stored.
TEST(Perft, FilledTablesGiveTheSameCount) {
  const char* fen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
  board b = search_position(fen);
  testing::internal::CaptureStdout();
  const int first = perft(&b, 3);
  const int again = perft(&b, 3);
  const int deeper = perft(&b, 4);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(first, 97862);
  EXPECT_EQ(again, 97862);
  EXPECT_EQ(deeper, 4085603);
}

// Legal moves of the side to move, from the test's own slow generator.
std::vector<move> legal_moves(board* b) {
  std::vector<move> out;
  for (move m : slow_pseudo_moves(*b)) {
    make_move(b, &m, 0);
    if (!in_check(b, 1 - b->side_to_move)) out.push_back(m);
    unmake_move(b, &m, 0);
  }
  return out;
}

// One ply left on the countdown: after a quiet non-pawn move the child
// stands at 0 and is cut off, so only captures and pawn moves lead on.
TEST(Perft, FiftyMoveCountdownOne) {
  const char* fen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 99 1";
  board b = search_position(fen);
  ASSERT_EQ(b.fifty_move_countdown, 1);
  int64_t depth1 = 0;
  int64_t depth2 = 0;
  for (move m : legal_moves(&b)) {
    if (m.moving_piece != PAWN && !(m.move_type & CAPTURE)) continue;
    make_move(&b, &m, 0);
    depth1 += 1;
    depth2 += static_cast<int64_t>(legal_moves(&b).size());
    unmake_move(&b, &m, 0);
  }
  EXPECT_GT(depth1, 0);
  EXPECT_LT(depth1, 48);
  EXPECT_EQ(run_perft(fen, 1), depth1);
  EXPECT_EQ(run_perft(fen, 2), depth2);
  // Any other countdown leaves the full counts.
  EXPECT_EQ(run_perft("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 97 1", 2), 2039);
}

// The start position already stands twice in the game: the 16 knight
// out-and-back lines reach it a third time and are not counted.
TEST(Perft, ThirdRepetitionIsCutOff) {
  board b = search_position(START_FEN);
  const char* line[4][2] = {{"g1", "f3"}, {"g8", "f6"}, {"f3", "g1"}, {"f6", "g8"}};
  for (auto& step : line) {
    move m = make_record(b, step[0], step[1]);
    make_move(&b, &m, 0);
    ASSERT_EQ(check_repetition(&b), 0);
  }
  testing::internal::CaptureStdout();
  const int nodes = perft(&b, 4);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(nodes, 197281 - 16);
}

TEST(Perft, FewerThanOnePlyOrACapturableKingCountNothing) {
  board b = search_position(START_FEN);
  testing::internal::CaptureStdout();
  EXPECT_EQ(perft(&b, 0), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Perft to depth 0: 0 nodes.\n");

  // Black to move with the white king en prise: set-up accepts it.
  board illegal = search_position("4k3/8/8/8/8/8/4r3/4K3 b - - 0 1");
  testing::internal::CaptureStdout();
  EXPECT_EQ(perft(&illegal, 2), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Illegal position: the side to move can capture the king.\n"
            "Perft to depth 2: 0 nodes.\n");
}

// A record that make and unmake cannot restore: castling rights with a
// knight in the rook's corner. Castling two plies down moves a "rook" out of
// h1 and back, and h1 comes back as a rook: the check after unmake stops the
// program with both boards and the move.
TEST(PerftDeathTest, BoardThatUnmakeCannotRestoreIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  board b = search_position("4k3/8/8/8/8/8/8/4K2N w - - 0 1");
  b.castling[WHITE] = CASTLE_KINGSIDE;
  const std::string dir = shell_temp_dir();
  EXPECT_EXIT(
      {
        if (chdir(dir.c_str()) != 0) _exit(2);
        dup2(2, 1);  // the messages go to standard output
        perft(&b, 3);
      },
      testing::ExitedWithCode(1),
      "aa\n(.|\n)*Makemove/unmakemove error!\nboard1:\n(.|\n)*board2:\n(.|\n)*move e1g1\n");
  shell_remove_dir(dir);
}

TEST(Perft, PickUntried) {
  root_move_entry list[5] = {};
  const int scores[5] = {0, 5, 5, 3, 0};
  for (int i = 0; i < 5; i++) list[i].score = scores[i];
  uint8_t tried[5] = {};
  board b{};
  struct step {
    int mark;  // entry to mark as tried before the pick, -1 none
    int expected;
  };
  // Highest score first, the earlier of equal scores, then the rest in order.
  const step steps[] = {{-1, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 4}, {4, -1}};
  for (const step& s : steps) {
    if (s.mark >= 0) tried[s.mark] = 1;
    EXPECT_EQ(pick_untried(&b, list, 5, tried), s.expected) << "after marking " << s.mark;
  }
  EXPECT_EQ(pick_untried(&b, list, 0, tried), -1);
}

// The root list resets the statistics and perft leaves the count in
// nodes_searched, with fail-high bookkeeping filled on the way.
TEST(Perft, StatisticsOfTheRun) {
  board b = search_position(START_FEN);
  testing::internal::CaptureStdout();
  perft(&b, 3);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(counter_value(nodes_searched), 8902);
  EXPECT_GE(hash_probes, 20u + 400u + 8902u);  // every node probes once
}

}  // namespace

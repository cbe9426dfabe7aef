// Iterative deepening: the aspiration states, the stop rules, the thinking
// output and what reaches the caller's list.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

#include "base/settings.h"
#include "board/types.h"
#include "game/record.h"
#include "search/iterate.h"
#include "search/root.h"
#include "search/state.h"
#include "search/stats.h"
#include "search/time.h"
#include "support/root_search.h"

namespace {

class RootSearch : public ::testing::Test {
 protected:
  void TearDown() override {
    set_clock_source(nullptr);
    post_enabled = 0;
    fixed_time = 0;
    fixed_move_time = 1000;
  }
};

TEST(Aspiration, TransitionTable) {
  // {state, next on fail low, next on fail high}; 0 = the depth is done.
  const int table[7][3] = {{1, 2, 5}, {2, 3, 7}, {3, 0, 4}, {4, 0, 0},
                           {5, 7, 6}, {6, 4, 0}, {7, 3, 6}};
  for (const auto& row : table) {
    EXPECT_EQ(aspiration_transition(row[0], true, false), row[1]) << "state " << row[0];
    EXPECT_EQ(aspiration_transition(row[0], false, true), row[2]) << "state " << row[0];
    EXPECT_EQ(aspiration_transition(row[0], false, false), 0) << "state " << row[0];
  }
}

TEST(Aspiration, WindowsWidenAndNeverShrinkBack) {
  aspiration_window w{-MATE_SCORE, MATE_SCORE, -MATE_SCORE, MATE_SCORE, 0, 0, 0, 0};
  aspiration_next_depth(&w, 10);
  EXPECT_EQ(w.alpha, -40);
  EXPECT_EQ(w.beta, 60);

  // First fail low: from 120 below the result up to the old alpha + 1.
  aspiration_widen(&w, 2, -200);
  EXPECT_EQ(w.alpha, -320);
  EXPECT_EQ(w.beta, -39);
  // Second fail low opens the bottom.
  aspiration_widen(&w, 3, -400);
  EXPECT_EQ(w.alpha, -MATE_SCORE);
  EXPECT_EQ(w.beta, -39);

  // The offsets are kept: the next depth's window is 30 wider on each side.
  aspiration_next_depth(&w, 0);
  EXPECT_EQ(w.alpha, -80);
  EXPECT_EQ(w.beta, 80);

  // Fail high, then fail low: the union with the depth's starting window.
  aspiration_widen(&w, 5, 100);
  EXPECT_EQ(w.alpha, 79);
  EXPECT_EQ(w.beta, 100 + 100 + 60);
  aspiration_widen(&w, 7, 30);
  EXPECT_EQ(w.alpha, -80);
  EXPECT_EQ(w.beta, 260);
  aspiration_widen(&w, 6, 300);
  EXPECT_EQ(w.beta, MATE_SCORE);
  aspiration_widen(&w, 4, 0);
  EXPECT_EQ(w.alpha, -MATE_SCORE);
  EXPECT_EQ(w.beta, MATE_SCORE);
}

// Every printed fail follows the table from state 1 of its depth.
TEST_F(RootSearch, PrintedFailsFollowTheStateTable) {
  const char* fens[] = {
      "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
      "rnbqkbnr/ppp2ppp/8/3pp3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 0 3",
  };
  int fails = 0;
  for (const char* fen : fens) {
    SCOPED_TRACE(fen);
    board b = root_board(fen);
    const root_run r = run_root(&b, 7, MODE_THINK);
    std::istringstream lines(r.output);
    std::string line;
    int state = 1;
    int depths = 0;
    while (std::getline(lines, line)) {
      int next = 0;
      if (std::sscanf(line.c_str(), "Failed low (state => %d)", &next) == 1) {
        EXPECT_EQ(next, aspiration_transition(state, true, false)) << line;
        state = next;
        fails++;
      } else if (std::sscanf(line.c_str(), "Failed high (state => %d)", &next) == 1) {
        EXPECT_EQ(next, aspiration_transition(state, false, true)) << line;
        state = next;
        fails++;
      } else if (line.rfind("depth = ", 0) == 0) {
        EXPECT_EQ(line, "depth = " + std::to_string(depths + 2));
        depths++;
        state = 1;
      }
    }
    EXPECT_EQ(depths, 6);
    EXPECT_EQ(r.depth, 7);
    EXPECT_EQ(r.state, SEARCH_THINKING | SEARCH_COMPLETED);
  }
  EXPECT_GT(fails, 0) << "no fixture re-searched; pick positions that fail";
}

TEST_F(RootSearch, SingleLegalMoveStopsAfterDepthTwo) {
  board b = root_board("k7/8/8/8/8/8/1q6/K7 w - - 0 1");
  const root_run r = run_root(&b, 10, MODE_THINK);
  EXPECT_EQ(r.depth, 2);
  int usable = 0;
  for (const root_move_entry& e : r.list)
    if (e.score != KING_CAPTURE_SCORE) {
      usable++;
      EXPECT_EQ(root_entry_text(e), "a1b2");
    }
  EXPECT_EQ(usable, 1);
  EXPECT_NE(r.output.find("Ply = 2\n"), std::string::npos);
}

// Blocked pawns and kings only: no capture or pawn move is possible, so once
// the fifty-move count runs out inside the horizon every line scores 0.
TEST_F(RootSearch, FiftyMoveDrawWithinTheHorizonStops) {
  const struct {
    const char* clock;
    int want_depth;
  } cases[] = {{"99", 2}, {"98", 3}, {"0", 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clock);
    const std::string fen = std::string("8/8/3k4/1p1p1p2/1P1P1P2/3K4/8/8 w - - ") + c.clock + " 60";
    board b = root_board(fen.c_str());
    const root_run r = run_root(&b, 6, MODE_THINK);
    EXPECT_EQ(r.depth, c.want_depth);
    if (c.want_depth < 6) {
      EXPECT_EQ(best_so_far, 0);
    }
  }
}

// The console's thinking line is the principal variation of the first move of
// the best score, in SAN with its move number and the score in pawns; here
// every king move draws by the fifty-move rule at once, so the line is that
// move alone (c4 and e4 are illegal). The clock is frozen.
TEST_F(RootSearch, ThinkingLineIsTheLineOfTheFirstBestMove) {
  board b = root_board("8/8/3k4/1p1p1p2/1P1P1P2/3K4/8/8 w - - 99 60");
  post_enabled = 1;
  const root_run r = run_root(&b, 6, MODE_THINK);
  const std::regex line("depth = 2\n 2   \\+0\\.00    0\\.00 +[1-9][0-9]*  60\\. Kc3\n");
  EXPECT_TRUE(std::regex_search(r.output, line)) << r.output;
}

namespace {

// A clock that reads the work done: one millisecond per ten nodes.
int64_t node_clock() { return thread_state.nodes_searched / 10; }

}  // namespace

// Each thinking line carries the time since the search began (centiseconds)
// and the nodes searched so far; the last one all the nodes of the search.
TEST_F(RootSearch, ThinkingLineCarriesTimeAndNodes) {
  board b = root_board("r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 7");
  post_enabled = 1;
  xboard_mode = 1;  // the protocol's line, time in centiseconds
  set_clock_source(node_clock);
  timectrl = 3;
  engine_time = opponent_time = 100000000;
  const root_run r = run_root(&b, 6, MODE_THINK);
  const std::regex thinking("^(\\d+) (-?\\d+) (\\d+) (\\d+) ([a-h1-8qrbn ]+)$");
  std::istringstream in(r.output);
  std::string text;
  int lines = 0;
  long long last_nodes = 0;
  while (std::getline(in, text)) {
    std::smatch m;
    if (!std::regex_match(text, m, thinking)) continue;
    lines++;
    EXPECT_EQ(std::stoi(m[1]), lines + 1) << text;
    const long long cs = std::stoll(m[3]);
    const long long nodes = std::stoll(m[4]);
    EXPECT_GT(nodes, last_nodes) << text;
    // The clock moved one millisecond per ten nodes since the search began
    // (nodes counted since the root list was built, before the start).
    EXPECT_EQ(cs, nodes / 10 / 10) << text;
    last_nodes = nodes;
  }
  EXPECT_EQ(lines, 5) << r.output;
  EXPECT_EQ(last_nodes, static_cast<long long>(thread_state.nodes_searched)) << r.output;
  xboard_mode = 0;
  timectrl = 1;
  engine_time = opponent_time = 300000;
}

TEST(ProtocolScore, MatesInMovesOthersInCentipawns) {
  const struct {
    int score, shown;
  } cases[] = {{MATE_SCORE - 1, 100001},      {MATE_SCORE - 3, 100002},
               {MATE_SCORE - 5, 100003},      {MATE_BOUND + 1, 100075},
               {-MATE_SCORE + 2, -100001},    {-MATE_SCORE + 4, -100002},
               {-MATE_BOUND - 1, -100075},    {0, 0},
               // Mates the tables carried past MATE_BOUND are mates still.
               {999834, 100083},              {-999834, -100083},
               {KING_CAPTURE_SCORE + 1, 100000 + 250000}, {KING_CAPTURE_SCORE, KING_CAPTURE_SCORE},
               {-350, -350},                  {1234, 1234}};
  for (const auto& c : cases) EXPECT_EQ(protocol_score(c.score), c.shown) << c.score;
}

TEST_F(RootSearch, MateScoreEndsTheSearch) {
  board b = root_board("6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1");
  post_enabled = 1;
  const root_run r = run_root(&b, 20, MODE_THINK);
  EXPECT_EQ(r.depth, 2);
  EXPECT_EQ(best_so_far, MATE_SCORE - 1);
  // A mate in one move shows as #1.
  EXPECT_TRUE(std::regex_search(r.output, std::regex("\n 2      #1    0\\.00 +[0-9]+  1\\. Rd8#\n")))
      << r.output;
}

TEST_F(RootSearch, ResultStateByMode) {
  const struct {
    int mode;
    int state;
    const char* budget_line;
  } cases[] = {
      {MODE_THINK, SEARCH_THINKING | SEARCH_COMPLETED, "time per move: "},
      {MODE_FIND_PONDER_MOVE, SEARCH_FINDING_PONDER_MOVE | SEARCH_COMPLETED,
       "time for finding move to ponder: "},
      {MODE_PONDER, SEARCH_PONDERING, "time to ponder move: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    board b = root_board("8/8/1k6/8/2PK4/8/8/8 w - - 0 1");
    const int searches_before = thinking_searches;
    const root_run r = run_root(&b, 4, c.mode);
    EXPECT_EQ(r.state, c.state);
    EXPECT_EQ(r.depth, 4);
    EXPECT_EQ(r.output.rfind(c.budget_line, 0), 0u) << r.output;
    // Only thinking reports its depths and counts as a thinking search.
    const bool thinks = c.mode == MODE_THINK;
    EXPECT_EQ(r.output.find("depth = 4\n") != std::string::npos, thinks);
    EXPECT_EQ(r.output.find("Ply = 4\n") != std::string::npos, thinks);
    EXPECT_EQ(thinking_searches - searches_before, thinks ? 1 : 0);
    EXPECT_EQ(search_aborted, 0);
    EXPECT_EQ(b.capture_bonus[WHITE] | b.capture_bonus[BLACK], 0);
  }
}

// The older node count is that of the depth two iterations back.
TEST_F(RootSearch, NodeCountsOfTheLastDepths) {
  const char* fen = "r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 7";
  board b = root_board(fen);
  const root_run two = run_root(&b, 2, MODE_THINK);
  EXPECT_GT(two.nodes_last, 0);
  EXPECT_EQ(two.nodes_earlier, 0);
  b = root_board(fen);
  const root_run three = run_root(&b, 3, MODE_THINK);
  EXPECT_EQ(three.nodes_earlier, 0);
  b = root_board(fen);
  const root_run four = run_root(&b, 4, MODE_THINK);
  EXPECT_EQ(four.nodes_earlier, two.nodes_last);
  EXPECT_GT(four.nodes_last, four.nodes_earlier);
}

// A clock that runs out in the middle of a depth: the caller keeps the
// scores of the last completed depth, and the time is booked as vain.
TEST_F(RootSearch, AbortedDepthNeverReachesTheCaller) {
  const char* fen = "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10";
  board b = root_board(fen);
  fixed_time = 1;
  fixed_move_time = 200;
  root_clock_step(1);
  const int aborted_before = aborted_searches;
  const int vain_before = vain_thinking_ms;
  const root_run cut = run_root(&b, 30, MODE_THINK);
  // Running out of time is a normal end for the caller.
  EXPECT_EQ(cut.state, SEARCH_THINKING | SEARCH_COMPLETED);
  ASSERT_NE(cut.output.find("Search aborted.\n"), std::string::npos) << cut.output;
  EXPECT_EQ(aborted_searches, aborted_before + 1);
  EXPECT_GT(vain_thinking_ms, vain_before);
  EXPECT_NE(cut.output.find("Ply = " + std::to_string(cut.depth) + "\n"), std::string::npos);
  ASSERT_GE(cut.depth, 2);

  fixed_time = 0;
  b = root_board(fen);
  const root_run full = run_root(&b, cut.depth, MODE_THINK);
  ASSERT_EQ(full.list.size(), cut.list.size());
  for (size_t i = 0; i < full.list.size(); i++)
    EXPECT_EQ(cut.list[i].score, full.list[i].score) << root_entry_text(full.list[i]);
}

TEST_F(RootSearch, NothingCompletedLeavesTheListAlone) {
  board b = root_board("r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10");
  fixed_time = 1;
  fixed_move_time = 0;
  root_clock_step(1);
  const root_run r = run_root(&b, 30, MODE_THINK, true);
  EXPECT_EQ(r.depth, 0);
  EXPECT_NE(r.output.find("Search aborted.\n"), std::string::npos);
  EXPECT_EQ(counter_value(thread_state.nodes_searched), 1);
  for (const root_move_entry& e : r.list) EXPECT_EQ(e.score, 0);
}

// The opponent has just taken and only one reply wins the piece back: after
// Bxf3, Qxf3 (no illegal move in the list); after Qxd1, Rxd1, where the king's
// steps to g1 and h1 are illegal and score 500000, which must not count as
// the best or the second best move.
TEST_F(RootSearch, RecaptureFlag) {
  struct Case {
    const char* fen;
    int from, to, piece;
  };
  const Case cases[] = {
      {"rn1qkbnr/ppp2ppp/3p4/4p3/4P3/5b2/PPPPQP1P/RNB1KB1R w KQkq - 0 5", 38, 45, BISHOP},  // g4f3
      {"6k1/5pp1/7p/8/8/7P/5PPK/R2q4 w - - 0 2", 3, 59, QUEEN},                            // d8d1
  };
  for (const Case& c : cases) {
    for (const bool took : {true, false}) {
      SCOPED_TRACE(std::string(c.fen) + (took ? ", after a capture" : ", after a quiet move"));
      board b = root_board(c.fen);
      search_previous_move = move_before;  // the game layer's, as the program registers it
      move& last = game_history[b.half_move_number - 1].move;
      last.from_square = static_cast<int8_t>(c.from);
      last.to_square = static_cast<int8_t>(c.to);
      last.moving_piece = static_cast<int8_t>(c.piece);
      last.move_type = took ? CAPTURE : QUIET;
      const root_run r = run_root(&b, 3, MODE_THINK);
      EXPECT_EQ(recapture_flag, took ? 1 : 0);
      EXPECT_EQ(r.output.find("recapture\n") != std::string::npos, took) << r.output;
    }
  }
  search_previous_move = nullptr;
}

}  // namespace

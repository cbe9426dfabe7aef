// xboard analyze mode, driven through the real program.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "base/settings.h"
#include "game/analyze.h"
#include "game_fixture.h"
#include "search/hash.h"
#include "search/iterate.h"
#include "search/picker.h"
#include "search/state.h"
#include "support/game_driver.h"

namespace {

const char* const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const char* const AFTER_E4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";
const char* const AFTER_E4_E5 = "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2";
// White mates in two: 1. Ra7 Kg8 2. Rb8.
const char* const MATE_IN_TWO = "7k/8/8/8/8/8/R7/1R4K1 w - - 0 1";

const std::regex THINKING("(\\d+) (-?\\d+) (\\d+) (\\d+) (.*)");

struct thinking_line {
  int depth = 0;
  int score = 0;
  std::vector<std::string> moves;
};

// Waits for the first line at or after from (a line start) that matches re;
// answers the position after it, npos when the program ends or hangs.
size_t wait_line(engine_session& s, const std::regex& re, size_t from, std::smatch* m) {
  static std::string line;
  for (size_t at = from;;) {
    const size_t end = s.expect("\n", at);
    if (end == std::string::npos) return end;
    line = s.output().substr(at, end - 1 - at);
    if (std::regex_match(line, *m, re)) return end;
    at = end;
  }
}

size_t wait_thinking(engine_session& s, size_t from, thinking_line* t) {
  std::smatch m;
  const size_t end = wait_line(s, THINKING, from, &m);
  if (end == std::string::npos) return end;
  t->depth = std::stoi(m[1]);
  t->score = std::stoi(m[2]);
  std::istringstream in(m[5].str());
  t->moves.clear();
  for (std::string w; in >> w;) t->moves.push_back(w);
  return end;
}

// The first thinking line at a depth of at least depth.
size_t wait_depth(engine_session& s, size_t from, int depth, thinking_line* t) {
  for (size_t at = from;;) {
    at = wait_thinking(s, at, t);
    if (at == std::string::npos || t->depth >= depth) return at;
  }
}

// The line shown is a legal line of play from fen.
bool line_legal(const char* fen, const thinking_line& t) {
  return !t.moves.empty() && legal_moves_from(game_board(fen), t.moves);
}

}  // namespace

// Every command of analyze mode in one session, with pondering off: the
// analysis reads its input all the same.
TEST(AnalyzeTranscript, CommandsDuringTheAnalysis) {
  game_test_reset();
  engine_session s;
  for (const char* line : {"xboard", "protover 2", "easy", "new", "post", "analyze"}) s.send(line);
  ASSERT_NE(s.expect("analyze=1"), std::string::npos) << s.output();
  thinking_line t;
  size_t at = wait_depth(s, 0, 4, &t);
  ASSERT_NE(at, std::string::npos) << s.output();
  EXPECT_TRUE(line_legal(START, t)) << s.output().substr(at);

  // "." while it runs: time, nodes, depth, moves left, of the 20 moves, the one searched.
  s.send(".");
  std::smatch m;
  at = wait_line(s, std::regex("stat01: \\d+ (\\d+) (\\d+) (\\d+) 20 ([a-h][1-8][a-h][1-8])"), at,
                 &m);
  ASSERT_NE(at, std::string::npos) << s.output();
  EXPECT_GT(std::stol(m[1]), 0);
  EXPECT_GE(std::stoi(m[2]), 4);
  EXPECT_LE(std::stoi(m[3]), 20);

  // An illegal move is answered and the analysis goes on where it was: one from
  // a square without a piece of the side to move, or with no piece to promote
  // to, too.
  s.send("e2e5");
  at = s.expect("Illegal move: e2e5\n", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  for (const char* move : {"e3e4", "e7e5", "a2a4x"}) {
    s.send(move);
    at = s.expect(std::string("Illegal move: ") + move + "\n", at);
    ASSERT_NE(at, std::string::npos) << s.output();
  }
  EXPECT_EQ(s.output().find("Error"), std::string::npos) << s.output();
  at = wait_thinking(s, at, &t);
  ASSERT_NE(at, std::string::npos);
  EXPECT_GE(t.depth, 4) << "restarted";

  // Moves, plain or with "usermove", restart it on the new position; the
  // engine never plays one of its own.
  s.send("e2e4");
  at = s.expect("\n2 ", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  at = wait_depth(s, at, 3, &t);
  ASSERT_NE(at, std::string::npos);
  EXPECT_TRUE(line_legal(AFTER_E4, t)) << s.output().substr(at);
  s.send("usermove e7e5");
  at = s.expect("\n2 ", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  at = wait_depth(s, at, 3, &t);
  ASSERT_NE(at, std::string::npos);
  EXPECT_TRUE(line_legal(AFTER_E4_E5, t)) << s.output().substr(at);

  // A take-back too.
  s.send("undo");
  at = s.expect("\n2 ", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  at = wait_depth(s, at, 3, &t);
  ASSERT_NE(at, std::string::npos);
  EXPECT_TRUE(line_legal(AFTER_E4, t)) << s.output().substr(at);

  // "new" and "setboard" too; a mate shows as 100000 + N.
  s.send("new");
  at = s.expect("\n2 ", at);
  at = wait_depth(s, at, 3, &t);
  ASSERT_NE(at, std::string::npos) << s.output();
  EXPECT_TRUE(line_legal(START, t)) << s.output().substr(at);
  s.send(std::string("setboard ") + MATE_IN_TWO);
  for (t.score = 0; t.score != 100002;) {
    at = wait_thinking(s, at, &t);
    ASSERT_NE(at, std::string::npos) << s.output();
  }
  EXPECT_TRUE(line_legal(MATE_IN_TWO, t));

  // "exit" leaves analyze mode: "." is no command then.
  s.send("exit");
  s.send(".");
  at = s.expect("Error (unknown command): .\n", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  s.send("quit");
  EXPECT_EQ(s.finish(), 0);
  EXPECT_EQ(s.output().find("\nmove "), std::string::npos) << s.output();
}

// "quit" ends the program during an analysis at once; "." after an analysis
// that ended by itself answers its last figures.
TEST(AnalyzeTranscript, QuitAndTheEndOfAnAnalysis) {
  {
    engine_session s;
    for (const char* line : {"xboard", "new", "post", "analyze"}) s.send(line);
    thinking_line t;
    ASSERT_NE(wait_depth(s, 0, 3, &t), std::string::npos) << s.output();
    s.send("quit");
    EXPECT_EQ(s.finish(), 0);
  }
  {
    // Mate in one: the search ends at depth 2, the analysis waits for input.
    engine_session s;
    for (const char* line : {"xboard", "post", "setboard 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1",
                             "analyze"})
      s.send(line);
    thinking_line t;
    size_t at = wait_thinking(s, 0, &t);
    while (at != std::string::npos && t.score != 100001) at = wait_thinking(s, at, &t);
    ASSERT_NE(at, std::string::npos) << s.output();
    s.send("ping 1");
    s.send(".");
    // A move from an empty square, answered once.
    s.send("e4e5");
    s.send("ping 2");
    const size_t pong = s.expect("pong 2\n", at);
    ASSERT_NE(pong, std::string::npos) << s.output();
    std::smatch m;
    const std::string after = s.output().substr(at);
    EXPECT_TRUE(std::regex_search(after, m, std::regex("\nstat01: \\d+ \\d+ \\d+ 0 17 a1a8\n"
                                                       "Illegal move: e4e5\npong 2\n")))
        << after;
    s.send("quit");
    EXPECT_EQ(s.finish(), 0);
  }
  {
    // ".", "exit" and "quit" all at once: the answer to ".", and no new
    // analysis begins before "quit" ends the run.
    engine_session s;
    for (const char* line : {"xboard", "new", "post", "analyze"}) s.send(line);
    thinking_line t;
    ASSERT_NE(wait_depth(s, 0, 4, &t), std::string::npos) << s.output();
    s.send(".\nexit\nquit");
    EXPECT_EQ(s.finish(), 0);
    const std::string out = s.output();
    const size_t stat = out.find("\nstat01: ");
    ASSERT_NE(stat, std::string::npos) << out;
    EXPECT_EQ(out.substr(out.find('\n', stat + 1)), "\nInput thread exited gracefully.\n") << out;
  }
}

// An interface may start an analysis while the engine ponders in a game: the
// ponder search ends, the analysis runs on the position of the game, and the
// engine plays no move.
TEST(AnalyzeTranscript, AnalyzeWhileTheEnginePonders) {
  game_test_reset();
  engine_session s;
  for (const char* line : {"xboard", "protover 2", "new", "hard", "post", "st 1", "e2e4"})
    s.send(line);
  const size_t moved = s.expect("\nmove ");
  ASSERT_NE(moved, std::string::npos) << s.output();
  const std::string reply = s.output().substr(moved, 4);
  size_t at = s.expect("predicted opponent move: move ", moved);
  ASSERT_NE(at, std::string::npos) << s.output();
  s.send("analyze");
  at = s.expect("Aborting search because of input.\n", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  at = s.expect("\n2 ", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  thinking_line t;
  at = wait_depth(s, at - 2, 3, &t);
  ASSERT_NE(at, std::string::npos) << s.output();
  std::vector<std::string> line = {"e2e4", reply};
  line.insert(line.end(), t.moves.begin(), t.moves.end());
  EXPECT_TRUE(legal_moves_from(game_board(START), line)) << s.output().substr(at);
  s.send(".");
  ASSERT_NE(s.expect("stat01: ", at), std::string::npos) << s.output();
  s.send("quit");
  EXPECT_EQ(s.finish(), 0);
  const std::string out = s.output();
  EXPECT_EQ(out.find("Error (unknown command)"), std::string::npos) << out;
  EXPECT_EQ(out.find("\nmove ", moved), std::string::npos) << out;
}

// The moves-left field of "." counts the root moves the depth under way has
// still to search: asked (in-process, from the search's own input poll) once
// three of the twenty moves of depth 4 or deeper are done.
TEST(AnalyzeStat, MovesLeftAreThoseStillToSearch) {
  game_test_reset();
  if (!transposition_table) {
    testing::internal::CaptureStdout();
    alloc_hash_tables();
    testing::internal::GetCapturedStdout();
  }
  if (!thread_state.killer_table) alloc_killer_table(40);
  board b = game_board(START);
  static int searched, left;
  searched = -1;
  const search_poll_hook saved_poll = search_input_poll;
  const int saved_xboard = xboard_mode;
  search_input_poll = [](board*) {
    if (searched >= 0 || iteration_counter < 4 || moves_searched_this_pass < 3) return;
    searched = moves_searched_this_pass;
    left = root_legal_moves - searched;
    print_analysis_stat();
    search_aborted = 1;
    search_state = SEARCH_ABORTED | SEARCH_INPUT_DEFERRED;
  };
  xboard_mode = 1;
  analyze_mode = 1;
  testing::internal::CaptureStdout();
  run_analysis(&b);
  const std::string out = testing::internal::GetCapturedStdout();
  analyze_mode = 0;
  xboard_mode = saved_xboard;
  search_input_poll = saved_poll;
  ASSERT_GE(searched, 3) << out;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(out, m, std::regex("stat01: \\d+ \\d+ \\d+ (\\d+) 20 [a-h][1-8][a-h][1-8]\n"))) << out;
  EXPECT_EQ(std::stoi(m[1]), left) << out;
}


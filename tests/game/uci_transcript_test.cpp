// The real program driven through standard input in UCI mode.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/legal.h"
#include "board/makemove.h"
#include "board/notation.h"
#include "game_fixture.h"
#include "search/strength.h"
#include "support/game_driver.h"

namespace {

const char* const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const std::string UCI_ANSWER =
    "id name Quelmark 0.80 ZQ\n"
    "id author the Quelmark developers\n"
    "option name Ponder type check default false\n"
    "option name OwnBook type check default true\n"
    "option name Move Overhead type spin default 0 min 0 max 5000\n"
    "option name MultiPV type spin default 1 min 1 max 256\n"
    "option name UCI_AnalyseMode type check default false\n"
    "option name UCI_Chess960 type check default false\n"
    "option name UCI_LimitStrength type check default false\n"
    "option name UCI_Elo type spin default 2000 min 1000 max 2000\n"
    "option name Skill Level type spin default 20 min 0 max 20\n"
    "option name Threads type spin default 1 min 1 max 256\n" +
    std::string(sizeof(void*) == 8 ? "option name Hash type spin default 32 min 1 max 16384\n"
                                   : "option name Hash type spin default 32 min 1 max 1024\n") +
    "option name Clear Hash type button\n"
    "uciok\n";

// Output after the start-up lines, which stay as in every mode.
std::string after_start(const std::string& out) {
  const std::string mark = "Search thread started\n";
  size_t at = out.find(mark);
  return at == std::string::npos ? out : out.substr(at + mark.size());
}

// Every line a protocol line: no console text reaches the interface.
::testing::AssertionResult only_uci_lines(const std::string& text) {
  static const std::regex line(
      "(id (name|author) .*|option name .*|uciok|readyok|info .*|bestmove [a-h1-8qrbn0]+( ponder "
      "[a-h1-8qrbn]+)?)");
  for (const std::string& l : text_lines(text))
    if (!std::regex_match(l, line)) return ::testing::AssertionFailure() << "not a UCI line: " << l;
  return ::testing::AssertionSuccess();
}

// Waits for a depth line of depth or deeper after from: with helpers the
// main thread may take a helper's deeper depth and skip one. Answers the
// position after "info depth ", npos on a hang.
size_t expect_depth(engine_session& s, int depth, size_t from = 0) {
  for (;;) {
    from = s.expect("info depth ", from);
    if (from == std::string::npos || s.expect(" ", from) == std::string::npos) return std::string::npos;
    if (std::atoi(s.output().c_str() + from) >= depth) return from;
  }
}

int count_of(const std::string& text, const std::string& line_start) {
  int n = 0;
  for (const std::string& l : text_lines(text)) n += l.rfind(line_start, 0) == 0;
  return n;
}

// The move of the (only) bestmove line at or after from; "" when none.
std::string best_move(const std::string& text, size_t from = 0) {
  std::smatch m;
  const std::string rest = text.substr(from);
  static const std::regex best("bestmove (\\S+)");
  return std::regex_search(rest, m, best) ? m[1].str() : "";
}

bool legal_in(const char* fen, const std::vector<std::string>& moves) {
  game_test_reset();
  return legal_moves_from(game_board(fen), moves);
}

}  // namespace

// The transcripts of games (UciGame) run with one thread and with four.
class UciGame : public testing::TestWithParam<int> {
 protected:
  void SetUp() override { engine_threads = GetParam(); }
  void TearDown() override { engine_threads = 1; }
};
INSTANTIATE_TEST_SUITE_P(Threads, UciGame, testing::Values(1, 4));

TEST(UciTranscript, HandshakeOptionsAndQuit) {
  int status = -1;
  const std::string out = run_engine(
      "uci\nisready\nsetoption name Ponder value true\nsetoption name OwnBook value false\n"
      "setoption name Move Overhead value 30\nregister later\ndebug on\ndebug off\nucinewgame\n"
      "isready\nquit\n",
      "", &status);
  EXPECT_EQ(status, 0);
  // Nothing after "quit" either: the console's goodbye line stays off the stream.
  EXPECT_EQ(after_start(out), UCI_ANSWER + "readyok\nreadyok\n");
}

TEST(UciTranscript, EveryLineReceivedIsLogged) {
  engine_session s;
  s.send("uci");
  s.send("position startpos moves e2e4");
  s.send("nonsense here");
  s.send("isready");
  ASSERT_NE(s.expect("readyok\n"), std::string::npos);
  s.send("quit");
  EXPECT_EQ(s.finish(), 0);
  const std::string log = s.read_file("log.info");
  EXPECT_NE(log.find("\nuci\nposition startpos moves e2e4\nnonsense here\nisready\nquit\n"),
            std::string::npos)
      << log;
}

// A search from the start position when no position was sent; the line is
// longer than the console's 98 characters.
TEST(UciTranscript, GoWithoutPositionAndLongPositionLines) {
  int status = -1;
  std::string out = run_engine("uci\nsetoption name OwnBook value false\ngo depth 3\nquit\n", "", &status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(only_uci_lines(after_start(out)));
  EXPECT_TRUE(legal_in(START, {best_move(out)})) << out;

  std::string moves;
  std::vector<std::string> played;
  for (int i = 0; i < 10; i++)
    for (const char* m : {"g1f3", "g8f6", "f3g1", "f6g8"}) {
      moves += std::string(" ") + m;
      played.push_back(m);
    }
  const std::string line = "position startpos moves e2e4 e7e5" + moves;
  ASSERT_GT(line.size(), 98u);
  out = run_engine("uci\nsetoption name OwnBook value false\n" + line + "\ngo depth 3\nquit\n", "",
                   &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(count_of(out, "info string"), 0) << out;
  played.insert(played.begin(), {"e2e4", "e7e5"});
  played.push_back(best_move(out));
  EXPECT_TRUE(legal_in(START, played)) << out;
}

TEST_P(UciGame, IsreadyDuringASearchAndStopDuringInfinite) {
  engine_session s;
  s.send("uci");
  s.send("position startpos moves e2e4 e7e5");
  s.send("go infinite");
  size_t at = expect_depth(s, 3);
  ASSERT_NE(at, std::string::npos);
  s.send("isready");
  at = s.expect("readyok\n", at);
  ASSERT_NE(at, std::string::npos);
  // Answered while the search goes on (an infinite one ends only on stop).
  EXPECT_EQ(count_of(s.output(), "bestmove"), 0);
  s.send("stop");
  ASSERT_NE(s.expect("bestmove ", at), std::string::npos);
  s.send("isready");
  ASSERT_NE(s.expect("readyok\n", at), std::string::npos);
  s.send("quit");
  EXPECT_EQ(s.finish(), 0);
  const std::string out = after_start(s.output());
  EXPECT_TRUE(only_uci_lines(out));
  EXPECT_EQ(count_of(out, "bestmove"), 1);
  const std::vector<std::string> moves = {"e2e4", "e7e5", best_move(out)};
  EXPECT_TRUE(legal_in(START, moves)) << out;
}

// go ponder: no bestmove until ponderhit (then the search finishes on its
// clock) or stop (at once).
TEST_P(UciGame, PonderhitAndStopDuringPonder) {
  for (const char* ending : {"ponderhit", "stop"}) {
    SCOPED_TRACE(ending);
    engine_session s;
    s.send("uci");
    s.send("setoption name Ponder value true");
    s.send("position startpos moves e2e4 e7e5 g1f3");
    s.send("go ponder wtime 2000 btime 2000 winc 0 binc 0");
    size_t at = expect_depth(s, 4);
    ASSERT_NE(at, std::string::npos);
    s.send("isready");
    at = s.expect("readyok\n", at);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(count_of(s.output(), "bestmove"), 0);
    s.send(ending);
    ASSERT_NE(s.expect("bestmove ", at), std::string::npos);
    s.send("quit");
    EXPECT_EQ(s.finish(), 0);
    const std::string out = after_start(s.output());
    EXPECT_TRUE(only_uci_lines(out));
    EXPECT_EQ(count_of(out, "bestmove"), 1);
    EXPECT_TRUE(legal_in(START, {"e2e4", "e7e5", "g1f3", best_move(out)})) << out;
  }
}

// A search that ends by itself (one legal move; a mate found) still holds its
// bestmove back until stop or ponderhit in infinite and ponder mode.
TEST_P(UciGame, EarlyEndHoldsTheAnswerBack) {
  struct Case {
    const char* fen;
    const char* go;
    const char* release;
    const char* best;
  };
  const Case cases[] = {
      {"7k/8/8/8/8/8/6q1/K7 w - - 0 1", "go infinite", "stop", "a1b1"},
      {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "go infinite", "stop", "a1a8"},
      {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "go ponder wtime 1000 btime 1000", "ponderhit", "a1a8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.go);
    engine_session s;
    s.send("uci");
    s.send(std::string("position fen ") + c.fen);
    s.send(c.go);
    size_t at = expect_depth(s, 2);
    ASSERT_NE(at, std::string::npos);
    s.send("isready");
    at = s.expect("readyok\n", at);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(count_of(s.output(), "bestmove"), 0);
    s.send(c.release);
    ASSERT_NE(s.expect(std::string("bestmove ") + c.best, at), std::string::npos) << s.output();
    s.send("quit");
    EXPECT_EQ(s.finish(), 0);
  }
}

// Every go parameter the real program takes, one search each, one bestmove
// each (each waited for: the end of input would stop a search at once).
TEST_P(UciGame, GoParameters) {
  const char* const lines[] = {
      "position fen k7/8/2K5/8/8/8/8/7R w - - 0 1\ngo mate 2",
      "position startpos\ngo movetime 200",
      "go nodes 5000",
      "go depth 3 searchmoves a2a3",
      "go wtime 1000 btime 1000 winc 100 binc 100",
      "go wtime 10000 btime 10000 movestogo 5",
      "position startpos moves e2e4\ngo btime 3000 wtime 3000",
  };
  engine_session s;
  s.send("uci");
  s.send("setoption name OwnBook value false");
  std::vector<std::string> best;
  size_t at = 0;
  for (const char* l : lines) {
    s.send(l);
    at = s.expect("bestmove ", at);
    ASSERT_NE(at, std::string::npos) << l;
    at = s.expect("\n", at);
    ASSERT_NE(at, std::string::npos);
    best.push_back(best_move(s.output(), s.output().rfind("bestmove ", at)));
  }
  s.send("quit");
  EXPECT_EQ(s.finish(), 0);
  const std::string out = after_start(s.output());
  EXPECT_TRUE(only_uci_lines(out)) << out;
  EXPECT_EQ(count_of(out, "bestmove"), 7) << out;
  EXPECT_NE(out.find(" score mate 2 "), std::string::npos) << out;
  EXPECT_TRUE(legal_in("k7/8/2K5/8/8/8/8/7R w - - 0 1", {best[0]})) << out;
  for (int i = 1; i < 6; i++) EXPECT_TRUE(legal_in(START, {best[i]})) << best[i];
  EXPECT_EQ(best[3], "a2a3");
  EXPECT_TRUE(legal_in(START, {"e2e4", best[6]})) << best[6];
}

// The moves of the position line come into the game record: the third time
// the position arises is a draw for the search, so a lost position is held.
TEST(UciTranscript, PositionMovesReachingAThreefoldRepetition) {
  int status = -1;
  const std::string out = run_engine(
      "uci\nposition fen 1q5k/8/8/8/8/8/8/6NK w - - 0 1 moves g1f3 h8g8 f3g1 g8h8 g1f3 h8g8 "
      "f3g1 g8h8\ngo depth 6\nposition fen 1q5k/8/8/8/8/8/8/6NK w - - 0 1\ngo depth 6\nquit\n",
      "", &status);
  EXPECT_EQ(status, 0);
  const size_t second = out.find("bestmove");
  ASSERT_NE(second, std::string::npos);
  EXPECT_TRUE(std::regex_search(out, std::regex("info depth 6 seldepth \\d+ score cp 0 "))) << out;
  EXPECT_EQ(best_move(out), "g1f3");
  // Without the moves the same position is simply lost.
  EXPECT_EQ(out.find("score cp 0 ", second), std::string::npos) << out;
}

TEST(UciTranscript, BadInputIsAnsweredWithInfoString) {
  int status = -1;
  const std::string out = run_engine(
      "uci\n"
      "position startpos moves e2e4 e7e5\n"
      "position fen rnbqkbnr/pppppppp/8/8 w KQkq - 0 1\n"
      "position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 a7a1 g8f6\n"
      "hello there\n" +
      std::string(20000, 'x') +
      "\nsetoption name Hashes value 128\n"
      "setoption name OwnBook value perhaps\n"
      "go depth two\n"
      "quit\n",
      "", &status);
  EXPECT_EQ(status, 0);
  const std::string got = after_start(out);
  EXPECT_TRUE(only_uci_lines(got)) << got;
  const std::vector<std::string> want = {
      "info string illegal FEN, position not changed: rnbqkbnr/pppppppp/8/8 w KQkq - 0 1",
      "info string illegal move a7a1, the position is the one before it",
      "info string unknown command: hello there",
      "info string line too long (more than 16382 characters), ignored",
      "info string unknown option Hashes",
      "info string option OwnBook takes true or false",
      "info string go: depth takes a number, ignored",
      "info string go: unknown word two, ignored",
  };
  size_t at = 0;
  for (const std::string& w : want) {
    at = got.find(w + "\n", at);
    EXPECT_NE(at, std::string::npos) << w << "\n" << got;
    if (at == std::string::npos) break;
  }
  // The line too long to read was a position the engine does not have: no
  // move is searched for it.
  EXPECT_NE(got.find("info string no position: the last position line was refused\nbestmove 0000\n"),
            std::string::npos)
      << got;
  EXPECT_EQ(count_of(got, "bestmove"), 1);
}

// The book while the game replays from the start position, and the word when
// it is left; not at all with OwnBook off.
TEST(UciTranscript, OwnBook) {
  const std::string book = "e2e4e7e5g1f3\n";
  int status = -1;
  std::string out = run_engine("uci\nposition startpos\ngo wtime 10000 btime 10000\n"
                               "position startpos moves e2e4 e7e5\ngo wtime 10000 btime 10000\n"
                               "position startpos moves e2e4 e7e5 g1f3 b8c6\ngo movetime 100\nquit\n",
                               book, &status);
  EXPECT_EQ(status, 0);
  const std::string got = after_start(out);
  EXPECT_EQ(got.find("info string book move e2e4\nbestmove e2e4\n"), UCI_ANSWER.size()) << got;
  EXPECT_NE(got.find("info string book move g1f3\nbestmove g1f3\n"), std::string::npos) << got;
  EXPECT_NE(got.find("info string out of book\n"), std::string::npos) << got;
  out = run_engine("uci\nsetoption name OwnBook value false\nposition startpos\ngo depth 2\nquit\n",
                   book, &status);
  EXPECT_EQ(after_start(out).find("book"), std::string::npos) << out;
}

// Analysis never gets a book move: only a go of a timed game (clocks or
// movetime) asks the book; infinite, depth, nodes, mate and ponder searches
// search, and leave the book open for the game.
TEST(UciTranscript, BookOnlyForTimedMoves) {
  const std::string book = "e2e4e7e5g1f3\n";
  engine_session s(book);
  s.send("uci");
  s.send("position startpos");
  size_t at = 0;
  for (const char* go : {"go depth 3", "go nodes 3000", "go mate 1", "go infinite", "go ponder"}) {
    SCOPED_TRACE(go);
    s.send(go);
    at = s.expect("info depth 2 ", at, 10);
    ASSERT_NE(at, std::string::npos) << s.output();
    if (std::string(go) == "go infinite" || std::string(go) == "go ponder") s.send("stop");
    at = s.expect("bestmove ", at);
    ASSERT_NE(at, std::string::npos) << s.output();
  }
  s.send("go wtime 10000 btime 10000");
  ASSERT_NE(s.expect("bestmove e2e4", at), std::string::npos) << s.output();
  s.send("quit");
  EXPECT_EQ(s.finish(), 0);
  const std::string out = after_start(s.output());
  EXPECT_EQ(count_of(out, "info string"), 1) << out;
  EXPECT_EQ(count_of(out, "info string book move e2e4"), 1) << out;
  EXPECT_EQ(count_of(out, "bestmove"), 6) << out;
}

// A ponder miss (the last move differs from the one pondered on) is the same
// game: a book left stays left, it is not a new game.
TEST_P(UciGame, PonderMissKeepsTheGame) {
  engine_session s("e2e4e7e5g1f3b8c6\n");
  s.send("uci");
  s.send("position startpos moves e2e4 e7e5 g1f3 g8f6");
  s.send("go wtime 20000 btime 20000 depth 3");
  size_t at = s.expect("bestmove ");
  ASSERT_NE(at, std::string::npos);
  ASSERT_NE(s.expect("\n", at), std::string::npos);
  const std::string ours = best_move(s.output(), s.output().rfind("bestmove ", at));
  const std::string game = "position startpos moves e2e4 e7e5 g1f3 g8f6 " + ours;
  // The interface ponders on a reply, and the opponent plays another.
  std::string guess, other;
  for (const char* m : {"a7a6", "h7h6", "a7a5", "h7h5", "b7b6", "g7g6"})
    if (legal_in(START, {"e2e4", "e7e5", "g1f3", "g8f6", ours, m})) (guess.empty() ? guess : other) = m;
  ASSERT_FALSE(other.empty()) << s.output();
  s.send(game + " " + guess);
  s.send("go ponder wtime 20000 btime 20000");
  at = expect_depth(s, 2, at);
  ASSERT_NE(at, std::string::npos);
  s.send("stop");
  at = s.expect("bestmove ", at);
  ASSERT_NE(at, std::string::npos);
  s.send(game + " " + other);
  s.send("go wtime 20000 btime 20000 depth 3");
  ASSERT_NE(s.expect("bestmove ", at + 1), std::string::npos);
  s.send("quit");
  EXPECT_EQ(s.finish(), 0);
  const std::string out = after_start(s.output());
  EXPECT_EQ(count_of(out, "info string out of book"), 1) << out;
  EXPECT_EQ(count_of(out, "info string book move"), 0) << out;
}

// The end of input ends the run as "quit" does: a bestmove held back (an
// infinite search that ended by itself, before its first poll) is sent.
TEST_P(UciGame, EndOfInputSendsAHeldBackBestmove) {
  for (const char* fen : {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "7k/8/8/8/8/8/6q1/K7 w - - 0 1"}) {
    SCOPED_TRACE(fen);
    int status = -1;
    const std::string out = run_engine(
        "uci\nsetoption name OwnBook value false\nposition fen " + std::string(fen) + "\ngo infinite\n",
        "", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(count_of(after_start(out), "bestmove "), 1) << out;
    EXPECT_TRUE(legal_in(fen, {best_move(out)})) << out;
  }
}

// MultiPV 3 in the searches an analysing GUI starts: infinite until stop,
// ponder until ponderhit, and searchmoves (two moves: two lines).
TEST_P(UciGame, MultiPvWithInfinitePonderAndSearchmoves) {
  struct Case {
    const char* go;
    const char* ending;
    const char* line_missing;  // a line number the search must never send
  };
  const Case cases[] = {
      {"go infinite", "stop", "multipv 4 "},
      {"go ponder wtime 2000 btime 2000", "ponderhit", "multipv 4 "},
      {"go infinite searchmoves d2d4 c2c4", "stop", "multipv 3 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.go);
    engine_session s;
    for (const char* line : {"uci", "setoption name OwnBook value false",
                             "setoption name MultiPV value 3", "position startpos", c.go})
      s.send(line);
    size_t at = s.expect(" multipv 2 ");
    ASSERT_NE(at, std::string::npos) << s.output();
    at = s.expect("info depth 4 seldepth ", at);
    ASSERT_NE(at, std::string::npos) << s.output();
    at = s.expect(" multipv 1 ", at);
    ASSERT_NE(at, std::string::npos) << s.output();
    EXPECT_EQ(count_of(s.output(), "bestmove"), 0);
    s.send(c.ending);
    ASSERT_NE(s.expect("bestmove ", at), std::string::npos);
    s.send("quit");
    EXPECT_EQ(s.finish(), 0);
    const std::string out = after_start(s.output());
    EXPECT_TRUE(only_uci_lines(out));
    EXPECT_EQ(out.find(c.line_missing), std::string::npos) << out;
    // bestmove is the first move of the last line 1.
    const size_t last = out.rfind(" multipv 1 ");
    ASSERT_NE(last, std::string::npos);
    const size_t pv = out.find(" pv ", last);
    EXPECT_EQ(out.substr(pv + 4, 4), best_move(out)) << out;
    EXPECT_TRUE(legal_in(START, {best_move(out)}));
  }
}

// UCI_AnalyseMode: every position is searched, the book stays shut.
TEST(UciTranscript, AnalyseModeLeavesTheBookAlone) {
  const std::string out = after_start(run_engine(
      "uci\nsetoption name UCI_AnalyseMode value true\nposition startpos\n"
      "go wtime 10000 btime 10000\nsetoption name UCI_AnalyseMode value maybe\nquit\n",
      "e2e4e7e5g1f3\n"));
  EXPECT_EQ(out.find("book"), std::string::npos) << out;
  EXPECT_NE(out.find("info depth 2 "), std::string::npos) << out;
  EXPECT_NE(out.find("info string option UCI_AnalyseMode takes true or false\n"), std::string::npos)
      << out;
}

// Console mode and xboard mode do not know "uci" once in xboard mode; the
// console help lists it.
TEST(UciTranscript, OnlyTheConsoleEntersUciMode) {
  std::string out = run_engine("xboard\nuci\nquit\n");
  EXPECT_EQ(after_start(out), "\nError (unknown command): uci\nInput thread exited gracefully.\n");
  out = run_engine("help\nquit\n");
  EXPECT_NE(out.find("uci                       Enter UCI mode\n"), std::string::npos);
}

namespace {

struct search_end {
  int depth = 0;
  long long nodes = 0;
};

// The depth and nodes of the last "info depth" line before each bestmove.
std::vector<search_end> uci_search_ends(const std::string& text) {
  static const std::regex info("info depth (\\d+) .*nodes (\\d+) .*");
  std::vector<search_end> ends;
  search_end last;
  for (const std::string& l : text_lines(text)) {
    std::smatch m;
    if (std::regex_match(l, m, info)) {
      last.depth = std::stoi(m[1].str());
      last.nodes = std::stoll(m[2].str());
    } else if (l.rfind("bestmove ", 0) == 0) {
      ends.push_back(last);
      last = search_end{};
    }
  }
  return ends;
}

}  // namespace

// UCI_Elo holds only while UCI_LimitStrength is on; the top of its range is
// full strength. Every bad value is answered and changes nothing.
TEST(UciTranscript, StrengthOptions) {
  engine_session s;
  size_t at = 0;
  // Each search ends before the next line goes out: a line waiting would stop it.
  const auto then_search = [&](const std::vector<std::string>& lines) {
    for (const std::string& l : lines) s.send(l);
    s.send("position startpos");
    s.send("go depth 8");
    at = s.expect("bestmove ", at);
    ASSERT_NE(at, std::string::npos) << s.output();
  };
  then_search({"uci", "setoption name OwnBook value false", "setoption name UCI_Elo value 999",
               "setoption name UCI_Elo value 2001", "setoption name UCI_Elo value 14OO",
               "setoption name UCI_Elo", "setoption name UCI_LimitStrength value maybe",
               "setoption name UCI_LimitStrength",
               "setoption name UCI_Elo value 1000"});  // the limit is off: full strength
  then_search({"setoption name uci_limitstrength value true"});
  then_search({"setoption name UCI_Elo value 1000x",
               "setoption name UCI_LimitStrength value yes"});  // still 1000
  then_search({"setoption name Threads value 4"});  // a level searches on one thread
  then_search({"setoption name UCI_Elo value 2000"});
  then_search({"setoption name UCI_Elo value 1000", "setoption name UCI_LimitStrength value false"});
  // Skill Level 0 is the lowest level; the limit, when on, wins over it.
  then_search({"setoption name Skill Level value 21", "setoption name Skill Level value -1",
               "setoption name Skill Level", "setoption name skill level value 0"});
  then_search({"setoption name UCI_Elo value 2000", "setoption name UCI_LimitStrength value true"});
  then_search({"setoption name UCI_LimitStrength value false", "setoption name Skill Level value 20"});
  s.send("quit");
  EXPECT_EQ(s.finish(), 0);
  const std::string out = after_start(s.output());
  EXPECT_TRUE(only_uci_lines(out)) << out;
  EXPECT_EQ(count_of(out, "info string option UCI_Elo takes a number from 1000 to 2000"), 5) << out;
  EXPECT_EQ(count_of(out, "info string option UCI_LimitStrength takes true or false"), 3) << out;
  EXPECT_EQ(count_of(out, "info string option Skill Level takes a number from 0 to 20"), 3) << out;
  const std::vector<search_end> ends = uci_search_ends(out);
  ASSERT_EQ(ends.size(), 9u) << out;
  const long long limit = strength_profile_for(1000).nodes + 2000;
  for (int i : {0, 4, 5, 7, 8}) EXPECT_EQ(ends[i].depth, 8) << i << "\n" << out;
  for (int i : {1, 2, 3, 6}) {
    EXPECT_LT(ends[i].depth, 8) << i << "\n" << out;
    EXPECT_LE(ends[i].nodes, limit) << i << "\n" << out;
  }
  EXPECT_GT(ends[0].nodes, limit);
}

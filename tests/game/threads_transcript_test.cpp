// Threads and table sizes in the three interfaces, through the real program:
// the options, their bad values, and searches with several threads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "board/fen.h"
#include "game_fixture.h"
#include "support/game_driver.h"

namespace {

const char* const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

std::string after(const std::string& out, const std::string& mark) {
  const size_t at = out.find(mark);
  return at == std::string::npos ? out : out.substr(at + mark.size());
}

bool contains(const std::string& out, const std::string& text) {
  return out.find(text) != std::string::npos;
}

// The moves of every "bestmove" line, in order.
std::vector<std::string> best_moves(const std::string& out) {
  std::vector<std::string> moves;
  static const std::regex best("bestmove (\\S+)");
  for (std::sregex_iterator i(out.begin(), out.end(), best), end; i != end; ++i)
    moves.push_back((*i)[1].str());
  return moves;
}

}  // namespace

// Four threads on one-megabyte tables: the searches answer legal moves, the
// depth lines count the nodes of all threads and say how full the table is.
TEST(ThreadsTranscript, UciSearchesWithThreadsAndSmallTables) {
  engine_session s;
  s.send("uci");
  s.send("setoption name Threads value 4");
  s.send("setoption name Hash value 1");
  s.send("position startpos moves e2e4");
  s.send("go depth 7");
  const size_t first = s.expect("bestmove ");
  ASSERT_NE(first, std::string::npos) << s.output();
  s.send("setoption name Clear Hash");
  s.send("setoption name Threads value 2");
  s.send("position startpos moves e2e4 e7e5");
  s.send("go depth 6");
  ASSERT_NE(s.expect("bestmove ", first), std::string::npos) << s.output();
  s.send("quit");
  EXPECT_EQ(s.finish(), 0);
  const std::string got = after(s.output(), "uciok\n");
  EXPECT_FALSE(contains(after(got, "info string out of book\n"), "info string")) << got;
  const std::vector<std::string> moves = best_moves(got);
  ASSERT_EQ(moves.size(), 2u) << got;
  game_test_reset();
  EXPECT_TRUE(legal_moves_from(game_board(START), {"e2e4", moves[0]})) << got;
  EXPECT_TRUE(legal_moves_from(game_board(START), {"e2e4", "e7e5", moves[1]})) << got;
  EXPECT_TRUE(std::regex_search(got, std::regex("info depth 7 seldepth \\d+ score cp -?\\d+ nodes \\d+ nps \\d+ "
                                                "hashfull \\d+ time \\d+ pv ")))
      << got;
}

// Hash and Clear Hash during a four-thread search wait for its end: the
// tables stay under the running threads (the program would read freed
// memory otherwise), the search goes on to further depths, and the new size
// holds for the next search.
TEST(ThreadsTranscript, HashChangedDuringASearchWaitsForItsEnd) {
  engine_session s;
  for (const char* line : {"uci", "setoption name Threads value 4", "position startpos", "go infinite"})
    s.send(line);
  size_t at = s.expect("info depth ");
  ASSERT_NE(at, std::string::npos) << s.output();
  s.send("setoption name Hash value 3");
  s.send("setoption name Clear Hash");
  for (int i = 0; i < 2; i++) {
    at = s.expect("info depth ", at);
    ASSERT_NE(at, std::string::npos) << s.output();
  }
  s.send("stop");
  at = s.expect("bestmove ", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  for (const char* line : {"isready", "position startpos moves e2e4", "go depth 6"}) s.send(line);
  ASSERT_NE(s.expect("bestmove ", at), std::string::npos) << s.output();
  s.send("quit");
  EXPECT_EQ(s.finish(), 0);
  EXPECT_FALSE(contains(after(s.output(), "uciok\n"), "info string")) << s.output();
}

// "quit" during an infinite search with eight threads ends the run (a hang
// would fail on the driver's safety timeout, not on speed).
TEST(ThreadsTranscript, QuitEndsAnEightThreadSearch) {
  engine_session s;
  s.send("uci");
  s.send("setoption name Threads value 8");
  s.send("position startpos");
  s.send("go infinite");
  // Any depth from 5 on: the main thread may take a helper's deeper depth
  // and skip one.
  size_t at = 0;
  int depth = 0;
  while (depth < 5) {
    at = s.expect("info depth ", at);
    ASSERT_NE(at, std::string::npos) << s.output();
    ASSERT_NE(s.expect(" ", at), std::string::npos) << s.output();
    depth = std::atoi(s.output().c_str() + at);
  }
  s.send("quit");
  EXPECT_EQ(s.finish(), 0);
  EXPECT_EQ(best_moves(s.output()).size(), 1u) << s.output();
}

TEST(ThreadsTranscript, XboardCoresAndMemory) {
  engine_session s;
  for (const char* line : {"xboard", "protover 2", "cores 4", "memory 64", "cores 0", "cores 257",
                           "cores four", "cores", "memory 0", "memory -5", "memory 64 MB", "new",
                           "sd 5", "go"})
    s.send(line);
  const size_t at = s.expect("\nmove ");
  ASSERT_NE(at, std::string::npos) << s.output();
  s.expect("\n", at);
  s.send("quit");
  EXPECT_EQ(s.finish(), 0);
  const std::string got = after(s.output(), "done=1\n");
  std::string errors;
  for (const char* bad : {"cores 0", "cores 257", "cores four", "cores", "memory 0", "memory -5",
                          "memory 64 MB"})
    errors += std::string("Error (invalid argument): ") + bad + "\n";
  // The good values answer nothing.
  EXPECT_EQ(got.rfind(errors, 0), 0u) << got;
  const size_t move_at = got.find("\nmove ");
  ASSERT_NE(move_at, std::string::npos) << got;
  const std::string move = got.substr(move_at + 6, got.find('\n', move_at + 1) - move_at - 6);
  game_test_reset();
  EXPECT_TRUE(legal_moves_from(game_board(START), {move})) << got;
}

TEST(ThreadsTranscript, ConsoleThreadsAndHash) {
  const bool wide = sizeof(void*) == 8;
  const std::string out = run_engine("threads 4\nthreads 0\nthreads x\nhash 1\nhash 0\nhash\n"
                                     "hash 32\nthreads 1\nquit\n");
  const std::string usage_threads = "Command takes the form: threads N (1 to 256)\n";
  const std::string usage_hash = "Command takes the form: hash N (megabytes, 1 to " +
                                 std::string(wide ? "16384" : "1024") + ")\n";
  const std::string want =
      "Searching with 4 threads.\n" + usage_threads + usage_threads +
      "size of refutation table = " + (wide ? "192" : "160") + " kb\n"
      "size of transposition table = 1024 kb\n" + usage_hash + usage_hash +
      "size of refutation table = " + (wide ? "6144" : "5120") + " kb\n"
      "size of transposition table = 32768 kb\n"
      "Searching with 1 thread.\n";
  std::string got = after(out, "Search thread started\n");
  std::string plain;
  for (char c : got)
    if (c != '>') plain.push_back(c);
  EXPECT_EQ(plain.rfind(want, 0), 0u) << plain;
}

// Tables larger than the system will give: the allocation fails for real (the
// program may map only 256 MB more than it has), each interface says so, the
// old tables stay and the engine plays on with them. The sanitizers reserve
// their own address space and cannot run under such a limit.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
TEST(ThreadsTranscript, TablesThatCannotBeHadKeepTheOldOnes) {
  const std::string most = sizeof(void*) == 8 ? "16384" : "1024";
  const long long room = 256ll << 20;
  {
    engine_session s;
    s.send("uci");
    ASSERT_NE(s.expect("uciok\n"), std::string::npos) << s.output();
    ASSERT_TRUE(s.limit_memory(room));
    s.send("setoption name Hash value " + most);
    s.send("isready");
    s.send("position startpos moves e2e4");
    s.send("go depth 5");
    const size_t at = s.expect("bestmove ");
    ASSERT_NE(at, std::string::npos) << s.output();
    s.send("quit");
    EXPECT_EQ(s.finish(), 0);
    const std::string got = after(s.output(), "uciok\n");
    EXPECT_EQ(got.rfind("info string not enough memory for Hash " + most +
                            ", the hash tables stay at 32 MB\nreadyok\n",
                        0),
              0u)
        << got;
    const std::vector<std::string> moves = best_moves(got);
    ASSERT_EQ(moves.size(), 1u) << got;
    game_test_reset();
    EXPECT_TRUE(legal_moves_from(game_board(START), {"e2e4", moves[0]})) << got;
  }
  {
    engine_session s;
    s.send("xboard");
    s.send("protover 2");
    ASSERT_NE(s.expect("done=1\n"), std::string::npos) << s.output();
    ASSERT_TRUE(s.limit_memory(room));
    for (const char* line : {"memory 100000", "new", "sd 4", "go"}) s.send(line);
    const size_t at = s.expect("\nmove ");
    ASSERT_NE(at, std::string::npos) << s.output();
    s.expect("\n", at);
    s.send("quit");
    EXPECT_EQ(s.finish(), 0);
    const std::string got = after(s.output(), "done=1\n");
    EXPECT_EQ(got.rfind("Error (not enough memory): memory 100000\n", 0), 0u) << got;
  }
  {
    engine_session s;
    s.send("sd 3");
    ASSERT_NE(s.expect("Search thread started\n"), std::string::npos) << s.output();
    ASSERT_TRUE(s.limit_memory(room));
    s.send("hash " + most);
    s.send("play -d 3");
    ASSERT_NE(s.expect("engine's move: move "), std::string::npos) << s.output();
    s.send("quit");
    EXPECT_EQ(s.finish(), 0);
    EXPECT_TRUE(contains(s.output(), "Not enough memory for " + most + " MB.\n")) << s.output();
  }
}
#endif

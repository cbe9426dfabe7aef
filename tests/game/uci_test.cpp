// The UCI command table in-process: positions, the clocks a "go" sets, the
// info and bestmove lines, and what a running search does with each line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/input.h"
#include "base/settings.h"
#include "board/fen.h"
#include "board/legal.h"
#include "board/makemove.h"
#include "board/notation.h"
#include "game/result.h"
#include "game/uci.h"
#include "game_fixture.h"
#include "support/search_fixture.h"
#include "search/hash.h"
#include "search/picker.h"
#include "search/state.h"
#include "search/stats.h"
#include "search/threads.h"
#include "search/time.h"

namespace {

const char* const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

int64_t frozen_clock() { return 5000; }

// One engine in UCI mode with its protocol lines going to a file; the clock
// stands still, so every search here ends by its depth limit.
class Uci : public ::testing::Test {
 protected:
  void SetUp() override {
    game_test_reset();
    xboard_mode = 0;
    captured([] {
      if (!transposition_table) alloc_hash_tables();
    });
    if (!thread_state.killer_table) alloc_killer_table(40);
    set_clock_source(frozen_clock);
    out_ = tmpfile();
    ASSERT_NE(out_, nullptr);
    saved_fd_ = uci_output_fd;
    uci_output_fd = fileno(out_);
    uci_mode = 1;
    ponder_enabled = 1;  // the search polls input (and counts nodes for "go nodes") only then
    input_reset();
    b_ = game_board(START);
    run("setoption name OwnBook value false");
    run("setoption name MultiPV value 1");
    run("setoption name Move Overhead value 0");
    run("ucinewgame");
  }
  void TearDown() override {
    run("setoption name OwnBook value true");
    run("setoption name UCI_Chess960 value false");
    uci_mode = 0;
    uci_output_fd = saved_fd_;
    fclose(out_);
    set_clock_source(nullptr);
    search_state = 0;
    search_aborted = 0;
  }
  // The protocol lines sent since the last call.
  std::string take() {
    std::string text;
    char chunk[4096];
    ssize_t n;
    while ((n = pread(fileno(out_), chunk, sizeof chunk, read_at_)) > 0) {
      text.append(chunk, static_cast<size_t>(n));
      read_at_ += n;
    }
    return text;
  }
  std::string run(const std::string& line) {
    int running = 1;
    captured([&] { uci_command(line.c_str(), &b_, running); });
    running_ = running;
    return take();
  }
  board b_{};
  int running_ = 1;

 private:
  FILE* out_ = nullptr;
  int saved_fd_ = 1;
  off_t read_at_ = 0;
};

// The same position and counters (keys and the castled marks aside, which a
// set-up cannot know).
bool same_position(const board& a, const board& b) {
  for (int c = WHITE; c <= BLACK; c++)
    for (int t = PAWN; t <= KING; t++)
      if (a.piece[c][t] != b.piece[c][t]) return false;
  return a.side_to_move == b.side_to_move && (a.castling[WHITE] & 3) == (b.castling[WHITE] & 3) &&
         (a.castling[BLACK] & 3) == (b.castling[BLACK] & 3) && a.passant == b.passant &&
         a.fifty_move_countdown == b.fifty_move_countdown &&
         a.half_move_number == b.half_move_number;
}

std::vector<std::string> words_after(const std::string& line, const std::string& key) {
  std::vector<std::string> words;
  const size_t at = line.find(" " + key + " ");
  if (at == std::string::npos) return words;
  std::istringstream in(line.substr(at + key.size() + 2));
  std::string w;
  while (in >> w) words.push_back(w);
  return words;
}

// The move of a "bestmove MOVE [ponder MOVE]" line.
std::string bestmove_of(const std::string& line) {
  std::istringstream in(line);
  std::string word, m;
  in >> word >> m;
  return m;
}

}  // namespace

TEST_F(Uci, UciAnswersIdOptionsAndUciok) {
  EXPECT_EQ(run("uci"),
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
            "option name Threads type spin default 1 min 1 max 256\n"
            "option name Hash type spin default 32 min 1 max " +
                std::to_string(MAX_HASH_MB) +
                "\n"
                "option name Clear Hash type button\n"
                "uciok\n");
  EXPECT_EQ(run("  isready \t"), "readyok\n");
  EXPECT_EQ(run("register later"), "");
  EXPECT_EQ(run(""), "");
  EXPECT_EQ(run("quit"), "");
  EXPECT_EQ(running_, 0);
}

TEST_F(Uci, PositionRebuildsTheGameOrKeepsWhatWasValid) {
  struct Case {
    std::vector<const char*> lines;
    const char* fen;      // the position afterwards
    const char* message;  // the info string expected, "" for none
  };
  const Case cases[] = {
      {{"position startpos"}, START, ""},
      {{"position startpos moves e2e4 e7e5 g1f3"},
       "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2", ""},
      {{"  position \t startpos   moves  e2e4  "},
       "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", ""},
      {{"position fen 8/4P1k1/8/8/8/8/8/4K3 w - - 0 60 moves e7e8N"},
       "4N3/6k1/8/8/8/8/8/4K3 b - - 0 60", ""},
      {{"position fen 4k3/8/8/8/8/8/8/4K2R w K - moves e1g1"}, "4k3/8/8/8/8/8/8/5RK1 b - - 1 1", ""},
      {{"position startpos moves e2e4", "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1"},
       "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", "info string illegal FEN"},
      {{"position startpos moves e2e4 e7e5 e1e3 g1f3"},
       "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2",
       "info string illegal move e1e3, the position is the one before it"},
      {{"position startpos moves e2e4 0000"},
       "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", "info string illegal move 0000"},
      {{"position startpos moves e2e4", "position"},
       "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
       "info string position takes startpos or fen"},
      {{"position startpos junk moves d2d4"},
       "rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq d3 0 1",
       "info string position: ignored junk"},
      {{"ucinewgame"}, START, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines.back());
    run("position startpos");
    std::string out;
    for (const char* line : c.lines) out += run(line);
    const board want = game_board(c.fen);
    EXPECT_TRUE(same_position(b_, want)) << out;
    if (c.message[0])
      EXPECT_EQ(out.rfind(c.message, 0), 0u) << out;
    else
      EXPECT_EQ(out, "");
  }
}

// Each go line sets the time-control settings for its search (white to move
// unless the case says black) and the budget follows from them.
TEST_F(Uci, GoMapsOntoTheTimeControlSettings) {
  struct Case {
    const char* go;
    bool black;
    int overhead;
    int engine, opponent, ctrl, moves, base, inc, fixed, fixed_ms, budget;
  };
  const int F = 1 << 30;  // no limit
  const Case cases[] = {
      // 60 s for 20 moves: 3000 each, +500 for the better clock.
      {"go wtime 60000 btime 30000 movestogo 20", false, 0, 60000, 30000, 1, 20, 60000, 0, 0, -1, 3500},
      // Incremental: 60000/40 + 2000, clocks equal.
      {"go wtime 60000 btime 60000 winc 2000 binc 1000", false, 0, 60000, 60000, 2, -1, -1, 2000, 0, -1, 3500},
      {"go wtime 1000 btime 60000 winc 100 binc 500", true, 0, 60000, 1000, 2, -1, -1, 500, 0, -1, -1},
      // Whole game: 300000/40.
      {"go wtime 300000 btime 300000", false, 0, 300000, 300000, 3, -1, -1, 0, 0, -1, 7500},
      {"go btime 300000", true, 0, 300000, 300000, 3, -1, -1, 0, 0, -1, 7500},
      {"go wtime 300000 btime 300000 movestogo 0", false, 0, 300000, 300000, 3, -1, -1, 0, 0, -1, 7500},
      {"go movetime 2500", false, 0, F, F, -1, -1, -1, -1, 1, 2500, 2500},
      {"go movetime 2500", false, 100, F, F, -1, -1, -1, -1, 1, 2400, 2400},
      {"go wtime 300000 btime 300000", false, 100, 299900, 300000, 3, -1, -1, 0, 0, -1, -1},
      {"go wtime -500 btime 1000", false, 0, 0, 1000, 3, -1, -1, 0, 0, -1, -1},
      {"go", false, 0, F, F, -1, -1, -1, -1, 1, F, F},
      {"go nodes 5000000", false, 0, F, F, -1, -1, -1, -1, 1, F, F},
      // Infinite: no clock may end it.
      {"go wtime 300000 btime 300000 infinite", false, 0, F, F, -1, -1, -1, -1, 1, F, F},
      // Only the other side's clock: it stands for ours.
      {"go btime 1000", false, 0, 1000, 1000, 3, -1, -1, 0, 0, -1, 25},
      {"go wtime 8000 winc 400", true, 0, 8000, 8000, 2, -1, -1, 400, 0, -1, 600},
      // 200 moves to go, half the opponent's clock: 100000 / 200 = 500 less
      // 100000 / 120 would be below zero; a quarter of the share stays.
      {"go wtime 100000 btime 200000 movestogo 200", false, 0, 100000, 200000, 1, 200, 100000, 0, 0, -1, 125},
      // Under 8 s the three moves to go share the clock less its reserve over
      // 3 + 2: (5000 - 50) / 5 (at move 2, counting from the period would say 2 left).
      {"go wtime 5000 btime 5000 movestogo 3", false, 0, 5000, 5000, 1, 3, 5000, 0, 0, -1, 990},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.go);
    run("setoption name Move Overhead value " + std::to_string(c.overhead));
    run("ucinewgame");  // nothing saved on earlier moves is carried forward
    run(c.black ? "position startpos moves e2e4" : "position startpos moves e2e4 e7e5");
    const std::string out = run(std::string(c.go) + " depth 2");
    run("stop");  // releases the answer of the infinite case
    EXPECT_EQ(engine_time, c.engine);
    EXPECT_EQ(opponent_time, c.opponent);
    if (c.ctrl >= 0) {
      EXPECT_EQ(timectrl, c.ctrl);
    }
    if (c.moves >= 0) {
      EXPECT_EQ(moves_per_session, c.moves);
    }
    if (c.base >= 0) {
      EXPECT_EQ(base_time, c.base);
    }
    if (c.inc >= 0) {
      EXPECT_EQ(increment, c.inc);
    }
    EXPECT_EQ(fixed_time, c.fixed);
    if (c.fixed_ms >= 0) {
      EXPECT_EQ(fixed_move_time, c.fixed_ms);
    }
    if (c.budget >= 0) {
      EXPECT_EQ(time_per_move, c.budget);
    }
  }
}

// A fixed time per move never outlasts the clock's hard limit.
TEST_F(Uci, MovetimeKeepsTheClocksHardLimit) {
  run("position startpos moves e2e4 e7e5");
  run("go wtime 1000 btime 1000 movetime 5000 depth 2");
  EXPECT_EQ(fixed_time, 1);
  EXPECT_EQ(time_per_move, 5000);
  EXPECT_EQ(max_time, 500);
}

// Every info line carries its depth's seldepth (never below the depth) and a
// legal principal variation; exactly one bestmove ends the search, with a
// legal move to predict after it.
TEST_F(Uci, InfoLinesAndOneBestmove) {
  run("position startpos moves e2e4 c7c5 g1f3");
  const std::vector<std::string> lines = text_lines(run("go depth 5"));
  ASSERT_GE(lines.size(), 2u);
  const std::regex info("info depth (\\d+) seldepth (\\d+) score cp -?\\d+ nodes \\d+ nps \\d+ hashfull \\d+ time \\d+ pv( [a-h][1-8][a-h][1-8][qrbn]?)+");
  // One line per completed depth, 2 to 5, none twice: the search ended with
  // its last depth, whose line says it all.
  ASSERT_EQ(lines.size(), 5u);
  for (size_t i = 0; i + 1 < lines.size(); i++) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[i], m, info)) << lines[i];
    EXPECT_EQ(std::stoi(m[1]), static_cast<int>(i) + 2) << lines[i];
    EXPECT_GE(std::stoi(m[2]), std::stoi(m[1])) << lines[i];
    EXPECT_TRUE(legal_moves_from(b_, words_after(lines[i], "pv"))) << lines[i];
  }
  const std::regex best("bestmove ([a-h][1-8][a-h][1-8]) ponder ([a-h][1-8][a-h][1-8])");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(lines.back(), m, best)) << lines.back();
  EXPECT_TRUE(legal_moves_from(b_, {m[1], m[2]}));
  EXPECT_EQ(words_after(lines[lines.size() - 2], "pv")[0], m[1]);
}

// Past the first second of a search each root move is announced as it
// starts, numbered in its pass; each pass numbers from 1 and names each move
// once. (With the clock standing still, as above, none is.)
int64_t ticking_clock() {
  static int64_t now = 0;
  return now += 40;
}

TEST_F(Uci, CurrentMoveAfterTheFirstSecond) {
  set_clock_source(ticking_clock);
  run("position startpos moves e2e4");
  const std::regex current("info depth (\\d+) currmove ([a-h][1-8][a-h][1-8]) currmovenumber (\\d+)");
  int shown = 0, depth = 0, number = 0;
  std::set<std::string> in_pass;
  for (const std::string& line : text_lines(run("go depth 6"))) {
    std::smatch m;
    if (line.rfind("info depth ", 0) == 0 && line.find(" currmove ") == std::string::npos) continue;
    if (!std::regex_match(line, m, current)) continue;
    shown++;
    EXPECT_TRUE(legal_moves_from(b_, {m[2]})) << line;
    const int d = std::stoi(m[1]), n = std::stoi(m[3]);
    if (d != depth || n == 1) {
      in_pass.clear();
    } else {
      EXPECT_EQ(n, number + 1) << line;
    }
    EXPECT_TRUE(in_pass.insert(m[2]).second) << line;
    depth = d;
    number = n;
  }
  EXPECT_GT(shown, 20);
  set_clock_source(frozen_clock);
}

// A new game starts from empty tables.
TEST_F(Uci, NewGameEmptiesTheTables) {
  run("position startpos");
  const std::regex hashfull("hashfull (\\d+)");
  std::smatch m;
  std::string out = run("go depth 7");
  ASSERT_TRUE(std::regex_search(out, m, hashfull)) << out;
  out = out.substr(out.rfind("info depth"));
  ASSERT_TRUE(std::regex_search(out, m, hashfull)) << out;
  EXPECT_GT(std::stoi(m[1]), 0) << out;
  run("ucinewgame");
  out = run("go depth 2");
  ASSERT_TRUE(std::regex_search(out, m, hashfull)) << out;
  EXPECT_EQ(std::stoi(m[1]), 0) << out;
}

// MultiPV: per completed depth the best N root moves, best first, each with
// its own line; bestmove is line 1's. More lines than moves: every legal move.
TEST_F(Uci, MultiPvLines) {
  struct Case {
    const char* fen;
    const char* lines;
    size_t expected;  // lines per depth
  };
  const Case cases[] = {
      {"r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", "3", 3},
      {"k7/8/8/8/8/8/8/K6R b - - 0 1", "256", 3},  // Ka7, Kb7, Kb8
      {"k7/8/8/8/8/8/8/KR6 b - - 0 1", "5", 1},    // Ka7 only: no illegal move shows
  };
  const std::regex info(
      "info depth (\\d+) seldepth \\d+ multipv (\\d+) score (cp|mate) (-?\\d+) nodes \\d+ nps \\d+ hashfull \\d+ time \\d+ pv( "
      "[a-h][1-8][a-h][1-8][qrbn]?)+");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    EXPECT_EQ(run(std::string("setoption name MultiPV value ") + c.lines), "");
    run(std::string("position fen ") + c.fen);
    const std::vector<std::string> lines = text_lines(run("go depth 4"));
    ASSERT_GE(lines.size(), c.expected + 1);
    // The depths' lines, then bestmove.
    std::vector<std::string> first_moves;
    int depth = 0;
    int last_score = 0;
    for (size_t i = 0; i + 1 < lines.size(); i++) {
      std::smatch m;
      ASSERT_TRUE(std::regex_match(lines[i], m, info)) << lines[i];
      const size_t k = std::stoul(m[2]);
      const int n = std::stoi(m[4]);
      const int score = m[3] == "cp" ? n : n > 0 ? 100000 - n : -100000 - n;
      if (k == 1) {
        if (depth > 0) {
          EXPECT_EQ(first_moves.size(), c.expected) << "lines of depth " << depth;
        }
        EXPECT_EQ(std::stoi(m[1]), depth + (depth == 0 ? 2 : 1)) << lines[i];
        depth = std::stoi(m[1]);
        first_moves.clear();
      } else {
        EXPECT_EQ(std::stoi(m[1]), depth) << lines[i];
        EXPECT_LE(score, last_score) << lines[i];
      }
      EXPECT_EQ(k, first_moves.size() + 1) << lines[i];
      last_score = score;
      const std::vector<std::string> pv = words_after(lines[i], "pv");
      EXPECT_TRUE(legal_moves_from(b_, pv)) << lines[i];
      for (const std::string& f : first_moves) EXPECT_NE(f, pv[0]) << lines[i];
      first_moves.push_back(pv[0]);
      if (i + 2 < lines.size()) continue;
      EXPECT_EQ(first_moves.size(), c.expected) << "lines of depth " << depth;
    }
    EXPECT_EQ(lines.back().substr(0, 13), "bestmove " + first_moves[0]) << lines.back();
  }
  // Refused values keep the last one; 1 is the search of one line again.
  for (const char* bad : {"0", "257", "two", ""})
    EXPECT_EQ(run(std::string("setoption name MultiPV value ") + bad),
              "info string option MultiPV takes a number from 1 to 256\n");
  run("setoption name MultiPV value 1");
  run("position startpos moves e2e4");
  const std::string one = run("go depth 3");
  EXPECT_EQ(one.find("multipv"), std::string::npos) << one;
}

// Every line of several carries the exact score of its move: in this king
// and queen ending each of the three lines says "mate N", and plain minimax
// over the legal moves agrees that its move mates in N and not sooner.
TEST_F(Uci, MultiPvMatesAreExactOnEveryLine) {
  const char* const fen = "7k/8/6K1/8/8/8/Q7/8 w - - 0 1";
  run(std::string("position fen ") + fen);
  run("setoption name MultiPV value 3");
  const std::regex mate_line("info depth \\d+ .*multipv (\\d) score mate (\\d+) .* pv ([a-h1-8]{4}).*");
  std::map<int, std::pair<int, std::string>> last;  // line: mate in n, move (of the last depth)
  for (const std::string& line : text_lines(run("go depth 7"))) {
    std::smatch m;
    if (std::regex_match(line, m, mate_line)) last[std::stoi(m[1])] = {std::stoi(m[2]), m[3]};
  }
  run("setoption name MultiPV value 1");
  ASSERT_EQ(last.size(), 3u);
  for (const auto& [k, shown] : last) {
    SCOPED_TRACE(shown.second);
    board at = game_board(fen);
    char text[16];
    snprintf(text, sizeof text, "%s", shown.second.c_str());
    move m{};
    ASSERT_TRUE(parse_coordinate_move(text, &at, &m));
    EXPECT_TRUE(move_forces_mate(&at, m, shown.first));
    if (shown.first > 1) {
      EXPECT_FALSE(move_forces_mate(&at, m, shown.first - 1));
    }
  }
}

// A weakened level keeps the move its draw chose, also with several lines:
// over ten searches it plays something else than line 1 at least once.
TEST_F(Uci, MultiPvAtAWeakenedLevelPlaysTheLevelsMove) {
  run("setoption name UCI_LimitStrength value true");
  run("setoption name UCI_Elo value 1000");
  run("setoption name MultiPV value 3");
  int other = 0;
  for (int i = 0; i < 10; i++) {
    run("position startpos moves e2e4");
    // Line 1 of the last depth (the one a line 2 follows: the last word on
    // the search repeats the move played as line 1).
    std::string first, line_1;
    std::string best;
    for (const std::string& line : text_lines(run("go depth 3"))) {
      if (line.find(" multipv 1 ") != std::string::npos) line_1 = words_after(line, "pv")[0];
      if (line.find(" multipv 2 ") != std::string::npos) first = line_1;
      if (line.rfind("bestmove ", 0) == 0) best = line.substr(9, 4);
    }
    ASSERT_FALSE(first.empty());
    if (best != first) other++;
  }
  run("setoption name MultiPV value 1");
  run("setoption name UCI_LimitStrength value false");
  EXPECT_GT(other, 0);
}

// The lines after the first carry exact scores, not the bounds a search for
// one line leaves behind: a piece thrown away is no top line, and scores as
// lost. Five lines first, on tables that know nothing of this position yet.
TEST_F(Uci, MultiPvScoresAreExact) {
  const char* const blunders[] = {"f1a6", "f3h4", "f3g5"};  // a piece for a pawn at most
  run("position fen r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
  run("setoption name MultiPV value 5");
  for (const std::string& line : text_lines(run("go depth 4")))
    for (const char* blunder : blunders)
      EXPECT_EQ(line.find(std::string(" pv ") + blunder), std::string::npos) << line;
  run("setoption name MultiPV value 256");
  const std::regex line4("info depth 4 seldepth \\d+ multipv \\d+ score cp (-?\\d+) .* pv ([a-h1-8]{4}).*");
  int shown = 0;
  for (const std::string& line : text_lines(run("go depth 4"))) {
    std::smatch m;
    if (!std::regex_match(line, m, line4)) continue;
    shown++;
    for (const char* blunder : blunders)
      if (m[2] == blunder) {
        EXPECT_LE(std::stoi(m[1]), -200) << line;
      }
  }
  EXPECT_EQ(shown, 27);  // every legal move
}

TEST_F(Uci, MateScoresInMoves) {
  struct Case {
    const char* fen;
    const char* score;
    const char* best;
  };
  const Case cases[] = {
      {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "score mate 1", "bestmove a1a8"},
      {"k7/8/1K6/8/8/8/8/7R b - - 0 1", "score mate -1", "bestmove a8b8"},
      {"7k/8/8/8/8/8/8/K7 w - - 0 1", "score cp", "bestmove"},  // no mate in a dead draw
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    run(std::string("position fen ") + c.fen);
    const std::string out = run("go depth 4");
    EXPECT_NE(out.find(c.score), std::string::npos) << out;
    EXPECT_NE(out.find(c.best), std::string::npos) << out;
  }
}

// The game record replayed by "position ... moves" lets the search see that
// a move brings the same position a third time: a lost position is held.
TEST_F(Uci, RepetitionFromTheMoveListCountsInTheSearch) {
  const std::string fen = "position fen 1q5k/8/8/8/8/8/8/6NK w - - 0 1";
  run(fen);
  std::string alone = run("go depth 5");
  EXPECT_EQ(alone.find("score cp 0 "), std::string::npos) << alone;
  run(fen + " moves g1f3 h8g8 f3g1 g8h8 g1f3 h8g8 f3g1 g8h8");
  const std::string repeated = run("go depth 5");
  EXPECT_TRUE(std::regex_search(repeated, std::regex("info depth 5 seldepth \\d+ score cp 0 ")))
      << repeated;
  EXPECT_NE(repeated.find("bestmove g1f3"), std::string::npos) << repeated;
}

// With the clock standing still only the node limit can end this search.
TEST_F(Uci, NodeLimitEndsTheSearch) {
  run("position startpos moves d2d4 d7d5 c2c4");
  const std::string out = run("go nodes 30000");
  const std::vector<std::string> lines = text_lines(out);
  ASSERT_GE(lines.size(), 2u);
  const long nodes = std::stol(words_after(lines[lines.size() - 2], "nodes")[0]);
  // Polled every 1000 nodes; the re-scoring of tied moves adds a few.
  EXPECT_GE(nodes, 30000);
  EXPECT_LT(nodes, 36000) << out;
  EXPECT_EQ(lines.back().rfind("bestmove ", 0), 0u) << out;
}

TEST_F(Uci, SearchmovesRestrictsTheRoot) {
  run("position startpos");
  const std::string out = run("go depth 3 searchmoves a2a3 h2h4 e2e5");
  EXPECT_NE(out.find("info string go: searchmoves e2e5 is no legal move, ignored\n"),
            std::string::npos);
  EXPECT_TRUE(out.find("bestmove a2a3") != std::string::npos ||
              out.find("bestmove h2h4") != std::string::npos)
      << out;
}

// Limits and root lists kept as given: a single move named by searchmoves is
// no forced move (analysis of one move goes on), depth 1 is one ply, and an
// under-promotion named is the one searched.
TEST_F(Uci, GoLimitsAndSearchmovesAsGiven) {
  struct Case {
    const char* position;
    const char* go;
    const char* deepest;  // the last info depth line's start
    const char* best;
  };
  const Case cases[] = {
      {"position startpos", "go depth 5 searchmoves e2e4", "info depth 5 ", "bestmove e2e4"},
      {"position startpos", "go depth 1", "info depth 1 ", "bestmove "},
      {"position fen 8/P6k/8/8/8/8/8/K7 w - - 0 1", "go depth 3 searchmoves a7a8n", "info depth 3 ",
       "bestmove a7a8n"},
      {"position fen 8/P6k/8/8/8/8/8/K7 w - - 0 1", "go depth 3 searchmoves a7a8r a7a8b",
       "info depth 3 ", "bestmove a7a8r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.go);
    run(c.position);
    const std::vector<std::string> lines = text_lines(run(c.go));
    ASSERT_GE(lines.size(), 2u);
    std::string deepest;
    for (const std::string& l : lines)
      if (l.rfind("info depth ", 0) == 0) deepest = l;
    EXPECT_EQ(deepest.rfind(c.deepest, 0), 0u) << deepest;
    EXPECT_EQ(lines.back().rfind(c.best, 0), 0u) << lines.back();
    EXPECT_TRUE(legal_moves_from(b_, {bestmove_of(lines.back())}));
  }
}

// What the board's set-up refuses but chess allows is taken (impossible
// castling rights dropped with a word, any clocks); a FEN still refused keeps
// the position before it, an illegal move the position before the move, and
// go searches that. Only a line too long to read leaves no position: go
// answers 0000 until the next position.
TEST_F(Uci, RefusedPositionsKeepAPositionToSearch) {
  const char* const before = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";
  struct Case {
    const char* line;
    const char* info;      // expected info string, "" for none
    const char* fen;       // the position taken, nullptr: the one before the line
    int countdown;         // fifty_move_countdown taken
  };
  const Case cases[] = {
      {"position fen 4k3/8/8/8/8/8/8/4K2R w KQ - 0 1",
       "info string castling rights dropped (king or rook not at home): Q\n",
       "4k3/8/8/8/8/8/8/4K2R w K - 0 1", 100},
      {"position fen r3k2r/8/8/8/8/8/8/R4K1R w KQkq - 3 20",
       "info string castling rights dropped (king or rook not at home): KQ\n",
       "r3k2r/8/8/8/8/8/8/R4K1R w kq - 3 20", 97},
      {"position fen 7k/8/8/8/8/8/8/KQ6 w - - 150 80", "", "7k/8/8/8/8/8/8/KQ6 w - - 99 80", -50},
      {"position fen 7k/8/8/8/8/8/8/KQ6 w - - 300 200", "", "7k/8/8/8/8/8/8/KQ6 w - - 99 200", -60},
      {"position fen 7k/8/8/8/8/8/8/KQ6 b - - 0 0", "", "7k/8/8/8/8/8/8/KQ6 b - - 0 1", 100},
      {"position fen 7k/8/8/8/8/8/8/KQ6 w - - 0", "", "7k/8/8/8/8/8/8/KQ6 w - - 0 1", 100},
      {"position fen 8/8/8/8/8/8/8/KQ6 w - - 0 1", "info string illegal FEN", nullptr, 100},
      {"position fen 7k/8/8/8/8/8/8/KQ6 w - - x 1", "info string illegal FEN", nullptr, 100},
      {"position startpos moves e2e4 e2e4",
       "info string illegal move e2e4, the position is the one before it\n", nullptr, 100},
      {"position startpos moves e2e4 d7d5 e1e5 d2d4",
       "info string illegal move e1e5, the position is the one before it\n",
       "rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2", 100},
      {"position fen", "info string illegal FEN", nullptr, 100},
      {"position", "info string position takes startpos or fen", nullptr, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    run("position startpos moves e2e4");
    const std::string out = run(c.line);
    if (c.info[0])
      EXPECT_EQ(out.rfind(c.info, 0), 0u) << out;
    else
      EXPECT_EQ(out, "");
    const std::string answer = run("go depth 2");
    const std::vector<std::string> lines = text_lines(answer);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(legal_moves_from(b_, {bestmove_of(lines.back())})) << answer;
    board want = game_board(c.fen ? c.fen : before);
    want.fifty_move_countdown = static_cast<int8_t>(c.countdown);
    EXPECT_TRUE(same_position(b_, want)) << out;
  }
  // A line too long for the queue was a position line the engine could not read.
  run("position startpos moves e2e4");
  captured([] { uci_line_too_long(); });
  take();
  EXPECT_EQ(run("go depth 2"),
            "info string no position: the last position line was refused\nbestmove 0000\n");
  // With the clock at 100 or more every quiet move draws: queen and king score 0.
  run("position fen 7k/8/8/8/8/8/8/KQ6 w - - 150 80");
  EXPECT_TRUE(std::regex_search(run("go depth 3"), std::regex("info depth 2 seldepth \\d+ score cp 0 ")));
  run("position startpos");
  EXPECT_NE(run("go depth 2").find("bestmove "), std::string::npos);
}

// The countdown of the fifty-move rule is 8 bits: 300 reversible plies of a
// position line must leave it at or below zero, not wrapped to a fresh count.
TEST_F(Uci, FiftyMoveCountNeverWraps) {
  std::string line = "position startpos moves";
  for (int i = 0; i < 75; i++) line += " g1f3 g8f6 f3g1 f6g8";
  EXPECT_EQ(run(line), "");
  EXPECT_EQ(b_.half_move_number, 300);
  EXPECT_LE(b_.fifty_move_countdown, 0);
  EXPECT_GE(b_.fifty_move_countdown, FIFTY_COUNTDOWN_FLOOR);
}

// A stop that waits when the search starts ends it at the first poll, wherever
// the search is: quiescence polls, and the re-scoring of tied moves (all the
// root moves are tied before the first depth) sees the stop.
TEST_F(Uci, StopIsSeenAtOnceInAnyPosition) {
  const char* const fens[] = {
      "qqqqkqqq/8/8/8/8/8/8/QQQQKQQQ w - - 0 1",
      "k7/8/1q1q1q1q/q1q1q1q1/1Q1Q1Q1Q/Q1Q1Q1Q1/8/7K w - - 0 1",
      "7k/8/qqqqqqqq/8/8/QQQQQQQQ/8/K7 w - - 0 1",
  };
  for (const char* fen : fens) {
    SCOPED_TRACE(fen);
    run(std::string("position fen ") + fen);
    input_reset();
    ASSERT_TRUE(input_push("stop", 0));
    const std::string out = run("go infinite");
    input_reset();
    const std::vector<std::string> lines = text_lines(out);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.back().rfind("bestmove ", 0), 0u) << out;
    // Polled every 1000 nodes; the search unwinds with a few more.
    EXPECT_LT(std::stol(words_after(lines[lines.size() - 2], "nodes")[0]), 1300) << out;
  }
}

// go depth 2 predicts a reply: its principal variation has two moves.
TEST_F(Uci, DepthTwoGivesAMoveToPredict) {
  run("position startpos moves e2e4 e7e5 g1f3");
  const std::vector<std::string> lines = text_lines(run("go depth 2"));
  ASSERT_FALSE(lines.empty());
  const std::regex best("bestmove ([a-h][1-8][a-h][1-8]) ponder ([a-h][1-8][a-h][1-8])");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(lines.back(), m, best)) << lines.back();
  EXPECT_TRUE(legal_moves_from(b_, {m[1], m[2]}));
}

// "go ponder nodes": the node limit waits for ponderhit. Ten isready lines
// before the ponderhit keep the search pondering for about ten polls, well past
// the limit; only after the hit does the limit end the search.
TEST_F(Uci, NodeLimitWaitsForPonderhit) {
  run("position startpos moves d2d4 d7d5 c2c4");
  input_reset();
  for (int i = 0; i < 10; i++) ASSERT_TRUE(input_push("isready", 0));
  ASSERT_TRUE(input_push("ponderhit", 0));
  const std::string out = run("go ponder nodes 3000");
  input_reset();
  size_t ready = 0;
  for (const std::string& l : text_lines(out)) ready += l == "readyok";
  EXPECT_EQ(ready, 10u) << out;
  EXPECT_NE(out.find("\nbestmove "), std::string::npos) << out;
}

// On ponderhit the time pondered counts toward the move: the budget stays as
// allocated and the hard limit is measured from the hit.
int64_t moving_now = 0;
int64_t moving_clock() { return moving_now; }

TEST_F(Uci, PonderhitCountsThePonderedTime) {
  set_clock_source(moving_clock);
  moving_now = 5000;
  run("position startpos moves e2e4 e7e5");
  // 60 s each: 1500 per move, the hard limit 9000; the answer waits for ponderhit.
  EXPECT_EQ(run("go ponder wtime 60000 btime 60000 depth 2").find("bestmove"), std::string::npos);
  ASSERT_EQ(time_per_move, 1500);
  ASSERT_EQ(max_time, 9000);
  const int64_t budget = game_time_budget;
  // Still pondering, two seconds after the search began.
  search_state = SEARCH_PONDERING;
  engine_clock_start = 5000;
  moving_now = 7000;
  captured([] { EXPECT_EQ(uci_search_line("ponderhit"), UCI_LINE_TAKEN); });
  EXPECT_EQ(search_state & (SEARCH_PONDERING | SEARCH_THINKING), SEARCH_THINKING);
  EXPECT_EQ(time_per_move, 1500);
  EXPECT_EQ(max_time, 2000 + 9000);
  EXPECT_EQ(game_time_budget, budget + 2000);
  engine_clock_start = -1;
  EXPECT_EQ(run("ponderhit").rfind("bestmove ", 0), 0u);
}

// UCI_Chess960: rights in X-FEN and Shredder-FEN as the set-up reads them,
// castling in and out as the king taking its own rook, on a standard-shaped
// board too; without it only the corner rooks' rights are taken.
TEST_F(Uci, Chess960PositionsAndCastling) {
  EXPECT_EQ(run("position fen 1r2k1r1/8/8/8/8/8/8/1R2K1R1 w GBgb - 0 1"),
            "info string castling rights dropped (king or rook not at home): GBgb\n");
  EXPECT_EQ(b_.castling[WHITE], 0);
  // e1h1 is castling in standard chess too; it goes out as e1g1 there.
  run("position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1h1");
  EXPECT_TRUE(same_position(b_, game_board("r3k2r/8/8/8/8/8/8/R4RK1 b kq - 1 1")));
  run("position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
  EXPECT_NE(run("go depth 1 searchmoves e1h1").find("bestmove e1g1"), std::string::npos);

  run("setoption name UCI_Chess960 value true");
  // King and rook change places; the king goes to c8 past the b8 rook's target.
  EXPECT_EQ(run("position fen 1r3kr1/pppppppp/8/8/8/8/PPPPPPPP/1R3KR1 w GBgb - 0 1 moves f1g1 f8b8"),
            "");
  EXPECT_TRUE(same_position(b_, game_board("2kr2r1/pppppppp/8/8/8/8/PPPPPPPP/1R3RK1 w - - 2 2")));
  EXPECT_EQ(run("position fen 1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 w KQkq - 0 1 moves e1g1"), "");
  EXPECT_TRUE(same_position(b_, game_board("1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R3RK1 b kq - 1 1")));
  run("position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
  std::string out = run("go depth 1 searchmoves e1a1");
  EXPECT_NE(out.find("bestmove e1a1"), std::string::npos) << out;
  out = run("go perft 1");
  EXPECT_NE(out.find("\ne1a1: 1\ne1h1: 1\n\nNodes searched: 26\n"), std::string::npos) << out;
  // The only mate: the king stays on g1, the rook goes to f1.
  run("position fen 4rkr1/4p1p1/8/8/8/8/8/6KR w H - 0 1");
  out = run("go depth 3");
  EXPECT_NE(out.find("bestmove g1h1"), std::string::npos) << out;
  run("setoption name UCI_Chess960 value false");
}

// go perft: each legal move with its count, a blank line, the sum.
TEST_F(Uci, GoPerftListsTheMovesAndTheSum) {
  run("setoption name UCI_Chess960 value true");
  run("position fen 4k3/8/8/8/8/8/8/RK6 w A - 0 1");
  EXPECT_EQ(run("go perft 1"),
            "b1a2: 1\nb1b2: 1\nb1c2: 1\nb1c1: 1\na1a8: 1\na1a7: 1\na1a6: 1\na1a5: 1\n"
            "a1a4: 1\na1a3: 1\na1a2: 1\nb1a1: 1\n\nNodes searched: 12\n");
  const std::string out = run("go perft 3");
  EXPECT_NE(out.find("\nb1a1: "), std::string::npos) << out;
  EXPECT_NE(out.find("\n\nNodes searched: 945\n"), std::string::npos) << out;
  run("position startpos moves e2e4");
  EXPECT_NE(run("go perft 4").find("\nNodes searched: 405385\n"), std::string::npos);
  for (const char* line : {"go perft", "go perft 0", "go perft x", "go perft 16", "go perft 2 3"})
    EXPECT_EQ(run(line), "info string go perft takes a depth from 1 to 15\n") << line;
  run("position fen 7k/8/8/8/8/8/6q1/K6R w - - 0 1");
  EXPECT_EQ(run("go perft 2"), "info string illegal position: the side not to move is in check\n");
  // A line too long for the queue was a position line the engine could not read.
  captured([] { uci_line_too_long(); });
  take();
  EXPECT_EQ(run("go perft 2"), "info string no position: the last position line was refused\n");
}

TEST_F(Uci, NothingToSearch) {
  run("position fen 7k/5QQ1/8/8/8/8/8/K7 b - - 0 1");
  EXPECT_EQ(run("go depth 3"), "info string no legal move: checkmate\nbestmove 0000\n");
  run("position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
  EXPECT_EQ(run("go depth 3"), "info string no legal move: stalemate\nbestmove 0000\n");
  run("position fen 7k/8/8/8/8/8/6q1/K6R w - - 0 1");
  EXPECT_EQ(run("go depth 3"),
            "info string illegal position: the side not to move is in check\nbestmove 0000\n");
}

TEST_F(Uci, BadLinesAreAnsweredAndChangeNothing) {
  struct Case {
    const char* line;
    const char* answer;
  };
  const Case cases[] = {
      {"hello", "info string unknown command: hello\n"},
      {"joho isready", "info string ignored: joho\nreadyok\n"},
      {"debug", "info string debug takes on or off\n"},
      {"debug maybe", "info string debug takes on or off\n"},
      {"setoption", "info string setoption takes: setoption name <id> [value <x>]\n"},
      {"setoption name Hashes value 64", "info string unknown option Hashes\n"},
      {"setoption name Threads value 0", "info string option Threads takes a number from 1 to 256\n"},
      {"setoption name Threads value 257", "info string option Threads takes a number from 1 to 256\n"},
      {"setoption name threads value two", "info string option threads takes a number from 1 to 256\n"},
      {"setoption name Threads", "info string option Threads takes a number from 1 to 256\n"},
      {"setoption name OwnBook value maybe", "info string option OwnBook takes true or false\n"},
      {"setoption name ponder", "info string option ponder takes true or false\n"},
      {"setoption name Move Overhead value 9999",
       "info string option Move Overhead takes a number from 0 to 5000\n"},
      {"setoption name Move Overhead value x",
       "info string option Move Overhead takes a number from 0 to 5000\n"},
      {"stop", ""},
      {"ponderhit", ""},
      {"\x01\x02 bad\x7f", "info string unknown command: ?? bad?\n"},
  };
  run("position startpos moves d2d4");
  const board before = b_;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(run(c.line), c.answer);
    EXPECT_TRUE(same_position(b_, before));
    EXPECT_EQ(running_, 1);
  }
  const std::string hash_range =
      "info string option Hash takes a number from 1 to " + std::to_string(MAX_HASH_MB) + "\n";
  for (const std::string line : {"setoption name Hash value 0", "setoption name Hash value 99999999",
                                 "setoption name Hash value 1e3", "setoption name Hash"}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(run(line), hash_range);
  }
  EXPECT_EQ(search_threads(), 1);
  EXPECT_EQ(hash_megabytes(), DEFAULT_HASH_MB);
  // Words that are no number are reported; the search still answers.
  const std::string out = run("go depth x wtime -- nodes 0 frobnicate depth 2");
  EXPECT_EQ(out.rfind("info string go: depth takes a number, ignored\n"
                      "info string go: unknown word x, ignored\n"
                      "info string go: wtime takes a number, ignored\n"
                      "info string go: unknown word --, ignored\n"
                      "info string go: unknown word frobnicate, ignored\n"
                      "info string go: nodes must be above 0, ignored\n"
                      "info depth 2 ",
                      0),
            0u)
      << out;
  EXPECT_NE(out.find("\nbestmove "), std::string::npos) << out;
}

// What a running search does with each line (uci_search_line is what
// uci_poll hands a waiting line to).
TEST_F(Uci, LinesDuringASearch) {
  struct Case {
    int state;
    const char* line;
    uci_poll_result result;
    int state_after;
    int aborted;
    const char* answer;
  };
  const int T = SEARCH_THINKING, P = SEARCH_PONDERING;
  const int STOP = SEARCH_ABORTED, LEAVE = SEARCH_ABORTED | SEARCH_INPUT_DEFERRED;
  // Lines that stop the search come last: after a stop a ponderhit changes nothing.
  const Case cases[] = {
      {T, "isready", UCI_LINE_TAKEN, T, 0, "readyok\n"},
      {P, "isready", UCI_LINE_TAKEN, P, 0, "readyok\n"},
      {P, "ponderhit", UCI_LINE_TAKEN, T, 0, ""},
      {T, "ponderhit", UCI_LINE_TAKEN, T, 0, ""},
      {T, "quit", UCI_LINE_LEFT, T | LEAVE, 1, ""},
      {P, " quit", UCI_LINE_LEFT, P | LEAVE, 1, ""},
      {T, "position startpos", UCI_LINE_LEFT, T | LEAVE, 1, ""},
      {T, "go depth 3", UCI_LINE_LEFT, T | LEAVE, 1, ""},
      {T, "ucinewgame", UCI_LINE_LEFT, T | LEAVE, 1, ""},
      {T, "debug on", UCI_LINE_TAKEN, T, 0, ""},
      {T, "debug off", UCI_LINE_TAKEN, T, 0, ""},
      {T, "nonsense", UCI_LINE_TAKEN, T, 0, "info string unknown command: nonsense\n"},
      {T, "", UCI_LINE_TAKEN, T, 0, ""},
      {T, "stop", UCI_LINE_TAKEN, T | STOP, 1, ""},
      {P, "stop", UCI_LINE_TAKEN, P | STOP, 1, ""},
      {P, "ponderhit", UCI_LINE_TAKEN, P, 0, ""},
  };
  run("position startpos");
  run("go depth 2");  // a fresh search: not stopped

  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    search_state = c.state;
    search_aborted = 0;
    uci_poll_result r;
    captured([&] { r = uci_search_line(c.line); });
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(search_state, c.state_after);
    EXPECT_EQ(search_aborted, c.aborted);
    EXPECT_EQ(take(), c.answer);
  }
  EXPECT_TRUE(uci_quit_line(" quit\t"));
  EXPECT_FALSE(uci_quit_line("quit now"));
}

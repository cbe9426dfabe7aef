// The test-suite runner: verdicts, counters and log texts, run in-process
// in a fresh working directory.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "base/settings.h"
#include "board/attacks.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/notation.h"
#include "epd/cases_log.h"
#include "epd/epd.h"
#include "epd/testsuite.h"
#include "search/perft.h"
#include "search/time.h"
#include "support/board_fixture.h"
#include "support/paths.h"
#include "support/search_fixture.h"
#include "support/shell_run.h"

namespace {

// Runs the suite file in a fresh directory with the given depth limit and
// answers the runner's output and the contents of "log.testsuite".
struct suite_run {
  std::string out;
  std::string log;
  std::string info;
  board last;
  int ponder_after;
};

suite_run run_suite(const std::string& file, int depth_limit) {
  board b = search_position(START_FEN);
  ponder_enabled = 1;  // the run must give it back
  const std::string dir = shell_temp_dir();
  char old_dir[4096];
  EXPECT_NE(getcwd(old_dir, sizeof old_dir), nullptr);
  EXPECT_EQ(chdir(dir.c_str()), 0);
  const int saved_depth = max_depth;
  max_depth = depth_limit;
  const std::string line = "testsuite " + file;
  testing::internal::CaptureStdout();
  run_testsuite(&b, line.c_str());
  suite_run r;
  r.out = testing::internal::GetCapturedStdout();
  max_depth = saved_depth;
  r.log = shell_read_file(dir + "/log.testsuite");
  r.info = shell_read_file(dir + "/log.info");
  r.last = b;
  r.ponder_after = ponder_enabled;
  ponder_enabled = 0;
  EXPECT_EQ(chdir(old_dir), 0);
  shell_remove_dir(dir);
  return r;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// One line of each kind: solved and unsolved "bm" and "am", perft lines
// good and bad, rejected lines of every kind, and short lines.
TEST(Testsuite, CasesFileGivesTheLogAndSummary) {
  fixed_time = 0;
  const std::string file = source_dir() + "/suites/testsuite_cases.epd";
  const suite_run r = run_suite(file, 8);
  EXPECT_EQ(r.log, cases_log(file));

  // Progress on standard output.
  for (const char* part : {"Opening file ", "Thinking...\n", "Best move according to search: a1a8\n",
                           "Best move according to epd: a1a8\n", "Best move according to epd: a1a7\n",
                           "Avoid move according to epd: b1b7\n",
                           "Perft to depth 3 ...Perft to depth 3: 1197 nodes.\ndone.\n",
                           "Perft to depth 4 ...skipped (limited depth).\n",
                           "Perft to depth 6 ...skipped (limited depth).\n",
                           "EPD entry not parsable (4k3/8/8/8/8/8/8/4KK1R w K - bm Kd2;\n).\n",
                           "No operations for EPD entry.\n", "EPD operation not ended with semicolon.\n",
                           "EPD op_code to large.\n", "EPD format error: Operand too long.\n",
                           "Malformed EPD entry (op_pos = 1, row = 1d \"x\";\n).\n", "positions = 23\n"})
    EXPECT_TRUE(contains(r.out, part)) << part;
  EXPECT_FALSE(contains(r.out, "(1234\n)"));
  // Rejected lines go to the info log as read, newline and all, so each is
  // followed by an empty line.
  EXPECT_TRUE(contains(r.info, "4k3/8/8/8/8/8/8/4KK1R w K - bm Kd2;\n\n")) << r.info;
  EXPECT_TRUE(contains(r.info, "\n12345\n\n")) << r.info;

  // Settings: pondering back as it was, ten seconds a move from now on; the
  // board holds the last position read.
  EXPECT_EQ(r.ponder_after, 1);
  EXPECT_EQ(fixed_time, 1);
  EXPECT_EQ(fixed_move_time, 10000);
  EXPECT_EQ(r.last.boardarr[63], ROOK);
  EXPECT_EQ(r.last.castling[WHITE], CASTLE_KINGSIDE);
}

TEST(Testsuite, MissingFileGivesAnEmptySummary) {
  const suite_run r = run_suite("no/such/file.epd", 8);
  EXPECT_EQ(r.log, "Testsuite: no/such/file.epd (0.80 ZQ)\nFile could not be opened.\n" + suite_summary(0, 0, 0, 0));
  EXPECT_EQ(r.out.substr(0, 30), "Opening file no/such/file.epd\n");
  EXPECT_TRUE(contains(r.out, "File could not be opened.\npositions = 0\n"));
}

// Each line in parts: the overlong one is refused whole, its tail is no
// position of its own.
TEST(Testsuite, OverlongLineIsOneParseError) {
  const std::string dir = shell_temp_dir();
  const std::string file = dir + "/long.epd";
  {
    std::ofstream out(file);
    const std::string head = "4k3/8/8/8/8/8/8/4K2R w K - D1 15; c0 ";
    out << head << std::string(1100, 'x') << ";\n";
    // 1023 characters and the newline still make one line.
    std::string words(1023 - head.size() - 1, 'y');
    for (size_t i = 99; i < words.size(); i += 100) words[i] = ' ';
    out << head << words << ";\n";
  }
  const suite_run r = run_suite(file, 8);
  shell_remove_dir(dir);
  EXPECT_TRUE(contains(r.log, "EPD entry not parsable.\nUnparsable operation.\n" + suite_summary(2, 0, 0, 2)))
      << r.log;
}

// Every position of the public perft suite and of the Chess960 one (X-FEN
// and Shredder-FEN rights) through perft to depth 4 (the runner's depths 1
// to 3 are run by the program transcript).
TEST(Testsuite, PerftSuitesToDepthFour) {
  for (const auto& [file, positions] : {std::pair{"perft.epd", 126}, std::pair{"chess960_perft.epd", 28}}) {
    std::ifstream in(suites_dir() + "/" + file);
    std::string line;
    board b = search_position(START_FEN);
    int checked = 0;
    while (std::getline(in, line)) {
      epd_record* record = parse_epd(&b, line.c_str());
      ASSERT_NE(record, nullptr) << line;
      for (const epd_operation& op : record->operations) {
        if (std::strcmp(op.op_code, "D4") != 0) continue;
        testing::internal::CaptureStdout();
        const int nodes = perft(&b, 4);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(std::to_string(nodes), op.operands[0]) << line;
        checked++;
      }
      free_epd(record);
    }
    EXPECT_EQ(checked, positions) << file;
  }
}

// The whole WAC file through the runner at a small depth: every line reads
// and every position gets a verdict.
TEST(Testsuite, WacRunsAtSmallDepth) {
  const suite_run r = run_suite(suites_dir() + "/wac.epd", 3);
  EXPECT_TRUE(contains(r.log, "Total positions: 299\n"));
  EXPECT_FALSE(contains(r.log, "Parse errors"));
  EXPECT_FALSE(contains(r.out, "not parsable"));
  int verdicts = 0;
  for (size_t at = 0; (at = r.log.find(": Solved.\n", at)) != std::string::npos; at++) verdicts++;
  for (size_t at = 0; (at = r.log.find(": Unsolved.\n", at)) != std::string::npos; at++) verdicts++;
  EXPECT_EQ(verdicts, 299);
}

// Our own mates: each "dm" is the shortest forced mate, the "bm" move is the
// only first move that forces it, and the runner solves them all.
TEST(Testsuite, ComposedMates) {
  const std::string file = source_dir() + "/suites/mates.epd";
  std::ifstream in(file);
  std::string line;
  int lines = 0;
  while (std::getline(in, line)) {
    board b = search_position(START_FEN);
    epd_record* record = parse_epd(&b, line.c_str());
    ASSERT_NE(record, nullptr) << line;
    std::string bm;
    int dm = 0;
    for (const epd_operation& op : record->operations) {
      if (std::strcmp(op.op_code, "bm") == 0) bm = op.operands[0];
      if (std::strcmp(op.op_code, "dm") == 0) dm = std::stoi(op.operands[0]);
    }
    free_epd(record);
    ASSERT_GE(dm, 1) << line;
    EXPECT_EQ(brute_force_mate(&b, dm), dm) << line;
    move key{};
    std::vector<char> text(bm.begin(), bm.end());
    text.push_back('\0');
    ASSERT_EQ(parse_san(text.data(), &b, &key), 1) << line;
    int forcing = 0;
    for (move m : slow_pseudo_moves(b)) {
      make_move(&b, &m, 0);
      const bool legal = !in_check(&b, 1 - b.side_to_move);
      unmake_move(&b, &m, 0);
      if (legal && move_forces_mate(&b, m, dm)) {
        forcing++;
        EXPECT_TRUE(same_move(&m, &key)) << line << ": " << square_pair(m) << " also mates";
      }
    }
    EXPECT_GE(forcing, 1) << line;
    lines++;
  }
  EXPECT_EQ(lines, 9);

  const suite_run r = run_suite(file, 8);
  EXPECT_TRUE(contains(r.log, suite_summary(9, 9, 0, 0))) << r.log;
}

}  // namespace

// The real program: "perft" and "testsuite" typed at its prompt, run in a
// fresh working directory.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>

#include "epd/cases_log.h"
#include "support/paths.h"
#include "support/shell_run.h"

namespace {

void copy_file(const std::string& from, const std::string& to) {
  std::ofstream(to, std::ios::binary) << shell_read_file(from);
}

TEST(ProgramPerft, StartPositionDepthsOneToFive) {
  const std::string dir = shell_temp_dir();
  const shell_run_result r = shell_run("perft 1\nperft 2\nperft 3\nperft 4\nperft 5\nquit\n", dir);
  shell_remove_dir(dir);
  EXPECT_EQ(r.status, 0);
  const int counts[] = {20, 400, 8902, 197281, 4865609};
  std::string expected;
  for (int depth = 1; depth <= 5; depth++) {
    const std::string line =
        "Perft to depth " + std::to_string(depth) + ": " + std::to_string(counts[depth - 1]) + " nodes.\n";
    expected += "Running perft to depth " + std::to_string(depth) + ".\n" + line + line;
  }
  const size_t at = r.out.find("Running perft to depth 1.\n");
  ASSERT_NE(at, std::string::npos) << r.out;
  EXPECT_EQ(r.out.substr(at, expected.size()), expected);
}

// A position set up with one ply left on the fifty-move countdown: only
// captures and pawn moves reach the leaves.
TEST(ProgramPerft, FiftyMoveCountdownAfterSetboard) {
  const std::string dir = shell_temp_dir();
  const shell_run_result r = shell_run(
      "setboard 4k3/8/8/8/8/8/4P3/R3K3 w Q - 99 60\nperft 1\nperft 2\n"
      "setboard 4k3/8/8/8/8/8/4P3/R3K3 w Q - 0 60\nperft 1\nquit\n",
      dir);
  shell_remove_dir(dir);
  // e3 and e4 only; then black's five king moves after each (d7, d8, e7, f7, f8).
  EXPECT_NE(r.out.find("Perft to depth 1: 2 nodes.\nPerft to depth 1: 2 nodes.\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Perft to depth 2: 10 nodes.\nPerft to depth 2: 10 nodes.\n"), std::string::npos);
  // With the clock at 0 every move counts: 2 pawn, 10 rook, 4 king, 1 castle.
  EXPECT_NE(r.out.find("Perft to depth 1: 17 nodes.\nPerft to depth 1: 17 nodes.\n"), std::string::npos);
}

TEST(ProgramTestsuite, CasesFileAndMissingFile) {
  const std::string dir = shell_temp_dir();
  copy_file(source_dir() + "/suites/testsuite_cases.epd", dir + "/cases.epd");
  const shell_run_result r = shell_run("testsuite cases.epd\ntestsuite missing.epd\nquit\n", dir);
  const std::string log = shell_read_file(dir + "/log.testsuite");
  shell_remove_dir(dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(log, cases_log("cases.epd") + "Testsuite: missing.epd (0.80 ZQ)\nFile could not be opened.\n" +
                     suite_summary(0, 0, 0, 0));
  EXPECT_NE(r.out.find("positions = 23\n"), std::string::npos);
  EXPECT_NE(r.out.find("Opening file missing.epd\nFile could not be opened.\npositions = 0\n"), std::string::npos);
}

// A log that cannot be opened costs the texts, not the run; it is said once.
TEST(ProgramTestsuite, UnwritableLogIsReported) {
  const std::string dir = shell_temp_dir();
  ASSERT_EQ(mkdir((dir + "/log.testsuite").c_str(), 0700), 0);
  copy_file(source_dir() + "/suites/testsuite_cases.epd", dir + "/cases.epd");
  const shell_run_result r = shell_run("testsuite cases.epd\nquit\n", dir);
  shell_remove_dir(dir);
  EXPECT_EQ(r.status, 0);
  const size_t said = r.err.find("Could not open log.testsuite\n");
  EXPECT_NE(said, std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("Could not open", said + 1), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("positions = 23\n"), std::string::npos);
}

TEST(ProgramTestsuite, PublicPerftSuiteIsSolved) {
  const std::string dir = shell_temp_dir();
  copy_file(suites_dir() + "/perft.epd", dir + "/perft.epd");
  const shell_run_result r = shell_run("testsuite perft.epd\nquit\n", dir);
  const std::string log = shell_read_file(dir + "/log.testsuite");
  shell_remove_dir(dir);
  EXPECT_EQ(r.status, 0);
  const std::string tail = suite_summary(126, 126, 0, 0);
  ASSERT_GE(log.size(), tail.size());
  EXPECT_EQ(log.substr(log.size() - tail.size()), tail);
  EXPECT_NE(r.out.find("positions = 126\n"), std::string::npos);
}

}  // namespace

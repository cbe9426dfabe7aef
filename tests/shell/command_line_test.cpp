// The program's arguments, its benchmark, and where a run's logs go when the
// working directory cannot hold them: the real program in a scratch directory.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "shell/bench.h"
#include "support/shell_run.h"

namespace {

const std::string build = sizeof(void*) == 8 ? "x86-64" : "i386";

// The names in dir, scratch files of shell_run left out.
std::vector<std::string> entries(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n != "." && n != ".." && n[0] != '.') names.push_back(n);
    }
    closedir(d);
  }
  return names;
}

// The last line of text, without its newline.
std::string last_line(const std::string& text) {
  const size_t end = text.size() && text.back() == '\n' ? text.size() - 1 : text.size();
  const size_t start = text.rfind('\n', end ? end - 1 : 0);
  return text.substr(start == std::string::npos || end == 0 ? 0 : start + 1, end - (start + 1));
}

// Nodes the bench searches to depth, counted in this process.
long long bench_total(int depth) {
  long long total = 0;
  for (const char* fen : BENCH_POSITIONS) {
    testing::internal::CaptureStdout();
    total += bench_position_nodes(fen, depth);
    testing::internal::GetCapturedStdout();
  }
  return total;
}

const std::regex bench_last_line("([0-9]+) nodes ([0-9]+) nps");

class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override { dir = shell_temp_dir(); ASSERT_FALSE(dir.empty()); }
  void TearDown() override { shell_remove_dir(dir); }
  shell_run_result run(const std::vector<std::string>& args, const std::string& input = "quit\n",
                       const std::vector<std::string>& env = {}) {
    return shell_run_with(args, env, input, dir);
  }
  std::string dir;
};

TEST_F(CommandLine, HelpVersionAndRefusedArguments) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* out;  // a regular expression for the whole of standard output
    const char* err;  // and for standard error
  };
  const std::string version = std::string("Quelmark 0.80 ZQ \\(") + build + "\\)\n";
  const Case cases[] = {
      {{"--help"}, 0, "Quelmark 0.80 ZQ, a chess engine[^]*Usage: quelmark [^]*bench \\[N\\][^]*"
                      "xboard[^]*UCI[^]*log\\.info[^]*~/\\.local/state/quelmark[^]*"
                      "share/quelmark/openings\\.bok[^]*", ""},
      {{"--version"}, 0, version.c_str(), ""},
      {{"--verbose"}, 2, "", "quelmark: unknown argument '--verbose' \\(try 'quelmark --help'\\)\n"},
      {{""}, 2, "", "quelmark: unknown argument '' .*\n"},
      {{"--version", "x"}, 2, "", "quelmark: --version takes nothing after it, not 'x' .*\n"},
      {{"bench", "0"}, 2, "", "quelmark: bench takes a depth from 1 to 40, not '0' .*\n"},
      {{"bench", "41"}, 2, "", "quelmark: bench takes a depth from 1 to 40, not '41' .*\n"},
      {{"bench", "5x"}, 2, "", "quelmark: bench takes a depth from 1 to 40, not '5x' .*\n"},
      {{"bench", "3", "4"}, 2, "", "quelmark: bench takes at most one depth, not '4' .*\n"},
  };
  for (const Case& c : cases) {
    const shell_run_result r = run(c.args);
    const std::string shown = c.args[0] + (c.args.size() > 1 ? std::string(" ") + c.args[1] : "");
    EXPECT_EQ(r.status, c.status) << shown;
    EXPECT_TRUE(std::regex_match(r.out, std::regex(c.out))) << shown << ":\n" << r.out;
    EXPECT_TRUE(std::regex_match(r.err, std::regex(c.err))) << shown << ":\n" << r.err;
    // The console never started: nothing logged.
    EXPECT_TRUE(entries(dir).empty()) << shown;
  }
}

TEST_F(CommandLine, BenchCountsTheSignatureAndLeavesNoTrace) {
  const shell_run_result r = run({"bench"}, "xboard\nquit\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  std::smatch m;
  const std::string last = last_line(r.out);
  ASSERT_TRUE(std::regex_match(last, m, bench_last_line)) << r.out;
  EXPECT_EQ(std::stoll(m[1]), bench_total(BENCH_DEPTH));
  // One line per position, none of the engine's own texts, and no input read.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), BENCH_POSITION_COUNT + 3);
  EXPECT_EQ(r.out.find("size of"), std::string::npos);
  EXPECT_TRUE(entries(dir).empty());

  const shell_run_result shallow = run({"bench", "3"});
  const std::string shallow_last = last_line(shallow.out);
  ASSERT_TRUE(std::regex_match(shallow_last, m, bench_last_line)) << shallow.out;
  EXPECT_EQ(std::stoll(m[1]), bench_total(3));
}

// The bench command of a running session: its result, and the game goes on as
// if it had not run.
TEST_F(CommandLine, BenchCommandInConsoleAndUci) {
  const long long depth_two = bench_total(2);
  const shell_run_result console =
      run({}, "start\ne2e4\nbench 2\nbench x\nshow\nd2d4\nquit\n");
  EXPECT_EQ(console.status, 0);
  std::smatch m;
  const std::regex summary("\n([0-9]+) nodes [0-9]+ nps\n");
  ASSERT_TRUE(std::regex_search(console.out, m, summary)) << console.out;
  EXPECT_EQ(std::stoll(m[1]), depth_two);
  EXPECT_NE(console.out.find("Faulty depth specified.\n"), std::string::npos);
  // The game record survived: the second white move is accepted.
  EXPECT_EQ(console.out.find("Illegal move"), std::string::npos) << console.out;
  EXPECT_NE(console.out.find("Opponent's move: move d2d4\n"), std::string::npos) << console.out;

  const shell_run_result uci = run({}, "uci\nbench 2\nbench 2 3\nisready\nquit\n");
  EXPECT_EQ(uci.status, 0);
  ASSERT_TRUE(std::regex_search(uci.out, m, summary)) << uci.out;
  EXPECT_EQ(std::stoll(m[1]), depth_two);
  EXPECT_NE(uci.out.find("info string bench takes a depth from 1 to 40\nreadyok\n"),
            std::string::npos)
      << uci.out;
}

// A GUI may start the engine where it cannot write. Faked here with a folder
// standing where log.info would be (root may write anywhere).
TEST_F(CommandLine, LogsGoToTheStateFolderWhenTheWorkingDirectoryRefuses) {
  ASSERT_EQ(mkdir((dir + "/log.info").c_str(), 0700), 0);
  struct Case {
    std::vector<std::string> env;
    std::string folder;
  };
  const Case cases[] = {
      {{std::string("XDG_STATE_HOME=") + dir + "/state"}, dir + "/state/quelmark"},
      {{"XDG_STATE_HOME=", std::string("HOME=") + dir + "/home"}, dir + "/home/.local/state/quelmark"},
  };
  for (const Case& c : cases) {
    const shell_run_result r = run({}, "xboard\nprotover 2\nnew\nforce\ne2e4\nquit\n", c.env);
    EXPECT_EQ(r.status, 0);
    // Said once, before the prompt.
    EXPECT_EQ(r.err, std::string("The working directory is not writable: the logs go to ") + c.folder + "\n>");
    const std::string log = shell_read_file(c.folder + "/log.info");
    EXPECT_EQ(log.rfind("------------------------------\nRandom seed: ", 0), 0u) << log;
    EXPECT_NE(log.find("\nforce\ne2e4\n"), std::string::npos) << log;
    EXPECT_NE(r.out.find("feature "), std::string::npos);
  }

  // Nowhere to write: said once, and the engine still plays; no logged line
  // repeats it.
  ASSERT_EQ(close(open((dir + "/file").c_str(), O_WRONLY | O_CREAT, 0600)), 0);
  const shell_run_result lost = run({}, "xboard\nprotover 2\nnew\nforce\ne2e4\nquit\n",
                                    {"XDG_STATE_HOME=", std::string("HOME=") + dir + "/file"});
  EXPECT_EQ(lost.status, 0);
  EXPECT_EQ(lost.err, "Cannot write the logs in the working directory nor in " + dir +
                          "/file/.local/state/quelmark; they are lost.\n>");
  EXPECT_NE(lost.out.find("Opponent's move: move e2e4\n"), std::string::npos) << lost.out;
}

}  // namespace

// The real program driven through standard input in a fresh working directory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>

#include "support/shell_run.h"

namespace {

// Pointer width decides two of the table sizes the program reports, so the expected text has to
// follow the build.
const bool wide = sizeof(void*) == 8;

std::string startup_text() {
  // Tests compare this text exactly, so a changed word in the banner fails each of them. A 64-bit
  // build expects 6144 and 960 kb, a 32-bit one 5120 and 928.
  return std::string("size of refutation table = ") + (wide ? "6144" : "5120") +
         " kb\n"
         "size of transposition table = 32768 kb\n"
         "size of pawn hashtable = " +
         (wide ? "960" : "928") +
         " kb\n"
         "\nThis is Quelmark v. 0.80 ZQ\n"
         "A chess engine for the console and xboard-protocol interfaces.\n"
         "\nType 'help' for a list of commands.\n"
         "Type 'strength N' to play at about Elo N (1000 to 2000), 'strength off' for full "
         "strength.\n"
         "Search thread started\n";
}

const char* const separator = "  |---+---+---+---+---+---+---+---|\n";

// The diagram of eight rows given as eight-character strings, ' ' for an empty square.
std::string diagram(const char* const rows[8]) {
  std::string s = "  ---------------------------------\n";
  // Row 0 is rank 8, so r = 0 is labelled 8 and r = 7 is labelled 1. The separator is left out
  // after the last row because the bottom border follows it.
  for (int r = 0; r < 8; r++) {
    s += std::to_string(8 - r) + " ";
    for (int f = 0; f < 8; f++) s += std::string("| ") + rows[r][f] + " ";
    s += "|\n";
    if (r < 7) s += separator;
  }
  s += "  ---------------------------------\n    A   B   C   D   E   F   G   H\n";
  return s;
}

const char* const start_rows[8] = {"rnbqkbnr", "pppppppp", "        ", "        ",
                                   "        ", "        ", "PPPPPPPP", "RNBQKBNR"};
const char* const e4_rows[8] = {"rnbqkbnr", "pppppppp", "        ", "        ",
                                "    P   ", "        ", "PPPP PPP", "RNBQKBNR"};

const char* const goodbye = "Input thread exited gracefully.\n";

class Transcript : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no test starts the program without a
  // directory of its own.
  void SetUp() override { dir = shell_temp_dir(); ASSERT_FALSE(dir.empty()); }
  void TearDown() override { shell_remove_dir(dir); }
  shell_run_result run(const std::string& input) { return shell_run(input, dir); }
  std::string dir;
};

TEST_F(Transcript, StartShowSetboardQuit) {
  auto r = run(
      "setboard 8/8/8/8/8/8/8/8 w - - 0 1\n"
      "show\n"
      "setboard rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1\n"
      "show\n"
      "quit\n"
      "show\n");
  const std::string start = diagram(start_rows), e4 = diagram(e4_rows);
  // A refused set-up still shows the (unchanged) board; nothing after "quit" is read.
  EXPECT_EQ(r.out, startup_text() + "Illegal position.\n" +
                       "Placement field: White needs exactly one king.\n" + start + start + e4 + e4 + goodbye);
  // One prompt at start and one after every line but "quit": nothing more is read.
  EXPECT_EQ(r.err, std::string(5, '>'));
  EXPECT_EQ(r.status, 0);
}

TEST_F(Transcript, InfoLogIsAppendedPerRun) {
  // The log exists before the first run, so a program that truncated it would lose this line and
  // fail the match.
  std::ofstream(dir + "/log.info") << "earlier line\n";
  ASSERT_EQ(run("quit\n").status, 0);
  ASSERT_EQ(run("quit\n").status, 0);
  std::string log = shell_read_file(dir + "/log.info");
  // regex_match has to cover the whole text, so {2} demands exactly one block per run and nothing
  // after them. The seed is matched by shape only and may be negative.
  EXPECT_TRUE(std::regex_match(log, std::regex("earlier line\n(" +
                                               std::string("------------------------------\n"
                                                           "Random seed: -?[0-9]+\n\n") +
                                               "){2}")))
      << log;
}

TEST_F(Transcript, EndOfInputEndsLikeQuit) {
  // The last line has no newline; it is still handled before the program ends.
  auto r = run("show\nshow");
  const std::string start = diagram(start_rows);
  EXPECT_EQ(r.out, startup_text() + start + start + goodbye);
  EXPECT_EQ(r.err, ">>>");  // one at the start and one for each line, none for the end
  EXPECT_EQ(r.status, 0);

  r = run("");
  EXPECT_EQ(r.out, startup_text() + goodbye);
  EXPECT_EQ(r.status, 0);
}

TEST_F(Transcript, LineLengthLimit) {
  const std::string fen = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";
  // Blanks at the end are no field, so padding keeps the position the same.
  std::string longest = "setboard " + fen;
  // The command and the position take 9 + 59 = 68 characters, so 30 blanks are added. The
  // subtraction is unsigned and would wrap if the text ever grew past 98.
  longest += std::string(98 - longest.size(), ' ');
  ASSERT_EQ(longest.size(), 98u);
  std::string too_long = longest + "x";
  // The 99-character line and the 5000-character line must each give one message, not one per
  // chunk. The 98-character line passes although a carriage return follows it, so that character
  // does not count towards the limit.
  auto r = run(too_long + "\n" + std::string(5000, 'y') + "\n" + longest + "\r\nquit\n");
  EXPECT_EQ(r.out, startup_text() + "Line too long (more than 98 characters), ignored.\n" +
                       "Line too long (more than 98 characters), ignored.\n" +
                       diagram(e4_rows) + goodbye);
  EXPECT_EQ(r.status, 0);
}

TEST_F(Transcript, BinaryInputNeverCrashes) {
  std::string junk;
  srand(7);
  for (int i = 0; i < 4000; i++) junk += static_cast<char>(rand() % 256);
  using namespace std::string_literals;
  // The s suffix keeps the length of the literal; without it the string would end at the embedded
  // zero byte.
  std::string input = "setboard \x01\xff\x80/8 w\0 - - 0 1\n"s;
  input += junk;
  input += "\nsetboard ";
  input += std::string(3, '\0');
  input += "\nshow\nquit\n";
  auto r = run(input);
  EXPECT_EQ(r.status, 0);
  // The refused set-ups left the initial position in place.
  EXPECT_NE(r.out.find(diagram(start_rows) + goodbye), std::string::npos);
}

}  // namespace

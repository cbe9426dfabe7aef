// A game at the console with pondering on, the program's clock set by the test:
// each side pays for its own thinking, a hit and a miss alike, and the prompt
// answers while the engine ponders.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "board/legal.h"
#include "board/makemove.h"
#include "board/notation.h"
#include "game_fixture.h"
#include "support/game_driver.h"

namespace {

// The clock line, the seconds rounded up as the program shows them.
std::string clocks(int white_ms, int black_ms) {
  const int white = (white_ms + 999) / 1000, black = (black_ms + 999) / 1000;
  char text[64];
  snprintf(text, sizeof text, "White: %d:%02d, Black: %d:%02d\n", white / 60, white % 60,
           black / 60, black % 60);
  return text;
}

// The coordinate move after the mark at or behind from.
std::string move_after(const std::string& out, const std::string& mark, size_t from) {
  const size_t at = out.find(mark, from);
  if (at == std::string::npos) return "";
  const size_t start = at + mark.size();
  return out.substr(start, out.find('\n', start) - start);
}

// A legal move from the position after moves (from the start) other than not.
std::string other_legal_move(const std::vector<std::string>& moves, const std::string& not_this) {
  game_test_reset();
  board b = game_board("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  for (const std::string& text : moves) {
    move m{};
    if (!parse_coordinate_move(text.c_str(), &b, &m) || !is_legal_move(&m, &b)) return "";
    make_move(&b, &m, 0);
  }
  for (int from = 0; from < 64; from++) {
    if (!(b.all_pieces[b.side_to_move] & (1ULL << from))) continue;
    for (int to = 0; to < 64; to++) {
      const char text[6] = {static_cast<char>('a' + from % 8), static_cast<char>('8' - from / 8),
                            static_cast<char>('a' + to % 8), static_cast<char>('8' - to / 8), 0, 0};
      move m{};
      if (b.boardarr[from] == PAWN && (to < 8 || to >= 56)) continue;
      if (text != not_this && parse_coordinate_move(text, &b, &m) && is_legal_move(&m, &b))
        return text;
    }
  }
  return "";
}

}  // namespace

// The person's clock runs from the engine's move to the person's, pondering or
// not; the engine pays from the person's move to its own. Every wait below
// moves the clock past the search's hard limit (half the clock left), so each
// search ends at a known reading.
TEST(ConsoleClock, EachSidePaysForItsOwnThinking) {
  engine_session s("", true);
  int white = 300000, black = 300000;
  s.send("start");
  s.send("set");
  ASSERT_NE(s.expect("Whose turn: white\n"), std::string::npos) << s.output();
  s.set_clock(10000);
  s.send("e2e4");
  white -= 10000;
  size_t at = s.expect(clocks(white, black) + "Opponent's move: move e2e4\n");
  ASSERT_NE(at, std::string::npos) << s.output();

  // The engine's first move: 160 s.
  at = s.expect("time per move: ", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  s.set_clock(170000);
  black -= 160000;
  at = s.expect(clocks(white, black) + "engine's move: move ", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  const std::string reply = move_after(s.output(), "engine's move: move ", at - 20);

  // It predicts on the person's time (8 s), shows no board for the guess, and
  // ponders; the person plays the guess 10 s after the engine's move.
  at = s.expect("time for finding move to ponder: ", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  s.set_clock(178000);
  at = s.expect("time to ponder move: ", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  const std::string guess = move_after(s.output(), "predicted opponent move: move ", 0);
  const size_t engine_moved = s.output().find("engine's move: move ");
  const size_t predicted = s.output().find("predicted opponent move: move ");
  EXPECT_EQ(s.output().find("---", engine_moved), std::string::npos) << s.output();
  EXPECT_LT(engine_moved, predicted);
  s.set_clock(180000);
  s.send(guess);
  white -= 10000;
  at = s.expect("Opponent played predicted move.\n", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  // The hit: 71 s from the person's move on, nothing for the pondering before it.
  // A depth that ends before the clock moves on plays at once, charged nothing:
  // both readings are charged from the hit.
  s.set_clock(251000);
  const std::string mark = "engine's move (successfully pondered): move ";
  at = s.expect(mark, at);
  ASSERT_NE(at, std::string::npos) << s.output();
  const std::string shown = s.output().substr(0, at - mark.size());
  const std::string charged = clocks(white, black - 71000), free = clocks(white, black);
  int moved_at = 180000;
  if (shown.size() >= charged.size() && shown.compare(shown.size() - charged.size(), charged.size(), charged) == 0) {
    black -= 71000;
    moved_at = 251000;
  } else {
    ASSERT_TRUE(shown.size() >= free.size() &&
                shown.compare(shown.size() - free.size(), free.size(), free) == 0)
        << s.output();
  }
  const std::string answer = move_after(s.output(), "(successfully pondered): move ", at - 40);

  // A miss: the person's time from the engine's move, then the engine's fresh search.
  at = s.expect("time for finding move to ponder: ", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  s.set_clock(255000);
  at = s.expect("time to ponder move: ", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  const std::string second_guess = move_after(s.output(), "predicted opponent move: move ", predicted + 1);
  const std::string other = other_legal_move({"e2e4", reply, guess, answer}, second_guess);
  ASSERT_FALSE(other.empty()) << s.output();
  s.set_clock(260000);
  s.send(other);
  white -= 260000 - moved_at;
  at = s.expect("Predicted move not made, aborting search.\n", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  at = s.expect(clocks(white, black) + "Opponent's move: move " + other + "\n", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  at = s.expect("time per move: ", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  // Past the hard limit, half the clock left.
  const int think = black / 2 + 5000;
  s.set_clock(260000 + think);
  black -= think;
  at = s.expect(clocks(white, black) + "engine's move: move ", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  s.send("quit");
  EXPECT_EQ(s.finish(), 0);
}

// While the engine ponders, every line gets the answer it gets between
// searches, from the position the person sees; then pondering goes on.
TEST(ConsoleClock, ThePromptAnswersWhileTheEnginePonders) {
  engine_session s("", true);
  s.send("start");
  s.send("set");
  ASSERT_NE(s.expect("Whose turn: white\n"), std::string::npos) << s.output();
  s.send("e2e4");
  size_t at = s.expect("time per move: ");
  ASSERT_NE(at, std::string::npos) << s.output();
  s.set_clock(200000);
  at = s.expect("engine's move: move ", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  const std::string reply = move_after(s.output(), "engine's move: move ", at - 20);
  const size_t board_at = s.output().rfind("  ---------------------------------\n8 ", at);
  const std::string real_board = s.output().substr(board_at, s.output().find("White: ", board_at) - board_at);
  at = s.expect("time for finding move to ponder: ", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  s.set_clock(220000);
  at = s.expect("time to ponder move: ", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  at = s.expect("\n", at);
  for (const char* line : {"show", "set", "hist", "perft 1", "Qb5", "d2d5", "", "help", "set"})
    s.send(line);
  size_t last = s.expect("Standard algebraic notation", at);
  last = s.expect("Whose turn: white\n", last);
  ASSERT_NE(last, std::string::npos) << s.output();
  s.send("quit");
  EXPECT_EQ(s.finish(), 0);

  // The answers, without the lines of the ponder searches in between.
  std::string answers;
  for (const std::string& line : text_lines(s.output().substr(at))) {
    if (line.rfind("time for finding move to ponder: ", 0) == 0 ||
        line.rfind("predicted opponent move: ", 0) == 0 || line.rfind("time to ponder move: ", 0) == 0)
      continue;
    answers += line + "\n";
  }
  const std::string settings =
      "White     : human\nBlack     : engine\nWhose turn: white\nStrength  : full\n"
      "Control   : 5:00 for the game\nClocks    : White 4:40, Black 1:40\n";
  const std::string expected_start = real_board + settings + "1. e2e4 " + reply + "\n" +
                                     "Running perft to depth 1.\n";
  EXPECT_EQ(answers.substr(0, expected_start.size()), expected_start) << answers;
  EXPECT_NE(answers.find("Illegal move: Qb5\nIllegal move: d2d5\n\nCommand:"),
            std::string::npos)
      << answers;
  EXPECT_NE(answers.find("for pawn promotions.\n"), std::string::npos) << answers;
  EXPECT_EQ(answers.find("Error"), std::string::npos) << answers;
  EXPECT_EQ(answers.find("---", expected_start.size()), std::string::npos) << answers;
}

// Clock values: two-digit seconds, full again for a new position, untouched
// by a refused one.
TEST(ConsoleClock, ValuesAndNewPositions) {
  engine_session s("", true);
  s.send("start");
  s.send("set");
  ASSERT_NE(s.expect("Whose turn: white\n"), std::string::npos) << s.output();
  s.set_clock(10000);
  s.send("e2e4");
  size_t at = s.expect("White: 4:50, Black: 5:00\nOpponent's move: move e2e4\n");
  ASSERT_NE(at, std::string::npos) << s.output();
  at = s.expect("time per move: ", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  s.set_clock(161000);
  at = s.expect("White: 4:50, Black: 2:29\nengine's move: move ", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  const std::string reply = move_after(s.output(), "engine's move: move ", at - 20);

  // A refused position while the engine ponders changes nothing.
  at = s.expect("time for finding move to ponder: ", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  s.send("setboard 8/8/8/8/8/8/8/8 w - - 0 1");
  at = s.expect("Illegal position.\n", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  const std::string other = other_legal_move({"e2e4", reply}, "");
  s.set_clock(162000);
  s.send(other);
  at = s.expect("White: 4:49, Black: 2:29\nOpponent's move: move " + other + "\n", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  at = s.expect("time per move: ", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  s.set_clock(237000);
  at = s.expect("White: 4:49, Black: 1:14\nengine's move: move ", at);
  ASSERT_NE(at, std::string::npos) << s.output();

  // A new position is a new game at full clocks (the person's runs at once).
  at = s.expect("time for finding move to ponder: ", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  s.send("setboard rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq -");
  at = s.expect("    A   B   C   D   E   F   G   H\n", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  s.set_clock(247000);
  s.send("set");  // a move now could be the one the engine has just predicted
  at = s.expect("Clocks    : White 4:50, Black 5:00\n", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  s.send("quit");
  EXPECT_EQ(s.finish(), 0);
}

// "play" charges the side it moves for, whoever plays that side.
TEST(ConsoleClock, PlayChargesTheSideThatMoves) {
  engine_session s("", true);
  s.send("play -t 2");
  size_t at = s.expect("time per move: 2.00s\n");
  ASSERT_NE(at, std::string::npos) << s.output();
  s.set_clock(2500);
  at = s.expect("White: 4:58, Black: 5:00\nengine's move: move ", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  s.send("play -t 3");
  at = s.expect("time per move: 3.00s\n", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  s.set_clock(6000);
  at = s.expect("White: 4:58, Black: 4:57\nengine's move: move ", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  s.send("quit");
  EXPECT_EQ(s.finish(), 0);
}

// At the end of input a running command finishes, then the program ends.
TEST(ConsoleClock, EndOfInputLetsTheCommandFinish) {
  engine_session s("", true);
  s.send("play -t 1");
  s.close_input();
  size_t at = s.expect("depth = 5\n");
  ASSERT_NE(at, std::string::npos) << s.output();
  s.set_clock(1500);
  ASSERT_NE(s.expect("engine's move: move ", at), std::string::npos) << s.output();
  EXPECT_EQ(s.finish(), 0);

  const std::string out = run_engine(
      "setboard r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3\nplay -d 6\n");
  EXPECT_NE(out.find("depth = 6\n"), std::string::npos) << out;
  EXPECT_NE(out.find("engine's move: move "), std::string::npos) << out;
}

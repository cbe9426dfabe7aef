/*
 * Runs single command lines through xboard_command and console_command inside the test process and
 * checks what they do to the global settings, the board and the caller's flags. Those settings
 * outlive a call and a test, so every case first writes known values, then issues its line, then
 * compares. Where the reply matters, captured() collects the printed text for an exact match.
 * Refused input is checked as closely as accepted input: it must give the right message and leave
 * the settings as they were.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

#include "base/settings.h"
#include "game/xboard.h"
#include "game_fixture.h"
#include "search/time.h"
#include "shell/console.h"
#include "shell/loop.h"

// Input units differ by command while the stored times are milliseconds: "level" takes minutes or
// minutes:seconds plus an increment in seconds, "time" and "otim" take hundredths of a second,
// "st" whole seconds. So "level 40 1:05 3" gives a base of 65000 and an increment of 3000, and
// "time 6000" gives 60000. Digits below a millisecond are cut, not rounded: 1.2345 becomes 1234.
TEST(XboardSettings, TimeControlCommands) {
  struct Case {
    const char* line;
    // Expected values after the command, in the order the checks below read them. A row must list
    // all nine, so a command that disturbs a setting it has no business with also fails.
    int engine, opponent, base, moves, inc, ctrl, fixed, fixed_ms, depth;
    bool refused;  // answered with the error, nothing changed
  };
  // Each line starts from the same settings: 300000 both clocks, 40 moves in 300000,
  // no fixed time (1000), depth 40.
  const Case cases[] = {
      {"level 40 5 0", 300000, 300000, 300000, 40, 0, 1, 0, 1000, 40, false},
      {"level 0 2:30 0", 300000, 300000, 150000, 0, 0, 3, 0, 1000, 40, false},
      {"level 0 1 2", 300000, 300000, 60000, 0, 2000, 2, 0, 1000, 40, false},
      {"level 40 1:05 3", 300000, 300000, 65000, 40, 3000, 1, 0, 1000, 40, false},
      // Fractional increments, as xboard sends them for 10 s + 0.1 s.
      {"level 0 0:10 0.1", 300000, 300000, 10000, 0, 100, 2, 0, 1000, 40, false},
      {"level 0 2 0.5", 300000, 300000, 120000, 0, 500, 2, 0, 1000, 40, false},
      {"level 0 1 1.2345", 300000, 300000, 60000, 0, 1234, 2, 0, 1000, 40, false},
      // Text after the base time is ignored, as the protocol asks.
      {"level 40 25+5 0", 300000, 300000, 1500000, 40, 0, 1, 0, 1000, 40, false},
      {"level 0 1440 3600", 300000, 300000, 86400000, 0, 3600000, 2, 0, 1000, 40, false},
      {"level 1000 5 0", 300000, 300000, 300000, 1000, 0, 1, 0, 1000, 40, false},
      {"time 6000", 60000, 300000, 300000, 40, 0, 1, 0, 1000, 40, false},
      {"otim 123", 300000, 1230, 300000, 40, 0, 1, 0, 1000, 40, false},
      {"time 0", 0, 300000, 300000, 40, 0, 1, 0, 1000, 40, false},
      // A clock past its flag counts as empty; an absurd one as a day.
      {"time -250", 0, 300000, 300000, 40, 0, 1, 0, 1000, 40, false},
      {"otim -1", 300000, 0, 300000, 40, 0, 1, 0, 1000, 40, false},
      {"time 999999999", 86400000, 300000, 300000, 40, 0, 1, 0, 1000, 40, false},
      {"time 99999999999999999999", 300000, 300000, 300000, 40, 0, 1, 0, 1000, 40, true},
      {"st 10", 300000, 300000, 300000, 40, 0, 1, 1, 9500, 40, false},
      {"st 0", 300000, 300000, 300000, 40, 0, 1, 1, 0, 40, false},
      {"sd 7", 300000, 300000, 300000, 40, 0, 1, 0, 1000, 7, false},
      {"sd x", 300000, 300000, 300000, 40, 0, 1, 0, 1000, 40, false},
      // Refused: negative, over the bounds, unreadable or incomplete.
      {"level 40 -5 0", 300000, 300000, 300000, 40, 0, 1, 0, 1000, 40, true},
      {"level -40 5 0", 300000, 300000, 300000, 40, 0, 1, 0, 1000, 40, true},
      {"level 40 5 -1", 300000, 300000, 300000, 40, 0, 1, 0, 1000, 40, true},
      {"level 0 0:-5 0", 300000, 300000, 300000, 40, 0, 1, 0, 1000, 40, true},
      {"level 0 1441 0", 300000, 300000, 300000, 40, 0, 1, 0, 1000, 40, true},
      {"level 0 1440:01 0", 300000, 300000, 300000, 40, 0, 1, 0, 1000, 40, true},
      {"level 0 1 3600.5", 300000, 300000, 300000, 40, 0, 1, 0, 1000, 40, true},
      {"level 1001 5 0", 300000, 300000, 300000, 40, 0, 1, 0, 1000, 40, true},
      {"level 99999999999 5 0", 300000, 300000, 300000, 40, 0, 1, 0, 1000, 40, true},
      {"level 40 5", 300000, 300000, 300000, 40, 0, 1, 0, 1000, 40, true},
      {"level", 300000, 300000, 300000, 40, 0, 1, 0, 1000, 40, true},
      {"level x y z", 300000, 300000, 300000, 40, 0, 1, 0, 1000, 40, true},
      {"st -5", 300000, 300000, 300000, 40, 0, 1, 0, 1000, 40, true},
      {"st 86401", 300000, 300000, 300000, 40, 0, 1, 0, 1000, 40, true},
      {"st 1.5", 300000, 300000, 300000, 40, 0, 1, 0, 1000, 40, true},
      {"st", 300000, 300000, 300000, 40, 0, 1, 0, 1000, 40, true},
      {"time", 300000, 300000, 300000, 40, 0, 1, 0, 1000, 40, true},
      {"time 12x", 300000, 300000, 300000, 40, 0, 1, 0, 1000, 40, true},
      {"otim abc", 300000, 300000, 300000, 40, 0, 1, 0, 1000, 40, true},
  };
  game_test_reset();
  for (const Case& c : cases) {
    // Without this reset a row would inherit the one before: "st 0" leaves fixed_time at 1 and
    // fixed_move_time at 0, while the next row, "sd 7", expects 0 and 1000.
    engine_time = opponent_time = base_time = 300000;
    moves_per_session = 40;
    increment = 0;
    timectrl = 1;
    fixed_time = 0;
    fixed_move_time = 1000;
    max_depth = 40;
    board b = game_board("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    int started = 0, in_book = 1, ponder_done = 0, running = 1;
    char line[100];
    // The command works on a copy, so c.line stays intact for the expected error text and the
    // failure messages.
    snprintf(line, sizeof line, "%s", c.line);
    const std::string out =
        captured([&] { xboard_command(line, &b, started, in_book, ponder_done, running); });
    // The error repeats the whole line, not just the bad argument. An accepted line must print
    // nothing, and "sd x" also expects silence, with the depth still 40.
    EXPECT_EQ(out, c.refused ? "Error (invalid argument): " + std::string(c.line) + "\n" : "")
        << c.line;
    // "level" changes base_time but not the running clocks: after "level 0 1 2" the base is 60000
    // and both clocks still show 300000.
    EXPECT_EQ(engine_time, c.engine) << c.line;
    EXPECT_EQ(opponent_time, c.opponent) << c.line;
    EXPECT_EQ(base_time, c.base) << c.line;
    EXPECT_EQ(moves_per_session, c.moves) << c.line;
    EXPECT_EQ(increment, c.inc) << c.line;
    // Expected mode: 1 whenever a number of moves is given, even with an increment; with 0 moves
    // it is 2 with an increment and 3 without.
    EXPECT_EQ(timectrl, c.ctrl) << c.line;
    EXPECT_EQ(fixed_time, c.fixed) << c.line;
    // "st 10" is expected as 9500, half a second under the 10000 asked for, and "st 0" as 0 rather
    // than a negative time.
    EXPECT_EQ(fixed_move_time, c.fixed_ms) << c.line;
    EXPECT_EQ(max_depth, c.depth) << c.line;
  }
  max_depth = 40;
}

TEST(XboardSettings, NewAndFlags) {
  game_test_reset();
  // Black is to move here, so finding White to move later proves that "new" replaced the position.
  board b = game_board("8/8/4k3/8/8/8/4K3/8 b - - 0 1");
  int started = 0, in_book = 0, ponder_done = 0, running = 1;
  // These start values differ from the ones expected below, so a command that does nothing cannot
  // pass.
  engine_colour = WHITE;
  max_depth = 5;
  engine_time = opponent_time = 1;
  post_enabled = 0;
  ponder_enabled = 1;
  // "post" and "easy" come before "new" so that the checks also show both settings surviving it.
  for (const char* text : {"post", "easy", "new"}) {
    char line[100];
    snprintf(line, sizeof line, "%s", text);
    xboard_command(line, &b, started, in_book, ponder_done, running);
  }
  EXPECT_EQ(engine_colour, BLACK);
  EXPECT_EQ(started, 1);
  EXPECT_EQ(in_book, 1);
  EXPECT_EQ(ponder_done, 1);
  EXPECT_EQ(max_depth, 40);
  EXPECT_EQ(engine_time, 300000);
  EXPECT_EQ(opponent_time, 300000);
  EXPECT_EQ(post_enabled, 1);  // kept across "new"
  EXPECT_EQ(ponder_enabled, 0);
  EXPECT_EQ(b.half_move_number, 0);
  EXPECT_EQ(b.side_to_move, WHITE);
  char quit[] = "quit";
  // started is 1 by now, so the 0 expected after "quit" is a real change.
  xboard_command(quit, &b, started, in_book, ponder_done, running);
  EXPECT_EQ(running, 0);
  EXPECT_EQ(started, 0);
  // Puts the two globals back to their values from before the commands, for tests that run later
  // in the same process.
  ponder_enabled = 1;
  post_enabled = 0;
}

// "play -t" at the console: a negative or over-long time is refused before any
// search and leaves the time per move as it was.
TEST(ConsoleSettings, PlayTimeIsChecked) {
  game_test_reset();
  struct Case {
    const char* text;
    const char* answer;
  };
  // A minus sign gets the usage text, while a number that is too large gets its own message. 86401
  // is one second more than a day, and "+99999" shows that a leading plus does not get round the
  // limit.
  const Case cases[] = {
      {"play -t -5", "Command takes the form: play [-d depth] [-t time]\n"},
      {"play -t 86401", "Faulty time specified.\n"},
      {"play -t 99999999999999999999", "Faulty time specified.\n"},
      {"play -t +99999", "Faulty time specified.\n"},
  };
  for (const Case& c : cases) {
    const char* text = c.text;
    board b = game_board("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    fixed_time = 0;
    fixed_move_time = 1000;
    loop_state state;
    char line[100];
    snprintf(line, sizeof line, "%s", text);
    const std::string out = captured([&] { console_command(line, &b, state); });
    EXPECT_EQ(out, c.answer) << text;
    EXPECT_EQ(fixed_time, 0) << text;
    EXPECT_EQ(fixed_move_time, 1000) << text;
    // Still 0 means that no move was made on the board.
    EXPECT_EQ(b.half_move_number, 0) << text;
  }
}

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>

#include "game/xboard.h"
#include "game_fixture.h"
#include "search/time.h"
#include "shell/settings.h"

TEST(XboardSettings, TimeControlCommands) {
  struct Case {
    const char* line;
    int engine, opponent, base, moves, inc, ctrl, fixed, fixed_ms, depth;
  };
  // Each line starts from the same settings: 300000 both clocks, 40 moves in 300000,
  // no fixed time (1000), depth 40.
  const Case cases[] = {
      {"level 40 5 0", 300000, 300000, 300000, 40, 0, 1, 0, 1000, 40},
      {"level 0 2:30 0", 300000, 300000, 150000, 0, 0, 3, 0, 1000, 40},
      {"level 0 1 2", 300000, 300000, 60000, 0, 2000, 2, 0, 1000, 40},
      {"level 40 1:05 3", 300000, 300000, 65000, 40, 3000, 1, 0, 1000, 40},
      {"time 6000", 60000, 300000, 300000, 40, 0, 1, 0, 1000, 40},
      {"otim 123", 300000, 1230, 300000, 40, 0, 1, 0, 1000, 40},
      {"time 999999999", INT_MAX, 300000, 300000, 40, 0, 1, 0, 1000, 40},
      {"st 10", 300000, 300000, 300000, 40, 0, 1, 1, 9500, 40},
      {"st 0", 300000, 300000, 300000, 40, 0, 1, 1, -500, 40},
      {"sd 7", 300000, 300000, 300000, 40, 0, 1, 0, 1000, 7},
      {"sd x", 300000, 300000, 300000, 40, 0, 1, 0, 1000, 40},
  };
  game_test_reset();
  for (const Case& c : cases) {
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
    snprintf(line, sizeof line, "%s", c.line);
    const std::string out =
        captured([&] { xboard_command(line, &b, started, in_book, ponder_done, running); });
    EXPECT_EQ(out, "") << c.line;
    EXPECT_EQ(engine_time, c.engine) << c.line;
    EXPECT_EQ(opponent_time, c.opponent) << c.line;
    EXPECT_EQ(base_time, c.base) << c.line;
    EXPECT_EQ(moves_per_session, c.moves) << c.line;
    EXPECT_EQ(increment, c.inc) << c.line;
    EXPECT_EQ(timectrl, c.ctrl) << c.line;
    EXPECT_EQ(fixed_time, c.fixed) << c.line;
    EXPECT_EQ(fixed_move_time, c.fixed_ms) << c.line;
    EXPECT_EQ(max_depth, c.depth) << c.line;
  }
  max_depth = 40;
}

TEST(XboardSettings, NewAndFlags) {
  game_test_reset();
  board b = game_board("8/8/4k3/8/8/8/4K3/8 b - - 0 1");
  int started = 0, in_book = 0, ponder_done = 0, running = 1;
  engine_colour = WHITE;
  max_depth = 5;
  engine_time = opponent_time = 1;
  post_enabled = 0;
  ponder_enabled = 1;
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
  xboard_command(quit, &b, started, in_book, ponder_done, running);
  EXPECT_EQ(running, 0);
  EXPECT_EQ(started, 0);
  ponder_enabled = 1;
  post_enabled = 0;
}

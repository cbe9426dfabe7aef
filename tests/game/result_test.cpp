#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "board/fen.h"
#include "board/notation.h"
#include <cstring>
#include "base/settings.h"
#include "game/record.h"
#include "game/result.h"
#include "game_fixture.h"
#include "search/time.h"
#include "support/search_fixture.h"

namespace {

const char* const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

int64_t clock_now = 0;
int64_t test_clock() { return clock_now; }

}  // namespace

TEST(GameEnd, StatusOfPositions) {
  game_test_reset();
  struct Case {
    const char* fen;
    int status;
  };
  const Case cases[] = {
      {START, GAME_ON},
      {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", CHECKMATE},
      {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", STALEMATE},
      {"8/8/4k3/8/3b4/8/4KB2/8 w - - 0 1", INSUFFICIENT_MATERIAL},  // both on dark squares
      {"8/8/4k3/8/2b5/8/4KB2/8 w - - 0 1", GAME_ON},                // opposite colours
      {"8/8/4k3/8/3n4/8/4KN2/8 w - - 0 1", GAME_ON},                // knight against knight
      {"8/8/4k3/8/8/8/4KN2/8 w - - 0 1", INSUFFICIENT_MATERIAL},
      {"8/8/4k3/8/8/8/4KR2/8 w - - 0 1", GAME_ON},  // 10500 is not below 10500
      {"8/8/4k3/8/8/8/4K3/8 b - - 0 1", INSUFFICIENT_MATERIAL},
      {"8/8/4k3/8/8/8/4KP2/8 w - - 0 1", GAME_ON},
  };
  for (const Case& c : cases) {
    board b = game_board(c.fen);
    const board before = b;
    EXPECT_EQ(check_game_end(&b), c.status) << c.fen;
    EXPECT_EQ(memcmp(&before, &b, sizeof b), 0) << c.fen;
  }
}

TEST(GameEnd, FiftyMovesBeforeRepetitionButAfterMate) {
  game_test_reset();
  board b = game_board("8/8/4k3/8/8/8/4KR2/8 w - - 99 80");
  play_moves(&b, "f2f3");
  EXPECT_EQ(b.fifty_move_countdown, 0);
  EXPECT_EQ(check_game_end(&b), FIFTY_MOVES);
  // A mate given on the hundredth half-move still counts as mate.
  board m = game_board("6k1/5ppp/8/8/8/8/8/R5K1 w - - 99 80");
  play_moves(&m, "a1a8");
  EXPECT_EQ(check_game_end(&m), CHECKMATE);
}

TEST(GameEnd, ThirdOccurrenceIsRepetition) {
  game_test_reset();
  board b = game_board(START);
  play_moves(&b, "g1f3 g8f6 f3g1 f6g8");
  EXPECT_EQ(check_game_end(&b), GAME_ON);  // the start position twice
  play_moves(&b, "g1f3 g8f6 f3g1");
  EXPECT_EQ(check_game_end(&b), GAME_ON);
  play_moves(&b, "f6g8");
  EXPECT_EQ(check_game_end(&b), REPETITION);

}

TEST(GameRecord, GrowsAsTheGameGoesOn) {
  game_test_reset();
  board b = game_board(START);
  std::string shuffle;
  for (int i = 0; i < 11; i++) shuffle += "g1f3 g8f6 f3g1 f6g8 ";
  play_moves(&b, shuffle);  // 44 half-moves
  EXPECT_EQ(game_history_size, 160);
  EXPECT_EQ(thread_state.repetition_list_size, 160);
  // Every stored position is the one its move was made from.
  for (int i = 0; i < b.half_move_number; i++)
    EXPECT_EQ(game_history[i].position.half_move_number, i);

  // A long game keeps growing without losing entries.
  std::string longer;
  for (int i = 0; i < 60; i++) longer += "g1f3 g8f6 f3g1 f6g8 ";
  play_moves(&b, longer);
  EXPECT_EQ(b.half_move_number, 284);
  EXPECT_GE(game_history_size, b.half_move_number + max_depth + 20);
  for (int i = 0; i < b.half_move_number; i++)
    ASSERT_EQ(game_history[i].position.half_move_number, i);
}

// The human has thought 10 s over a move at the console: the clock line shows
// that under the human's colour, whichever colour the engine plays.
TEST(GameRecord, ConsoleClocksFollowTheColours) {
  struct Case {
    int engine;
    const char* fen;
    const char* human_move;
    const char* clocks;
  };
  const Case cases[] = {
      {BLACK, START, "e2e4", "White: 4:50, Black: 5:00\n"},
      {WHITE, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", "e7e5",
       "White: 5:00, Black: 4:50\n"},
  };
  for (const Case& c : cases) {
    game_test_reset();
    xboard_mode = 0;
    engine_colour = c.engine;
    board b = game_board(c.fen);
    set_clock_source(test_clock);
    engine_time = opponent_time = 300000;
    engine_clock_start = -1;
    clock_now = 1000;
    start_opponent_clock();
    clock_now = 11000;
    move m{};
    ASSERT_TRUE(parse_coordinate_move(c.human_move, &b, &m));
    const std::string out = captured([&] { record_move(&b, &m, "Opponent's move"); });
    EXPECT_NE(out.find(c.clocks), std::string::npos) << out;
    stop_opponent_clock();
    set_clock_source(nullptr);
  }
  xboard_mode = 1;
}

TEST(GameRecord, MoveAnnouncedInXboardMode) {
  game_test_reset();
  board b = game_board(START);
  engine_colour = WHITE;
  move m{};
  std::string out;
  ASSERT_TRUE(parse_coordinate_move("e2e4", &b, &m));
  out = captured([&] { record_move(&b, &m, "engine's move", true); });
  EXPECT_EQ(out, "move e2e4\nengine's move: move e2e4\n");
  ASSERT_TRUE(parse_coordinate_move("e7e5", &b, &m));
  out = captured([&] { record_move(&b, &m, "Opponent's move"); });
  EXPECT_EQ(out, "Opponent's move: move e7e5\n");
  // A move for the engine's side that the engine did not choose is not its move.
  ASSERT_TRUE(parse_coordinate_move("g1f3", &b, &m));
  out = captured([&] { record_move(&b, &m, "Opponent's move"); });
  EXPECT_EQ(out, "Opponent's move: move g1f3\n");
}

TEST(HandleMoveLine, AnswersAndMessages) {
  game_test_reset();
  struct Case {
    int xboard;
    int started;
    const char* line;
    int answer;
    const char* printed;  // the last line printed
  };
  const Case cases[] = {
      {0, 0, "e2e4", 0, "Illegal move (No game started): e2e4\n"},
      {0, 1, "hello", 0, "Command could not be interpreted. Press '?' for help.\n"},
      {1, 1, "hello", 0, "Error (unknown command): hello\n"},
      {1, 1, "?", 0, "Error (unknown command): ?\n"},
      {0, 1, "e2e5", 0, "Illegal move: e2e5\n"},
      {1, 0, "e2e5", 0, "Illegal move: e2e5\n"},
      {1, 1, "e2e4", 1, "Opponent's move: move e2e4\n"},
      {1, 1, "Nf3", 1, "Opponent's move: move g1f3\n"},
      {1, 0, "e2e4", 0, "Opponent's move: move e2e4\n"},  // force mode: made, not answered
  };
  // The side not to move is in check: no move, least of all the king's capture.
  {
    board b = game_board("4k3/8/8/8/8/8/8/4R1K1 w - - 0 1");
    int started = 1, ponder_done = 1;
    char line[] = "e1e8";
    std::string out = captured([&] { EXPECT_EQ(handle_move_line(line, &b, started, ponder_done), 0); });
    EXPECT_EQ(out, "Illegal move: e1e8\n");
    EXPECT_EQ(b.piece[BLACK][KING], 1ULL << 4);
  }
  for (const Case& c : cases) {
    xboard_mode = c.xboard;
    board b = game_board(START);
    int started = c.started;
    int ponder_done = 1;
    char line[100];
    snprintf(line, sizeof line, "%s", c.line);
    int answer = -1;
    std::string out = captured([&] { answer = handle_move_line(line, &b, started, ponder_done); });
    EXPECT_EQ(answer, c.answer) << c.line;
    const size_t last = out.rfind('\n', out.size() - 2);
    EXPECT_EQ(out.substr(last == std::string::npos ? 0 : last + 1), c.printed) << c.line;
    EXPECT_EQ(ponder_done, c.answer || strstr(c.printed, "Opponent") ? 0 : 1) << c.line;
  }
}

// The mate is announced either way; only a running game is recorded in
// "log.result" (moves in force mode are no game of ours).
TEST(HandleMoveLine, MateByTheOpponentEndsTheGame) {
  for (const int running : {1, 0}) {
    game_test_reset();
    remove("log.result");
    board b = game_board("rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq - 0 2");
    engine_colour = WHITE;
    int started = running, ponder_done = 0;
    char line[] = "d8h4";
    std::string out = captured([&] { EXPECT_EQ(handle_move_line(line, &b, started, ponder_done), 0); });
    EXPECT_EQ(started, 0);
    EXPECT_NE(out.find("0-1 {Black mates}\n"), std::string::npos);
    std::ifstream f("log.result");
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, running ? "Quelmark 0.80 ZQ lost.\n" : "") << "running " << running;
    remove("log.result");
  }
}

// The opponent's move makes the third occurrence: the engine, to move, claims
// the draw when its evaluation is 0 or below and plays on when it stands better.
TEST(HandleMoveLine, RepetitionIsClaimedOnlyWhenItSuitsUs) {
  struct Case {
    const char* fen;  // the engine (White) a queen up, then a queen down
    bool claimed;
  };
  const Case cases[] = {
      {"4k1n1/8/8/8/8/8/8/3QK1N1 w - - 0 1", false},
      {"3qk1n1/8/8/8/8/8/8/4K1N1 w - - 0 1", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    search_test_init();  // evaluate needs the pawn hash table
    game_test_reset();
    remove("log.result");
    engine_colour = WHITE;
    board b = game_board(c.fen);
    play_moves(&b, "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1");
    int started = 1, ponder_done = 1;
    char line[] = "f6g8";  // the set-up position for the third time
    int answer = -1;
    const std::string out = captured([&] { answer = handle_move_line(line, &b, started, ponder_done); });
    EXPECT_EQ(check_game_end(&b), REPETITION);
    EXPECT_EQ(out.find("1/2-1/2 {Draw by repetition}\n") != std::string::npos, c.claimed) << out;
    EXPECT_EQ(started, c.claimed ? 0 : 1);
    EXPECT_EQ(answer, c.claimed ? 0 : 1);
    std::ifstream f("log.result");
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, c.claimed ? "1/2-1/2 {Draw by repetition}\n" : "");
    remove("log.result");
  }
}

/*
 * Gives the game tests a fresh game record, boards set from FEN and ways to replay coordinate
 * moves. legal_moves_from works on its own copy and only answers yes or no, while play_moves
 * changes the caller's board through record_move.
 */
#include "game_fixture.h"

#include <sstream>

#include "base/settings.h"
#include "board/fen.h"
#include "board/legal.h"
#include "board/makemove.h"
#include "board/notation.h"
#include "game/poll.h"
#include "game/record.h"
#include "game/result.h"
#include "support/board_fixture.h"

void game_test_reset() {
  board_test_init();
  // The old record is freed before the sizes change and the new one is allocated after.
  free_game_record();
  game_history_size = 100;
  thread_state.repetition_list_size = 100;
  alloc_game_record();
  register_search_hooks();  // as command_loop does: input polls and depth reports
  xboard_mode = 1;  // no board diagrams in the output
  engine_colour = BLACK;
  max_depth = 40;
}

board game_board(const char* fen) {
  board b{};
  testing::internal::CaptureStdout();
  set_board_from_fen(&b, fen);
  testing::internal::GetCapturedStdout();
  return b;
}

bool legal_moves_from(board b, const std::vector<std::string>& moves) {
  for (const std::string& text : moves) {
    move m{};
    if (!parse_coordinate_move(text.c_str(), &b, &m) || !is_legal_move(&m, &b)) return false;
    make_move(&b, &m, 0);
  }
  return true;
}

std::vector<std::string> text_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

void play_moves(board* b, const std::string& moves) {
  std::istringstream in(moves);
  std::string text;
  while (in >> text) {
    move m{};
    // A failed ASSERT leaves only play_moves, so the calling test runs on with the moves played so
    // far.
    ASSERT_TRUE(parse_coordinate_move(text.c_str(), b, &m)) << text;
    ASSERT_TRUE(is_legal_move(&m, b)) << text;
    captured([&] { record_move(b, &m, "test"); });
  }
}

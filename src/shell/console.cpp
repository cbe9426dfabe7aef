#include "shell/console.h"

#include <cstring>

#include "board/fen.h"
#include "game/result.h"
#include "game/turn.h"
#include "search/picker.h"
#include "search/time.h"
#include "shell/settings.h"

namespace {

// "setboard" and one separating character come before the FEN text.
const char* setboard_argument(const char* line) { return strlen(line) >= 9 ? line + 9 : ""; }

}  // namespace

void console_command(char* line, board* b, loop_state& state) {
  // Commands in matching order; rows not listed here join with the game's issue.
  // 1 "xboard", 2 "hist"
  if (strcmp(line, "quit") == 0) {  // 3
    state.loop_running = 0;
    return;
  }
  // 4 "help", 5 "?"
  if (strcmp(line, "show") == 0) {  // 6
    print_board(b);
    return;
  }
  // 7 "enginewhite", 8 "testsuite", 9 "perft"
  if (strncmp(line, "setboard", 8) == 0) {  // 10
    set_board_from_fen(b, setboard_argument(line));
    clear_move_history();
    print_board(b);
    return;
  }
  // 11 "play", 12 "humanwhite", 13 "dumpa", 14 "engineblack", 15 "humanblack",
  // 16 "start", 17 "set"
  if (line[0] == '\0') return;
  if (handle_move_line(line, b, state.game_started, state.ponder_done) == 1) {
    // The engine replies on its own clock.
    stop_opponent_clock();
    start_engine_clock();
    engine_turn(b, state.game_started, max_depth, state.in_book, TURN_MOVE, state.ponder_done);
    stop_engine_clock();
    start_opponent_clock();
  }
}

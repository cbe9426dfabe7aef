// xboard lines handed to the protocol matcher as the idle loop hands them.
#include <cstdlib>

#include "board/selftest.h"
#include "game/xboard.h"
#include "harness.h"
#include "shell/loop.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  harness_init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static board b;
  harness_reset(&b, 1);
  // A fresh loop_state for each input keeps its game, book and ponder flags from reaching the next
  // one; the static board is refilled by harness_reset instead.
  loop_state state;
  for (const std::string& l : harness_lines(data, size)) {
    char* line = harness_text(reinterpret_cast<const uint8_t*>(l.data()), l.size());
    xboard_command(line, &b, state.game_started, state.in_book, state.ponder_done,
                   state.loop_running);
    free(line);
    harness_cap_time();
    if (!harness_board_ok(&b, false)) harness_fail("a command left an inconsistent board");
    // Tested after the board check, so the line that ends the loop is verified too; the lines
    // behind it are dropped.
    if (!state.loop_running) break;
  }
  return 0;
}

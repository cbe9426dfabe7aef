// Console lines handed to the command matcher as the idle loop hands them;
// a line that switches to xboard mode sends the rest to the xboard table.
#include <cstdlib>
#include <cstring>

#include "base/settings.h"
#include "board/selftest.h"
#include "game/xboard.h"
#include "harness.h"
#include "shell/console.h"

namespace {

// Any number in the line above limit.
bool number_above(const char* line, long limit) {
  for (const char* p = line; *p; p++)
    if (strtol(p, nullptr, 10) > limit) return true;
  return false;
}

// Lines whose work grows without bound with their argument: a suite file the
// input names, perft beyond depth 2 (a crowded set-up position makes depth 3
// millions of nodes under the sanitizers), "play -t" for weeks, and "bench"
// (thirty searches on tables of its own, seconds under the sanitizers); and
// "save", which writes the file the input names.
bool skipped(const char* line) {
  if (strncmp(line, "testsuite", 9) == 0 || strncmp(line, "bench", 5) == 0) return true;
  if (strncmp(line, "save", 4) == 0) return true;
  if (strncmp(line, "perft", 5) == 0) return number_above(line + 5, 2);
  if (strncmp(line, "play", 4) == 0) return number_above(line + 4, 1000000);
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  harness_init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static board b;
  harness_reset(&b, 0);
  loop_state state;
  for (const std::string& l : harness_lines(data, size)) {
    char* line = harness_text(reinterpret_cast<const uint8_t*>(l.data()), l.size());
    if (xboard_mode)
      xboard_command(line, &b, state.game_started, state.in_book, state.ponder_done,
                     state.loop_running);
    else if (!skipped(line))
      console_command(line, &b, state);
    free(line);
    harness_cap_time();
    if (!harness_board_ok(&b, false)) harness_fail("a command left an inconsistent board");
    if (!state.loop_running) break;
  }
  return 0;
}

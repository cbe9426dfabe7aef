// UCI lines handed to the protocol table as the idle loop hands them, and to
// what a running search does with a line (thinking and pondering).
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "base/input.h"
#include "base/settings.h"
#include "game/uci.h"
#include "harness.h"
#include "search/state.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  harness_init();
  uci_output_fd = open("/dev/null", O_WRONLY);
  // No interface is there to send "stop": input has ended, so every search
  // stops at its first poll, as it does when a GUI goes away.
  input_closed.store(1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static board b;
  harness_reset(&b, 0);
  uci_mode = 1;
  int running = 1;
  // Options and game as a fresh run has them (the last input may have changed them).
  for (const char* line : {"stop", "debug off", "setoption name OwnBook value true",
                           "setoption name Ponder value false",
                           "setoption name Move Overhead value 0", "ucinewgame"})
    uci_command(line, &b, running);
  const std::vector<std::string> lines = harness_lines(data, size, INPUT_LONG_LINE);
  for (size_t i = 0; i < lines.size(); i++) {
    char* line = harness_text(reinterpret_cast<const uint8_t*>(lines[i].data()), lines[i].size());
    // Every other line also as it would reach a search.
    if (i % 2) {
      search_state = i % 4 == 1 ? SEARCH_THINKING : SEARCH_PONDERING;
      search_aborted = 0;
      uci_search_line(line);
      search_state = 0;
      search_aborted = 0;
    }
    // "bench": thirty searches on tables of its own, seconds under the sanitizers.
    if (!strstr(line, "bench")) uci_command(line, &b, running);
    free(line);
    harness_cap_time();
    if (!harness_board_ok(&b, false)) harness_fail("a command left an inconsistent board");
    if (!running) break;
  }
  uci_mode = 0;
  return 0;
}

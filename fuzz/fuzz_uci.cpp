// UCI lines handed to the protocol table as the idle loop hands them, and to
// what a running search does with a line (thinking and pondering).
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "game/uci.h"
#include "harness.h"
#include "search/state.h"
#include "shell/input.h"
#include "shell/loop.h"
#include "shell/settings.h"

namespace {

// The longest line UCI mode takes (a long game's "position ... moves").
constexpr size_t LONGEST = 4096;

// Lines split at newlines, a trailing carriage return dropped.
std::vector<std::string> uci_lines(const uint8_t* data, size_t size) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i <= size; i++) {
    if (i < size && data[i] != '\n') {
      line.push_back(static_cast<char>(data[i]));
      continue;
    }
    if (i == size && line.empty()) break;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() <= LONGEST) lines.push_back(line);
    line.clear();
  }
  return lines;
}

void run(const char* line, board* b, int& running) { uci_command(line, b, running); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  harness_init();
  uci_output_fd = open("/dev/null", O_WRONLY);
  // No interface is there to send "stop": a search that waits for one ends.
  input_closed.store(1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static board b;
  harness_reset(&b, 0);
  uci_mode = 1;
  int running = 1;
  // The options and the game the last input left behind.
  for (const char* line : {"stop", "debug off", "setoption name OwnBook value true",
                           "setoption name Ponder value false",
                           "setoption name Move Overhead value 0", "ucinewgame"})
    run(line, &b, running);
  const std::vector<std::string> lines = uci_lines(data, size);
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
    run(line, &b, running);
    free(line);
    harness_cap_time();
    if (!harness_board_ok(&b, false)) harness_fail("a command left an inconsistent board");
    if (!running) break;
  }
  uci_mode = 0;
  return 0;
}

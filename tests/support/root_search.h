// Whole root searches for tests: a fresh engine state, the clock frozen (or
// ticking by call), the output captured and the root list kept.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/board.h"
#include "search/root.h"

// A position set up on a freshly reset engine (tables cleared, fixed seed,
// pondering and thinking output off, frozen clock).
board root_board(const char* fen);

struct root_run {
  int state = 0;
  int depth = 0;
  int64_t nodes_last = 0;
  int64_t nodes_earlier = 0;
  std::string output;
  std::vector<root_move_entry> list;  // the scores handed back
};

// Builds the root list of b and runs iterative_deepening on it under a
// started engine clock. poll_first makes the very first node poll the clock
// (the poll interval counted across the 32-bit wrap).
root_run run_root(board* b, int depth_limit, int mode, bool poll_first = false);

// From now on each reading of the clock advances it by step ms (0 freezes it).
void root_clock_step(int step);

// Coordinate text of a root entry.
std::string root_entry_text(const root_move_entry& e);

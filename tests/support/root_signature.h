// The fixed position set and depth of the search signature, shared by
// bench_search, the training run and the test that guards the signature.
// The program's own "bench" (shell/bench.h) owns them; these are its names
// for the benchmarks, which link no test code.
#pragma once

#include <cstdint>

// What the callers set up and search with besides.
#include "base/settings.h"
#include "board/board.h"
#include "board/fen.h"
#include "board/legal.h"
#include "board/tables.h"
#include "game/record.h"
#include "search/hash.h"
#include "search/iterate.h"
#include "search/picker.h"
#include "search/state.h"
#include "search/stats.h"
#include "search/time.h"
#include "shell/bench.h"

namespace root_signature {

constexpr int DEPTH = BENCH_DEPTH;
constexpr unsigned SEED = BENCH_SEED;
inline constexpr auto& POSITIONS = BENCH_POSITIONS;
constexpr int POSITION_COUNT = BENCH_POSITION_COUNT;

inline void reset_engine() { bench_reset(); }

// Nodes of a search of fen to depth with lines principal variations; -1 for
// a FEN that does not set up. seconds, when given, receives the time of the
// search alone.
inline int64_t position_nodes(const char* fen, int depth, double* seconds = nullptr, int lines = 1) {
  return bench_position_nodes(fen, depth, seconds, lines);
}

}  // namespace root_signature

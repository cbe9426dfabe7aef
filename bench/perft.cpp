// Leaves per second of the console perft path from the start position, and
// of a few other positions of the perft suite (suites/perft.epd); then of
// the bulk counter of UCI's "go perft" one ply deeper.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "base/settings.h"
#include "board/count.h"
#include "board/fen.h"
#include "board/tables.h"
#include "eval/eval_tables.h"
#include "game/record.h"
#include "search/hash.h"
#include "search/perft.h"
#include "search/picker.h"

namespace {

// Leaf counting is timed on positions whose counts are known, so a run checks correctness as well
// as speed. main sets up the tables, the game record and the killer table, then takes CASES
// through perft and FAST_CASES through leaf_count. Each round sets up a fresh board before its
// clock starts, and the best rate of a case is reported. A wrong count is printed and remembered
// for the exit status, but the remaining rounds still run.
struct bench_case {
  const char* fen;
  int depth;
  uint64_t expected;
};

const bench_case CASES[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 5, 4865609},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 4, 4085603},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 5, 674624},
};

// The bulk counter, as "go perft" runs it.
const bench_case FAST_CASES[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 6, 119060324},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 5, 193690690},
    {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", 5, 8146062},
};

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
  srand(1);
  init_tables();
  init_eval_tables();
  alloc_hash_tables();
  alloc_game_record();
  alloc_killer_table(max_depth);
  int failures = 0;
  for (const bench_case& c : CASES) {
    // The best round is kept because other load on the machine can only slow a run down.
    double best = 0;
    for (int r = 0; r < rounds; r++) {
      board b{};
      set_board_from_fen(&b, c.fen);
      // Done in every round so that none profits from history left by the one before, and ahead of
      // the clock so that it costs no measured time.
      clear_move_history();
      const auto start = std::chrono::steady_clock::now();
      const int nodes = perft(&b, c.depth);
      const double s =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      // The cast makes a negative count a huge unsigned number, which cannot match the expected
      // one.
      if (static_cast<uint64_t>(nodes) != c.expected) {
        printf("WRONG COUNT %d (expected %llu) for %s\n", nodes,
               static_cast<unsigned long long>(c.expected), c.fen);
        failures++;
      }
      // A span of zero gives rate 0 instead of a division by zero. For example, 4865609 leaves in
      // 0.5 s give 9731218 per second, printed as 9.73 million.
      const double rate = s > 0 ? nodes / s : 0;
      if (rate > best) best = rate;
      printf("  %d leaves in %.3f s\n", nodes, s);
    }
    printf("depth %d %s: best %.2f million leaves per second\n\n", c.depth, c.fen, best / 1e6);
  }
  for (const bench_case& c : FAST_CASES) {
    double best = 0;
    for (int r = 0; r < rounds; r++) {
      board b{};
      set_board_from_fen(&b, c.fen);
      const auto start = std::chrono::steady_clock::now();
      const uint64_t nodes = leaf_count(&b, c.depth);
      const double s =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (nodes != c.expected) {
        printf("WRONG COUNT %llu (expected %llu) for %s\n", static_cast<unsigned long long>(nodes),
               static_cast<unsigned long long>(c.expected), c.fen);
        failures++;
      }
      const double rate = s > 0 ? static_cast<double>(nodes) / s : 0;
      if (rate > best) best = rate;
      printf("  %llu leaves in %.3f s\n", static_cast<unsigned long long>(nodes), s);
    }
    printf("bulk count, depth %d %s: best %.2f million leaves per second\n\n", c.depth, c.fen,
           best / 1e6);
  }
  free_killer_table();
  free_game_record();
  free_hash_tables();
  // failures counts rounds, so one bad position can add several. Folding it to 1 keeps a large
  // count from wrapping to 0 in the exit status.
  return failures ? 1 : 0;
}

// Training run of the profile-guided build: searches every Win at Chess
// position to a fixed depth and counts perft from two positions, so the
// profile sees the search, the evaluation and the move generator at work.
// The release build compiles the engine a second time from what this run
// recorded. It is deterministic (fixed depth, frozen clock, fixed seed).
//   bench_train [depth]: search depth (default 7).
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "../tests/support/root_signature.h"
#include "quiet_stdout.h"
#include "search/perft.h"

int main(int argc, char** argv) {
  const int depth = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const char* path = QUELMARK_SUITES_DIR "/wac.epd";
  FILE* suite = std::fopen(path, "r");
  if (!suite) {
    std::perror(path);
    return 1;
  }
  // The engine's own output would only fill the build log.
  quiet_stdout quiet;
  if (!quiet.ready()) {
    std::perror("bench_train");
    return 1;
  }
  quiet.mute();

  int positions = 0;
  int64_t nodes = 0;
  char line[4096];
  while (std::fgets(line, sizeof line, suite)) {
    // The first four fields of an EPD line are those of a FEN.
    char placement[100], side[4], castling[8], passant[4];
    if (std::sscanf(line, "%99s %3s %7s %3s", placement, side, castling, passant) != 4) continue;
    char fen[160];
    std::snprintf(fen, sizeof fen, "%s %s %s %s 0 1", placement, side, castling, passant);
    const int64_t n = root_signature::position_nodes(fen, depth);
    if (n < 0) continue;
    nodes += n;
    positions++;
  }
  std::fclose(suite);

  const char* const perft_positions[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
  };
  int64_t leaves = 0;
  for (const char* fen : perft_positions) {
    root_signature::reset_engine();
    board b{};
    set_board_from_fen(&b, fen);
    leaves += perft(&b, 4);
  }

  quiet.speak();
  std::printf("trained on %d positions to depth %d (%lld nodes) and %lld perft leaves\n", positions,
              depth, static_cast<long long>(nodes), static_cast<long long>(leaves));
  return positions > 0 ? 0 : 1;
}

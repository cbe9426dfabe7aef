// Search signature and speed: total nodes of the fixed position set searched
// to the fixed depth, and the nodes per second of those searches.
//   bench_search [rounds]: searches the set that many times (default 1) and
// gives the median and the best of the rounds' speeds, for a noisy machine.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "../tests/support/root_signature.h"
#include "quiet_stdout.h"

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
  // The engine's own output would drown the result.
  quiet_stdout quiet;
  if (!quiet.ready()) {
    std::perror("bench_search");
    return 1;
  }

  int64_t total = 0;
  int64_t per_position[root_signature::POSITION_COUNT];
  std::vector<double> rates;
  for (int r = 0; r < rounds; r++) {
    total = 0;
    double seconds = 0;
    for (int i = 0; i < root_signature::POSITION_COUNT; i++) {
      quiet.mute();
      double search_seconds = 0;
      per_position[i] = root_signature::position_nodes(root_signature::POSITIONS[i],
                                                       root_signature::DEPTH, &search_seconds);
      quiet.speak();
      seconds += search_seconds;
      total += per_position[i];
    }
    rates.push_back(seconds > 0 ? total / seconds : 0.0);
    if (rounds > 1) std::printf("round %d: %.3f s, %.0f nodes per second\n", r + 1, seconds, rates.back());
  }

  for (int i = 0; i < root_signature::POSITION_COUNT; i++)
    std::printf("%2d %12lld  %s\n", i + 1, static_cast<long long>(per_position[i]),
                root_signature::POSITIONS[i]);
  std::printf("signature: %lld (depth %d, %d positions)\n", static_cast<long long>(total),
              root_signature::DEPTH, root_signature::POSITION_COUNT);
  std::sort(rates.begin(), rates.end());
  if (rounds > 1) std::printf("best of %d rounds: %.0f nodes per second\n", rounds, rates.back());
  std::printf("time: %.3f s\n", total / rates[rates.size() / 2]);
  std::printf("nodes per second: %.0f\n", rates[rates.size() / 2]);
  return 0;
}

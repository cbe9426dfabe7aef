// Lazy SMP scaling: the signature positions searched with 1, 2, 4 and 8
// threads (or the counts given), first for a fixed time each (nodes per
// second over all threads), then to a fixed depth (time to depth).
//   bench_smp [seconds per position] [depth] [thread counts ...]
// Defaults: 1 s, depth 10, threads 1 2 4 8. Pin the run to as many distinct
// cores as the largest count (taskset -c ...).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "../tests/support/root_signature.h"
#include "quiet_stdout.h"
#include "search/threads.h"

namespace {

struct outcome {
  double seconds;
  int64_t nodes;
  int depth;
};

// One search of fen: to depth, or for ms milliseconds when ms > 0.
outcome search(const char* fen, int depth, int ms) {
  root_signature::reset_engine();
  set_clock_source(nullptr);
  if (ms > 0) {
    fixed_time = 1;
    fixed_move_time = ms;
  }
  board b{};
  set_board_from_fen(&b, fen);
  root_move_entry* list = nullptr;
  int count = 0;
  build_root_move_list(&b, &list, &count);
  int reached = 0;
  int64_t last = 0, earlier = 0;
  start_engine_clock();
  const auto start = std::chrono::steady_clock::now();
  iterative_deepening(&b, list, count, depth, MODE_THINK, &reached, &last, &earlier, 0);
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  stop_engine_clock();
  free_root_move_list(list);
  fixed_time = 0;
  return {s, static_cast<int64_t>(thread_state.nodes_searched), reached};
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 1.0;
  const int depth = argc > 2 ? std::atoi(argv[2]) : 10;
  std::vector<int> counts;
  for (int i = 3; i < argc; i++) counts.push_back(std::clamp(std::atoi(argv[i]), 1, MAX_SEARCH_THREADS));
  if (counts.empty()) counts = {1, 2, 4, 8};
  quiet_stdout quiet;
  if (!quiet.ready()) {
    std::perror("bench_smp");
    return 1;
  }
  // Positions with a forced mate or a lone piece end at once: the first 24.
  const int positions = std::min(24, root_signature::POSITION_COUNT);

  std::vector<double> rate(counts.size()), to_depth(counts.size());
  std::vector<std::vector<double>> times(counts.size());
  for (size_t k = 0; k < counts.size(); k++) {
    set_search_threads(counts[k]);
    int64_t nodes = 0;
    double spent = 0;
    for (int i = 0; i < positions; i++) {
      quiet.mute();
      const outcome o = search(root_signature::POSITIONS[i], 99, static_cast<int>(seconds * 1000));
      quiet.speak();
      nodes += o.nodes;
      spent += o.seconds;
    }
    rate[k] = spent > 0 ? nodes / spent : 0;
    for (int i = 0; i < positions; i++) {
      quiet.mute();
      const outcome o = search(root_signature::POSITIONS[i], depth, 0);
      quiet.speak();
      times[k].push_back(o.seconds);
    }
    std::printf("threads %3d: %12.0f nodes per second (x%.2f), depth %d in %.3f s median, %.3f s total\n",
                counts[k], rate[k], rate[k] / rate[0], depth, median(times[k]),
                [&] { double t = 0; for (double x : times[k]) t += x; return t; }());
  }
  for (size_t k = 1; k < counts.size(); k++) {
    std::vector<double> speedup;
    for (int i = 0; i < positions; i++)
      if (times[k][i] > 0) speedup.push_back(times[0][i] / times[k][i]);
    std::printf("threads %3d against %d: time to depth %d, median speed-up x%.2f over %d positions\n",
                counts[k], counts[0], depth, median(speedup), positions);
  }
  set_search_threads(1);
  return 0;
}

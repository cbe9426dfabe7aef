// Lazy SMP scaling: the signature positions searched with 1, 2, 4 and 8
// threads (or the counts given), first for a fixed time each (nodes per
// second over all threads), then to a fixed depth (time to depth).
//   bench_smp [seconds per position] [depth] [thread counts ...] [--rounds N] [--no-pin] [--hash MB]
// Defaults: 0.25 s, depth 12, threads 1 2 4 8, 2 rounds, the start-up
// tables (--hash: a transposition table of MB for every count); 0 seconds
// or depth 0 skips that part. Run it under taskset -c with at least as many cores as
// the largest count. Depth 12 takes the single thread about 1.4 s a
// position: long enough that starting and stopping the helpers (well under
// a millisecond) weighs nothing, short enough for rounds.
//
// The cores of a virtual machine change speed from one second to the next,
// so the counts take turns: every position is searched with each count in
// a row (the order turning from position to position), and that over
// several rounds, so that each count sees the same noise. The threads are
// pinned to distinct cores of those allowed (the benchmark's doing; the
// engine never pins), the main thread to the next core from position to
// position: every count uses every core alike, and a core slow for a while
// does not weigh on the single thread alone. With --no-pin and several
// counts the pool is rebuilt for every search and each new thread starts
// where the scheduler puts it (slower than a pool kept from search to
// search); one count alone keeps its pool.
#include <sched.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <vector>

#include "../tests/support/root_signature.h"
#include "quiet_stdout.h"
#include "search/root.h"
#include "search/threads.h"

namespace {

struct outcome {
  double seconds;
  int64_t nodes;
  int depth;
  double stopping;  // from the depth's end until every helper is idle
};

// The time to depth is taken inside a search without a depth limit, as in a
// game: with one the helpers would run out of depths before the main thread.
double started = 0;
int wanted_depth = 0;
double reached_after = 0;

double now_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void depth_done(board*, int depth, int, const root_move_entry*, int) {
  if (depth < wanted_depth || reached_after > 0) return;
  reached_after = now_seconds() - started;
  search_aborted = 1;
}

// One search of fen: to depth, or for ms milliseconds when ms > 0.
int hash_mb = 0;  // 0: the start-up size

outcome search(const char* fen, int depth, int ms) {
  root_signature::reset_engine();
  if (hash_mb > 0) resize_hash_tables(hash_mb);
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
  wanted_depth = ms > 0 ? 0 : depth;
  reached_after = 0;
  search_depth_report = ms > 0 ? nullptr : depth_done;
  start_engine_clock();
  started = now_seconds();
  iterative_deepening(&b, list, count, ms > 0 ? depth : max_depth, MODE_THINK, &reached, &last, &earlier, 0);
  double s = now_seconds() - started;
  const int64_t nodes = nodes_all_threads();
  // The search returns with the helpers still unwinding; the stop is over
  // when they are idle.
  wait_for_helpers();
  double stopping = 0;
  // A search that ended before the depth (a mate found) counts as it ran.
  if (ms <= 0 && reached_after > 0) {
    stopping = now_seconds() - started - reached_after;
    s = reached_after;
  }
  search_depth_report = nullptr;
  stop_engine_clock();
  free_root_move_list(list);
  fixed_time = 0;
  return {s, nodes, reached, stopping};
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The cores this process may run on, as taskset left them.
std::vector<int> allowed_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::vector<int> cores;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return cores;
  for (int c = 0; c < CPU_SETSIZE; c++)
    if (CPU_ISSET(c, &set)) cores.push_back(c);
  return cores;
}

// Every thread of the process on a core of its own: the main thread on the
// first from offset, the helpers (in the order the kernel lists them) on the
// next ones.
void pin_threads(const std::vector<int>& cores, size_t offset) {
  if (cores.empty()) return;
  const pid_t self = getpid();
  std::vector<pid_t> others;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d)) {
      const pid_t tid = static_cast<pid_t>(std::atoi(e->d_name));
      if (tid > 0 && tid != self) others.push_back(tid);
    }
    closedir(d);
  }
  std::sort(others.begin(), others.end());
  auto pin = [&](pid_t tid, size_t i) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cores[(offset + i) % cores.size()], &one);
    sched_setaffinity(tid, sizeof one, &one);
  };
  pin(self, 0);
  for (size_t i = 0; i < others.size(); i++) pin(others[i], i + 1);
}

void unpin_threads(const std::vector<int>& cores) {
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int c : cores) CPU_SET(c, &set);
  sched_setaffinity(0, sizeof set, &set);
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 0.25;
  int depth = 12;
  int rounds = 2;
  bool pin = true;
  std::vector<int> counts;
  int plain = 0;
  for (int i = 1; i < argc; i++) {
    if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (!std::strcmp(argv[i], "--hash") && i + 1 < argc) {
      hash_mb = std::max(1, std::atoi(argv[++i]));
    } else if (!std::strcmp(argv[i], "--no-pin")) {
      pin = false;
    } else if (plain == 0) {
      seconds = std::atof(argv[i]);
      plain++;
    } else if (plain == 1) {
      depth = std::atoi(argv[i]);
      plain++;
    } else {
      counts.push_back(std::clamp(std::atoi(argv[i]), 1, MAX_SEARCH_THREADS));
    }
  }
  if (counts.empty()) counts = {1, 2, 4, 8};
  const std::vector<int> cores = allowed_cores();
  quiet_stdout quiet;
  if (!quiet.ready()) {
    std::perror("bench_smp");
    return 1;
  }
  // Positions with a forced mate or a lone piece end at once: the first 24.
  const int positions = std::min(24, root_signature::POSITION_COUNT);
  const size_t kinds = counts.size();
  std::printf("%d positions, %d rounds, %.3f s each, depth %d, %zu cores allowed%s\n", positions,
              rounds, seconds, depth, cores.size(), pin ? ", threads pinned" : "");
  std::fflush(stdout);

  // Runs fn(k, i) for every count k and position i, the counts in turn.
  auto interleaved = [&](auto&& fn) {
    for (int r = 0; r < rounds; r++)
      for (int i = 0; i < positions; i++)
        for (size_t j = 0; j < kinds; j++) {
          const size_t k = (j + static_cast<size_t>(i + r)) % kinds;
          set_search_threads(counts[k]);
          if (pin) pin_threads(cores, static_cast<size_t>(i + r * positions));
          quiet.mute();
          fn(k, i, r);
          quiet.speak();
        }
  };

  // Nodes per second: per round, nodes over time for each count.
  std::vector<std::vector<int64_t>> nodes(kinds, std::vector<int64_t>(static_cast<size_t>(rounds)));
  std::vector<std::vector<double>> spent(kinds, std::vector<double>(static_cast<size_t>(rounds)));
  if (seconds > 0)
    interleaved([&](size_t k, int i, int r) {
      const outcome o = search(root_signature::POSITIONS[i], 99, static_cast<int>(seconds * 1000));
      nodes[k][static_cast<size_t>(r)] += o.nodes;
      spent[k][static_cast<size_t>(r)] += o.seconds;
    });
  // Time to depth: per position, the total over the rounds.
  std::vector<std::vector<double>> times(kinds, std::vector<double>(static_cast<size_t>(positions)));
  std::vector<double> stopping(kinds);
  if (depth > 0)
    interleaved([&](size_t k, int i, int) {
      const outcome o = search(root_signature::POSITIONS[i], depth, 0);
      times[k][static_cast<size_t>(i)] += o.seconds;
      stopping[k] = std::max(stopping[k], o.stopping);
    });
  if (pin) unpin_threads(cores);

  auto rate = [&](size_t k, int r) {
    return spent[k][static_cast<size_t>(r)] > 0 ? nodes[k][static_cast<size_t>(r)] / spent[k][static_cast<size_t>(r)] : 0;
  };
  for (size_t k = 0; k < kinds; k++) {
    int64_t all_nodes = 0;
    double all_time = 0, all_nodes0 = 0, all_time0 = 0;
    std::vector<double> ratios;
    for (int r = 0; r < rounds; r++) {
      all_nodes += nodes[k][static_cast<size_t>(r)];
      all_time += spent[k][static_cast<size_t>(r)];
      all_nodes0 += static_cast<double>(nodes[0][static_cast<size_t>(r)]);
      all_time0 += spent[0][static_cast<size_t>(r)];
      if (rate(0, r) > 0) ratios.push_back(rate(k, r) / rate(0, r));
    }
    const double mean_rate = all_time > 0 ? all_nodes / all_time : 0;
    const double base = all_time0 > 0 ? all_nodes0 / all_time0 : 0;
    double total = 0;
    for (double t : times[k]) total += t;
    std::printf("threads %3d:", counts[k]);
    if (seconds > 0)
      std::printf(" %11.0f nodes/s x%.2f (rounds: median x%.2f, range x%.2f-x%.2f)", mean_rate,
                  base > 0 ? mean_rate / base : 0, median(ratios),
                  ratios.empty() ? 0 : *std::min_element(ratios.begin(), ratios.end()),
                  ratios.empty() ? 0 : *std::max_element(ratios.begin(), ratios.end()));
    if (depth > 0)
      std::printf("%s depth %d: %.3f s median, %.2f s total, stop at most %.2f ms",
                  seconds > 0 ? ";" : "", depth, median(times[k]) / rounds, total / rounds,
                  stopping[k] * 1000);
    std::printf("\n");
  }
  if (depth > 0)
    for (size_t k = 1; k < kinds; k++) {
      std::vector<double> speedup;
      double t0 = 0, tk = 0;
      for (int i = 0; i < positions; i++) {
        t0 += times[0][static_cast<size_t>(i)];
        tk += times[k][static_cast<size_t>(i)];
        if (times[k][static_cast<size_t>(i)] > 0)
          speedup.push_back(times[0][static_cast<size_t>(i)] / times[k][static_cast<size_t>(i)]);
      }
      std::printf("threads %3d against %d: time to depth %d, median speed-up x%.2f over %d positions "
                  "(total time x%.2f)\n",
                  counts[k], counts[0], depth, median(speedup), positions, tk > 0 ? t0 / tk : 0);
    }
  set_search_threads(1);
  return 0;
}

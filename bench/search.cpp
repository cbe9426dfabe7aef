// Search signature and speed: total nodes of the fixed position set searched
// to the fixed depth, and the nodes per second of those searches.
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "../tests/support/root_signature.h"

int main() {
  // The engine's own output would drown the result.
  std::fflush(stdout);
  const int saved_stdout = dup(1);
  const int null_fd = open("/dev/null", O_WRONLY);
  if (saved_stdout < 0 || null_fd < 0) {
    std::perror("bench_search");
    return 1;
  }

  int64_t total = 0;
  double seconds = 0;
  int64_t per_position[root_signature::POSITION_COUNT];
  for (int i = 0; i < root_signature::POSITION_COUNT; i++) {
    std::fflush(stdout);
    dup2(null_fd, 1);
    double search_seconds = 0;
    per_position[i] = root_signature::position_nodes(root_signature::POSITIONS[i],
                                                     root_signature::DEPTH, &search_seconds);
    std::fflush(stdout);
    dup2(saved_stdout, 1);
    seconds += search_seconds;
    total += per_position[i];
  }
  close(null_fd);

  for (int i = 0; i < root_signature::POSITION_COUNT; i++)
    std::printf("%2d %12lld  %s\n", i + 1, static_cast<long long>(per_position[i]),
                root_signature::POSITIONS[i]);
  std::printf("signature: %lld (depth %d, %d positions)\n", static_cast<long long>(total),
              root_signature::DEPTH, root_signature::POSITION_COUNT);
  std::printf("time: %.3f s\n", seconds);
  std::printf("nodes per second: %.0f\n", seconds > 0 ? total / seconds : 0.0);
  return 0;
}

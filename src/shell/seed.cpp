/*
 * Seeds rand from the clock's whole seconds, so runs within one second share a sequence; a failed
 * clock read leaves it unseeded.
 */
#include "shell/seed.h"

#include <sys/time.h>

#include <cstdio>
#include <cstdlib>

#include "base/log.h"

void seed_random() {
  timeval now;
  if (gettimeofday(&now, nullptr) != 0) {
    report_system_error("Could not get system time.");
    return;
  }
  int seed = static_cast<int>(now.tv_sec);
  char text[100];
  snprintf(text, sizeof text, "Random seed: %d\n", seed);
  write_log(text);
  srand(static_cast<unsigned>(seed));
}

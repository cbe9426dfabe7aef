// The stress driver against the program of this build (the sanitizer build
// runs it under ASan/UBSan): hostile lines, quit at odd moments, pings during
// searches, commands during pondering. Fixed seed; every case has a hang guard.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/paths.h"

namespace {

struct run_result {
  int status = -1;
  std::string output;
};

run_result run_stress(const std::string& arguments) {
  const std::string command = "python3 '" + source_dir() + "/scripts/stress.py' --binary '" +
                              quelmark_binary() + "' " + arguments + " 2>&1";
  run_result r;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return r;
  char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, p)) > 0) r.output.append(chunk, n);
  const int status = pclose(p);
  if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
  return r;
}

}  // namespace

TEST(Stress, EveryCaseOnceWithAFixedSeed) {
  if (system("python3 -c '' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
  const run_result r = run_stress("--quick --seed 1 --case-timeout 90");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("stress: 16 cases run, 0 failed"), std::string::npos) << r.output;
}

// A line over 98 characters while the engine looked for a move to predict used
// to leave that search running for ever, deaf to every later line.
TEST(Stress, OverlongLineWhilePonderingIsAnswered) {
  if (system("python3 -c '' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
  const run_result r = run_stress("--seed 2 --rounds 3 --case overlong_pondering --case-timeout 60");
  EXPECT_EQ(r.status, 0) << r.output;
}

// The games again with eight threads (under the thread sanitizer in its build):
// quit and stop at odd moments, pings and commands during searches, ponder hits
// and misses, option changes between and during searches.
TEST(Stress, GamesWithEightThreads) {
  if (system("python3 -c '' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
  const run_result r = run_stress(
      "--seed 3 --rounds 1 --threads 8 --case-timeout 120 --case quit_thinking --case quit_pondering "
      "--case pings_during_search --case new_force_pondering --case uci_isready_and_stop "
      "--case uci_quit --case uci_option_changes");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("stress: 7 cases run, 0 failed"), std::string::npos) << r.output;
}

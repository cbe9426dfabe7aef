// The bench command in a running session works on tables of its own: a search
// after it is the search that would have run without it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "board/fen.h"
#include "search/hash.h"
#include "search/time.h"
#include "shell/bench.h"
#include "support/root_search.h"

namespace {

// Two searches of one game, the bench between them or not.
root_run second_search(bool bench_between) {
  const char* opening = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
  board first = root_board(opening);
  // Keys of the game's own, unlike the bench's.
  std::srand(7);
  draw_zobrist_keys();
  EXPECT_TRUE(set_board_from_fen(&first, opening));
  board second;
  std::memset(&second, 0, sizeof second);
  EXPECT_TRUE(set_board_from_fen(&second, "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4"));
  run_root(&first, 6, MODE_THINK);
  if (bench_between) {
    const int null = open("/dev/null", O_WRONLY);
    bench_command(3, null);
    close(null);
    root_clock_step(0);  // the bench leaves the real clock, as the program has it
  }
  return run_root(&second, 6, MODE_THINK);
}

TEST(Bench, CommandLeavesTheGameAsItWas) {
  const root_run without = second_search(false);
  const root_run with = second_search(true);
  EXPECT_EQ(with.nodes_last, without.nodes_last);
  EXPECT_EQ(with.nodes_earlier, without.nodes_earlier);
  EXPECT_EQ(with.output, without.output);
  ASSERT_EQ(with.list.size(), without.list.size());
  for (size_t i = 0; i < with.list.size(); i++) EXPECT_EQ(with.list[i].score, without.list[i].score);
}

}  // namespace

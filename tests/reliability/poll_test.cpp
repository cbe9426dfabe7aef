// What a running search does with a line over 98 characters.
#include <gtest/gtest.h>

#include "game/poll.h"
#include "search/state.h"
#include "shell/input.h"

namespace {

struct outcome {
  int state;
  int aborted;
  int still_waiting;
};

outcome poll_overlong(int state) {
  board b{};
  search_state = state;
  search_aborted = 0;
  input_buffer[0] = '\0';
  input_overlong = 1;
  input_ready.store(1);
  poll_input(&b);
  outcome o{search_state, search_aborted, input_ready.load()};
  input_ready.store(0);
  input_overlong = 0;
  search_state = 0;
  search_aborted = 0;
  return o;
}

}  // namespace

// The line is always left for the command loop. On the opponent's time the
// search must stop for it: no clock would end it, and a search that no longer
// looks at input never saw a later line (it spun for ever).
TEST(PollInput, OverlongLineStopsASearchOnTheOpponentsTime) {
  for (int state : {SEARCH_FINDING_PONDER_MOVE, SEARCH_PONDERING}) {
    SCOPED_TRACE(state);
    const outcome o = poll_overlong(state);
    EXPECT_EQ(o.state, SEARCH_ABORTED | SEARCH_INPUT_DEFERRED);
    EXPECT_EQ(o.aborted, 1);
    EXPECT_EQ(o.still_waiting, 1);
  }
  // Thinking on our own move the clock ends the search; the line waits.
  const outcome o = poll_overlong(SEARCH_THINKING);
  EXPECT_EQ(o.state, SEARCH_THINKING | SEARCH_INPUT_DEFERRED);
  EXPECT_EQ(o.aborted, 0);
  EXPECT_EQ(o.still_waiting, 1);
}

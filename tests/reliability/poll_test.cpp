// What a running search does with waiting input: a line over 98 characters,
// and "quit" or the end of input behind a line left for after the move.
#include <gtest/gtest.h>

#include "base/input.h"
#include "base/settings.h"
#include "game/poll.h"
#include "search/state.h"

namespace {

struct outcome {
  int state;
  int aborted;
  int still_waiting;
};

// Polls once with the given lines waiting (nullptr: an overlong line) and,
// when closed, the end of input after them.
outcome poll_with(int state, std::initializer_list<const char*> lines, bool closed = false) {
  board b{};
  input_reset();
  for (const char* l : lines) input_push(l ? l : "", l ? 0 : 1);
  if (closed) input_end();
  search_state = state;
  search_aborted = 0;
  testing::internal::CaptureStdout();
  poll_input(&b);
  testing::internal::GetCapturedStdout();
  int waiting = 0;
  for (input_line l; input_peek(&l); input_take()) waiting++;
  outcome o{search_state, search_aborted, waiting};
  input_reset();
  search_state = 0;
  search_aborted = 0;
  return o;
}

}  // namespace

// The line is always left for the command loop. On the opponent's time the
// search must stop for it: no clock would end it, and a search that no longer
// looks at input never saw a later line (it spun for ever).
// The reader queues its last line and then ends input. The loop asks
// whether input is exhausted with two loads; a reader that takes its last
// steps between them must not make the loop end with that line unread.
TEST(PollInput, TheLastLineIsNeverLostToTheEndOfInput) {
  input_reset();
  input_exhausted_between_loads = [] {
    if (!input_closed.load()) {
      input_push("last", 0);
      input_end();
    }
  };
  const bool exhausted = input_exhausted();
  input_exhausted_between_loads = nullptr;
  EXPECT_FALSE(exhausted && input_ready.load()) << "input ended with a line still waiting";
  // Once the reader is done: exhausted only when no line waits.
  input_reset();
  input_push("last", 0);
  input_end();
  EXPECT_FALSE(input_exhausted());
  input_reset();
  input_end();
  EXPECT_TRUE(input_exhausted());
  input_reset();
}

TEST(PollInput, OverlongLineStopsASearchOnTheOpponentsTime) {
  for (int state : {SEARCH_FINDING_PONDER_MOVE, SEARCH_PONDERING}) {
    SCOPED_TRACE(state);
    const outcome o = poll_with(state, {nullptr});
    EXPECT_EQ(o.state, SEARCH_ABORTED | SEARCH_INPUT_DEFERRED);
    EXPECT_EQ(o.aborted, 1);
    EXPECT_EQ(o.still_waiting, 1);
  }
  // Thinking on our own move the clock ends the search; the line waits.
  const outcome o = poll_with(SEARCH_THINKING, {nullptr});
  EXPECT_EQ(o.state, SEARCH_THINKING | SEARCH_INPUT_DEFERRED);
  EXPECT_EQ(o.aborted, 0);
  EXPECT_EQ(o.still_waiting, 1);
}

// A ping while thinking waits for the move and the search looks at no more
// input; "quit" or the end of input behind it still stops the search, and
// every line is left, in order, for the loop.
TEST(PollInput, QuitAndEndOfInputAreNeverHeldBack) {
  xboard_mode = 1;
  const struct {
    const char* name;
    int state;
    std::initializer_list<const char*> lines;
    bool closed;
    int want_state, want_aborted, want_waiting;
  } cases[] = {
      {"ping alone is left for after the move", SEARCH_THINKING | SEARCH_INPUT_DEFERRED,
       {"ping 7"}, false, SEARCH_THINKING | SEARCH_INPUT_DEFERRED, 0, 1},
      {"quit behind a deferred ping", SEARCH_THINKING | SEARCH_INPUT_DEFERRED, {"ping 7", "quit"},
       false, SEARCH_ABORTED | SEARCH_INPUT_DEFERRED, 1, 2},
      {"end of input behind a deferred ping", SEARCH_THINKING | SEARCH_INPUT_DEFERRED, {"ping 7"},
       true, SEARCH_ABORTED | SEARCH_INPUT_DEFERRED, 1, 1},
      {"quit behind a setting while thinking", SEARCH_THINKING, {"otim 100", "quit"}, false,
       SEARCH_ABORTED | SEARCH_INPUT_DEFERRED, 1, 2},
      {"end of input while thinking", SEARCH_THINKING, {}, true,
       SEARCH_ABORTED | SEARCH_INPUT_DEFERRED, 1, 0},
      {"quit behind the opponent's move while pondering", SEARCH_PONDERING, {"e2e4", "quit"},
       false, SEARCH_ABORTED | SEARCH_INPUT_DEFERRED, 1, 2},
      {"a setting alone is taken", SEARCH_THINKING, {"otim 100"}, false, SEARCH_THINKING, 0, 0},
      {"a stopped search stays as it was", SEARCH_ABORTED | SEARCH_PREDICTION_MISSED, {"quit"},
       false, SEARCH_ABORTED | SEARCH_PREDICTION_MISSED, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const outcome o = poll_with(c.state, c.lines, c.closed);
    EXPECT_EQ(o.state, c.want_state);
    EXPECT_EQ(o.aborted, c.want_aborted);
    EXPECT_EQ(o.still_waiting, c.want_waiting);
  }
  xboard_mode = 0;
}

// At the console a line waits for the engine's own move, and stops a search on
// the person's time so that the loop answers it as between searches. The end of
// input lets a search of a running command finish; "quit" does not.
TEST(PollInput, ConsoleLinesWaitForTheLoop) {
  const struct {
    const char* name;
    int state;
    std::initializer_list<const char*> lines;
    bool closed;
    int want_state, want_aborted, want_waiting;
  } cases[] = {
      {"show while thinking", SEARCH_THINKING, {"show"}, false,
       SEARCH_THINKING | SEARCH_INPUT_DEFERRED, 0, 1},
      {"end of input while thinking", SEARCH_THINKING, {}, true, SEARCH_THINKING, 0, 0},
      {"end of input behind a line while thinking", SEARCH_THINKING, {"hist"}, true,
       SEARCH_THINKING | SEARCH_INPUT_DEFERRED, 0, 1},
      {"quit while thinking", SEARCH_THINKING, {"quit"}, true,
       SEARCH_ABORTED | SEARCH_INPUT_DEFERRED, 1, 1},
      {"show while pondering", SEARCH_PONDERING, {"show"}, false,
       SEARCH_ABORTED | SEARCH_INPUT_DEFERRED, 1, 1},
      {"an illegal move while finding the move to predict", SEARCH_FINDING_PONDER_MOVE, {"Qb5"},
       false, SEARCH_ABORTED | SEARCH_INPUT_DEFERRED, 1, 1},
      {"an empty line while pondering", SEARCH_PONDERING, {""}, false,
       SEARCH_ABORTED | SEARCH_INPUT_DEFERRED, 1, 1},
      {"end of input while pondering", SEARCH_PONDERING, {}, true,
       SEARCH_ABORTED | SEARCH_INPUT_DEFERRED, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const outcome o = poll_with(c.state, c.lines, c.closed);
    EXPECT_EQ(o.state, c.want_state);
    EXPECT_EQ(o.aborted, c.want_aborted);
    EXPECT_EQ(o.still_waiting, c.want_waiting);
  }
}

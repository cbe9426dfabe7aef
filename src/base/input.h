// The input thread and the hand-over of input lines to the main thread.
//
// The reader thread blocks on standard input and reads ahead into a queue of
// at most INPUT_QUEUE_LINES lines. The main thread takes them one at a time,
// in the order they came: input_peek copies the oldest waiting line without
// taking it, input_take removes it. A consumer that leaves a line (the search
// leaving a command for the command loop) simply does not take it; no line is
// delivered twice and none is lost. While it has nothing to do, the main thread
// blocks in input_wait.
//
// "quit" and the end of input are known as soon as the reader meets them,
// however many lines wait before them (input_quit_pending), so a search can
// stop for them at its next poll. The reader reads nothing after "quit".
//
// Lines hold at most 98 characters; a longer one is delivered empty with its
// overlong flag set, a carriage return before the newline is dropped, and a last
// line without a newline is delivered at the end of input. UCI mode takes
// longer lines (a long game's "position ... moves"): up to INPUT_LONG_LINE
// characters the whole text is kept beside the queue, for input_peek_text.
//
// All functions are for the main thread, except where a test feeds lines
// through input_push instead of a reader thread.
#pragma once

#include <atomic>
#include <string>

constexpr int INPUT_BUFFER_SIZE = 100;  // a line holds at most 98 characters
constexpr int INPUT_QUEUE_LINES = 64;
constexpr int INPUT_LONG_LINE = 16382;  // characters of the longest line UCI mode takes

struct input_line {
  char text[INPUT_BUFFER_SIZE];
  // 0, or 1: longer than 98 characters (text is ""; input_peek_text has the
  // line), or 2: longer than INPUT_LONG_LINE too (nothing is kept).
  int overlong;
};

// Set while at least one line waits: a test without a lock, for the search.
extern std::atomic<int> input_ready;
// Set once standard input has ended or failed: no line comes after those waiting.
extern std::atomic<int> input_closed;

// Starts the reader thread; prints "Search thread started\n" and answers 1, or
// prints the system error and answers 0.
int start_input_thread();
// Stops the reader thread (without waiting for standard input) and joins it.
void stop_input_thread();

// Copies the oldest waiting line into *line; false when none waits.
bool input_peek(input_line* line);
// The whole text of the oldest waiting line, also one over 98 characters (""
// when even INPUT_LONG_LINE is too short for it); false when none waits.
bool input_peek_text(std::string* text, int* overlong);
// Removes the oldest waiting line (the one input_peek showed); nothing if none.
void input_take();
// Blocks until a line waits or input has ended, or at most timeout_ms
// milliseconds when that is not negative.
void input_wait(int timeout_ms = -1);
// A "quit" line waits (anywhere in the queue), or input has ended.
bool input_quit_pending();
// Some waiting line (anywhere in the queue, overlong ones aside) answers true
// to match.
bool input_any_waiting(bool (*match)(const char* line));
// A "quit" line waits (anywhere in the queue).
bool input_quit_line_waiting();

// Queues a line as the reader does (a text over 98 characters as an overlong
// line); false when the queue is full. The reader's own path, and how tests
// feed lines without a thread.
bool input_push(const char* text, int overlong);
// Ends input as the reader does at the end of standard input.
void input_end();
// Forgets every waiting line and the end of input (tests, and a fresh loop).
void input_reset();

// Tests only: runs between the two loads of input_exhausted, where the
// reader may queue its last line and end input.
extern void (*input_exhausted_between_loads)();

// True once every line has been taken and input has ended: the main thread,
// when idle, then ends as after "quit".
// The end of input is read first: the reader queues its last line before it
// marks the end, so a line queued then is seen by the second load.
inline bool input_exhausted() {
  if (input_closed.load(std::memory_order_acquire) == 0) return false;
  if (input_exhausted_between_loads) input_exhausted_between_loads();
  return input_ready.load(std::memory_order_acquire) == 0;
}

// The console's prompt ">" on standard error, without a newline: owed once for
// each line read (at most one is owed), and shown once the program has said
// what it has to say: at once, or when the program falls silent (in the
// command loop, or in a search on the person's time), so that nothing the
// program prints lands behind it. Main thread only.
void prompt_owed();
void show_owed_prompt();
// Something must be printed while the prompt is out: its line ends first, and
// the prompt is owed again.
void break_prompt_line();

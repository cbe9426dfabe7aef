// The input thread and the lock-free hand-over of one line to the main thread.
#pragma once

#include <atomic>

constexpr int INPUT_BUFFER_SIZE = 100;  // a line holds at most 98 characters

// Written by the input thread only while input_ready is clear; read by a consumer only
// after an acquire load of input_ready has seen it set.
extern char input_buffer[INPUT_BUFFER_SIZE];
// Set (release) by the input thread after it stored a line; cleared (release) by the
// consumer after it copied the line out.
extern std::atomic<int> input_ready;
extern std::atomic<int> input_thread_running;

// Set (release) once standard input has ended or failed; no further line will come.
// The input thread ends by itself then; stop_input_thread still joins it.
extern std::atomic<int> input_closed;
// Part of the hand-over like input_buffer: 1 when the delivered line was longer than
// 98 characters. Such a line is delivered empty (input_buffer = "") so that a consumer
// which ignores this flag sees a harmless empty line.
extern int input_overlong;

// Starts input_thread; prints "Search thread started\n" and answers 1, or prints the
// system error and answers 0.
int start_input_thread();
// Clears input_thread_running and joins the thread.
void stop_input_thread();

// True once every delivered line has been taken and input has ended: the main thread,
// when idle, then ends as after "quit". A ponder search that polls input should also
// stop on this, since no opponent move can come any more.
inline bool input_exhausted() {
  return input_ready.load(std::memory_order_acquire) == 0 &&
         input_closed.load(std::memory_order_acquire) != 0;
}

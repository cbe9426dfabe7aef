#include "shell/input.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "shell/log.h"

char input_buffer[INPUT_BUFFER_SIZE];
std::atomic<int> input_ready{0};
std::atomic<int> input_thread_running{0};
std::atomic<int> input_closed{0};
int input_overlong = 0;

namespace {

constexpr int MAX_LINE = INPUT_BUFFER_SIZE - 2;

pthread_t reader;
bool reader_started = false;

// One byte from standard input; false at end of input or on a read error. read(2)
// rather than stdio so the reader never holds a stream lock the main thread may need.
bool read_byte(char* c) {
  for (;;) {
    ssize_t n = read(STDIN_FILENO, c, 1);
    if (n == 1) return true;
    if (n < 0 && errno == EINTR) continue;
    return false;
  }
}

// Reads one line into input_buffer without its newline (and without a trailing
// carriage return). A longer line is consumed whole and delivered empty with
// input_overlong set. Answers false when input ended before any byte of a line.
bool read_line() {
  char text[INPUT_BUFFER_SIZE];
  int len = 0;
  bool overlong = false;
  bool any = false;
  char c;
  while (read_byte(&c)) {
    any = true;
    if (c == '\n') break;
    if (len < MAX_LINE + 1)
      text[len++] = c;
    else
      overlong = true;
  }
  if (!any) return false;
  if (len > 0 && text[len - 1] == '\r') len--;
  if (len > MAX_LINE) overlong = true;
  if (overlong) len = 0;
  memcpy(input_buffer, text, len);
  input_buffer[len] = '\0';
  input_overlong = overlong ? 1 : 0;
  return true;
}

void* input_thread(void*) {
  while (input_thread_running.load(std::memory_order_relaxed)) {
    // 1. Read only while no line is waiting: the buffer belongs to us then.
    if (!input_ready.load(std::memory_order_acquire)) {
      if (!read_line()) {
        input_closed.store(1, std::memory_order_release);
        break;
      }
      input_ready.store(1, std::memory_order_release);
    }
    // 2. Idle.
    usleep(50);
  }
  return nullptr;
}

}  // namespace

int start_input_thread() {
  input_thread_running.store(1, std::memory_order_relaxed);
  int rc = pthread_create(&reader, nullptr, input_thread, nullptr);
  if (rc != 0) {
    errno = rc;
    report_system_error("Couldn't start search thread.");
    input_thread_running.store(0, std::memory_order_relaxed);
    return 0;
  }
  reader_started = true;
  printf("Search thread started\n");
  return 1;
}

void stop_input_thread() {
  input_thread_running.store(0, std::memory_order_relaxed);
  if (!reader_started) return;
  reader_started = false;
  int rc = pthread_join(reader, nullptr);
  if (rc != 0) {
    errno = rc;
    report_system_error("Error while exiting the input thread.\n");
    return;
  }
  printf("Input thread exited gracefully.\n");
}

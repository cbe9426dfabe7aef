#include "base/input.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "base/log.h"

std::atomic<int> input_ready{0};
std::atomic<int> input_closed{0};
void (*input_exhausted_between_loads)() = nullptr;

namespace {

constexpr int MAX_LINE = INPUT_BUFFER_SIZE - 2;

// The queue and everything below it are guarded by queue_mutex; input_ready,
// input_closed and quit_waiting mirror it for tests without the lock.
std::mutex queue_mutex;
std::condition_variable line_waiting;  // the main thread: a line, or the end of input
std::condition_variable room_free;     // the reader: room in the queue, or stop
input_line queue[INPUT_QUEUE_LINES];
std::string long_text[INPUT_QUEUE_LINES];  // the whole text of an overlong line
int queue_head = 0;
int queue_count = 0;
int quit_lines = 0;  // "quit" lines in the queue
bool stopping = false;
std::atomic<int> quit_waiting{0};

pthread_t reader;
bool reader_started = false;
// stop_input_thread writes a byte here to end the reader's wait on standard input.
int wake_pipe[2] = {-1, -1};

bool is_quit(const input_line& l) { return !l.overlong && strcmp(l.text, "quit") == 0; }

void publish_locked() {
  input_ready.store(queue_count > 0 ? 1 : 0, std::memory_order_release);
  quit_waiting.store(quit_lines > 0 ? 1 : 0, std::memory_order_release);
}

void push_locked(const input_line& l, std::string&& whole) {
  const int slot = (queue_head + queue_count) % INPUT_QUEUE_LINES;
  queue[slot] = l;
  long_text[slot] = std::move(whole);
  queue_count++;
  if (is_quit(l)) quit_lines++;
  publish_locked();
  line_waiting.notify_all();
}

// The reader's hand-over: waits for room; false once the thread is to stop.
bool deliver(const input_line& l, std::string&& whole) {
  std::unique_lock<std::mutex> lock(queue_mutex);
  room_free.wait(lock, [] { return queue_count < INPUT_QUEUE_LINES || stopping; });
  if (stopping) return false;
  push_locked(l, std::move(whole));
  return true;
}

// The queue entry for a line of len characters.
input_line entry_for(const char* text, size_t len, std::string* whole) {
  input_line l{};
  if (len <= static_cast<size_t>(MAX_LINE)) {
    memcpy(l.text, text, len);
  } else if (len <= static_cast<size_t>(INPUT_LONG_LINE)) {
    l.overlong = 1;
    whole->assign(text, len);
  } else {
    l.overlong = 2;
  }
  return l;
}

// Waits until standard input can be read (data, its end or an error); false
// when stop_input_thread asked the reader to end.
bool wait_for_input() {
  if (wake_pipe[0] < 0) return true;  // no pipe: the blocking read is the wait
  for (;;) {
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
    const int n = poll(fds, 2, -1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return true;  // let read report it
    if (fds[1].revents) return false;
    if (fds[0].revents) return true;
  }
}

// Assembles lines from the bytes of standard input.
struct line_builder {
  char text[INPUT_LONG_LINE + 2];
  int len = 0;
  bool too_long = false;
  bool any = false;

  void add(char c) {
    any = true;
    if (len < INPUT_LONG_LINE + 1)
      text[len++] = c;
    else
      too_long = true;
  }
  input_line finish(std::string* whole) {
    if (len > 0 && text[len - 1] == '\r') len--;
    const size_t n = too_long ? static_cast<size_t>(INPUT_LONG_LINE) + 1 : static_cast<size_t>(len);
    const input_line l = entry_for(text, n, whole);
    len = 0;
    too_long = false;
    any = false;
    return l;
  }
};

void* input_thread(void*) {
  char chunk[4096];
  ssize_t have = 0, at = 0;
  line_builder line;
  for (;;) {
    if (at == have) {
      if (!wait_for_input()) return nullptr;
      have = read(STDIN_FILENO, chunk, sizeof chunk);
      at = 0;
      if (have < 0 && errno == EINTR) {
        have = 0;
        continue;
      }
      if (have <= 0) {
        // End of input (or a read error): a last line without its newline counts.
        std::string whole;
        if (line.any) {
          const input_line l = line.finish(&whole);
          if (!deliver(l, std::move(whole))) return nullptr;
        }
        input_end();
        return nullptr;
      }
    }
    const char c = chunk[at++];
    if (c != '\n') {
      line.add(c);
      continue;
    }
    std::string whole;
    const input_line l = line.finish(&whole);
    if (!deliver(l, std::move(whole))) return nullptr;
    // "quit" ends the run: nothing after it is wanted, and the thread must not
    // sit in a read the shut-down would wait for.
    if (is_quit(l)) return nullptr;
  }
}

}  // namespace

bool input_push(const char* text, int overlong) {
  std::string whole;
  input_line l{};
  if (overlong)
    l.overlong = overlong;
  else
    l = entry_for(text, strlen(text), &whole);
  std::lock_guard<std::mutex> lock(queue_mutex);
  if (queue_count == INPUT_QUEUE_LINES) return false;
  push_locked(l, std::move(whole));
  return true;
}

void input_end() {
  std::lock_guard<std::mutex> lock(queue_mutex);
  input_closed.store(1, std::memory_order_release);
  line_waiting.notify_all();
}

void input_reset() {
  std::lock_guard<std::mutex> lock(queue_mutex);
  queue_head = 0;
  queue_count = 0;
  quit_lines = 0;
  for (std::string& t : long_text) t.clear();
  stopping = false;
  input_closed.store(0, std::memory_order_release);
  publish_locked();
}

bool input_peek(input_line* line) {
  std::lock_guard<std::mutex> lock(queue_mutex);
  if (queue_count == 0) return false;
  *line = queue[queue_head];
  return true;
}

bool input_peek_text(std::string* text, int* overlong) {
  std::lock_guard<std::mutex> lock(queue_mutex);
  if (queue_count == 0) return false;
  const input_line& l = queue[queue_head];
  *overlong = l.overlong;
  *text = l.overlong ? long_text[queue_head] : std::string(l.text);
  return true;
}

void input_take() {
  std::lock_guard<std::mutex> lock(queue_mutex);
  if (queue_count == 0) return;
  if (is_quit(queue[queue_head])) quit_lines--;
  long_text[queue_head].clear();
  queue_head = (queue_head + 1) % INPUT_QUEUE_LINES;
  queue_count--;
  publish_locked();
  room_free.notify_all();
}

void input_wait(int timeout_ms) {
  std::unique_lock<std::mutex> lock(queue_mutex);
  const auto ready = [] {
    return queue_count > 0 || input_closed.load(std::memory_order_relaxed) != 0;
  };
  if (timeout_ms < 0)
    line_waiting.wait(lock, ready);
  else
    line_waiting.wait_for(lock, std::chrono::milliseconds(timeout_ms), ready);
}

bool input_quit_pending() {
  return quit_waiting.load(std::memory_order_acquire) != 0 ||
         input_closed.load(std::memory_order_acquire) != 0;
}

bool input_any_waiting(bool (*match)(const char* line)) {
  std::lock_guard<std::mutex> lock(queue_mutex);
  for (int i = 0; i < queue_count; i++) {
    const input_line& l = queue[(queue_head + i) % INPUT_QUEUE_LINES];
    if (!l.overlong && match(l.text)) return true;
  }
  return false;
}

bool input_quit_line_waiting() { return quit_waiting.load(std::memory_order_acquire) != 0; }

int start_input_thread() {
  if (wake_pipe[0] < 0 && pipe2(wake_pipe, O_CLOEXEC) != 0) wake_pipe[0] = wake_pipe[1] = -1;
  {
    std::lock_guard<std::mutex> lock(queue_mutex);
    stopping = false;
  }
  int rc = pthread_create(&reader, nullptr, input_thread, nullptr);
  if (rc != 0) {
    errno = rc;
    report_system_error("Couldn't start search thread.");
    return 0;
  }
  reader_started = true;
  printf("Search thread started\n");
  return 1;
}

void stop_input_thread() {
  {
    std::lock_guard<std::mutex> lock(queue_mutex);
    stopping = true;
    room_free.notify_all();
  }
  if (!reader_started) return;
  reader_started = false;
  if (wake_pipe[1] >= 0) {
    const char byte = 0;
    if (write(wake_pipe[1], &byte, 1) < 0) {
      // The reader then ends at "quit" or the end of input, as without the pipe.
    }
  }
  int rc = pthread_join(reader, nullptr);
  if (wake_pipe[0] >= 0) {
    close(wake_pipe[0]);
    close(wake_pipe[1]);
    wake_pipe[0] = wake_pipe[1] = -1;
  }
  if (rc != 0) {
    errno = rc;
    report_system_error("Error while exiting the input thread.\n");
    return;
  }
  printf("Input thread exited gracefully.\n");
}

namespace {

enum class prompt_state { none, owed, shown };
prompt_state prompt = prompt_state::none;

}  // namespace

void prompt_owed() { prompt = prompt_state::owed; }

void show_owed_prompt() {
  if (prompt != prompt_state::owed) return;
  fprintf(stderr, ">");
  prompt = prompt_state::shown;
}

void break_prompt_line() {
  if (prompt != prompt_state::shown) return;
  fprintf(stderr, "\n");
  prompt = prompt_state::owed;
}

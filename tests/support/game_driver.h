// Drives the real program through a pipe, in a fresh temporary working directory.
#pragma once

#include <string>

// Search threads of the program each session starts: above 1, the line that
// sets them follows the protocol's first line ("cores N" after "xboard",
// the Threads option after "uci"), so a transcript runs as it is with more
// threads.
extern int engine_threads;

class engine_session {
 public:
  // Starts the program in a new temporary directory; files are copied there first
  // when book is non-empty (as "openings.bok"). With fake_clock the program's
  // clock stands at 0 ms until set_clock moves it. With with_stderr standard
  // error joins the output (the console's prompt), else it is dropped.
  explicit engine_session(const std::string& book_text = "", bool fake_clock = false,
                          bool with_stderr = false);
  ~engine_session();
  engine_session(const engine_session&) = delete;
  engine_session& operator=(const engine_session&) = delete;

  void send(const std::string& line);  // a newline is added
  void interrupt();                    // sends SIGINT
  void set_clock(int ms);              // the fake clock's reading from now on
  void close_input();                  // ends standard input; the program runs on
  // Lets the running program map at most more_bytes beyond what it has now,
  // so that a large allocation fails for real; false when it cannot be set.
  bool limit_memory(long long more_bytes);
  // Waits until the output read so far (from the start) contains text after
  // position from; answers the position just after it, or npos after the
  // safety timeout (a hang, never a speed requirement).
  size_t expect(const std::string& text, size_t from = 0, int timeout_s = 60);
  // Closes stdin's pipe, waits for the exit and answers the exit status
  // (-1 when it had to be killed).
  int finish(int timeout_s = 60);

  const std::string& output() const { return out_; }
  std::string dir() const { return dir_; }
  std::string read_file(const std::string& name) const;

 private:
  void pump(int timeout_ms);
  int pid_ = -1;
  int in_fd_ = -1;
  int out_fd_ = -1;
  std::string out_;
  std::string dir_;
};

// Runs the program once with the whole of input on stdin; answers its stdout.
std::string run_engine(const std::string& input, const std::string& book_text = "",
                       int* exit_status = nullptr);

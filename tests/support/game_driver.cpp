/*
 * Runs the engine as a child process with pipes on its standard input and output, and collects
 * what it prints in one growing string. The constructor starts the program, send writes lines to
 * it, and expect and finish take in its output through pump. finish closes the input and gives the
 * exit status; the destructor kills a child that was not waited for and removes its directory.
 */
#include "support/game_driver.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/paths.h"

engine_session::engine_session(const std::string& book_text, bool fake_clock, bool with_stderr) {
  char tmpl[] = "/tmp/quelmark_game_XXXXXX";
  const char* d = mkdtemp(tmpl);
  dir_ = d ? d : "/tmp";
  if (!book_text.empty()) std::ofstream(dir_ + "/openings.bok") << book_text;
  // Writing to an engine that has already exited then fails with an error instead of ending the
  // test process by SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
  int to_child[2], from_child[2];
  if (pipe(to_child) != 0 || pipe(from_child) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    dup2(to_child[0], 0);
    dup2(from_child[1], 1);
    int devnull = open("/dev/null", O_WRONLY);
    if (with_stderr)
      dup2(from_child[1], 2);
    else if (devnull >= 0)
      dup2(devnull, 2);
    // The child must drop its copy of the write end, or it would never see the end of its input
    // after the parent closes it.
    close(to_child[1]);
    close(from_child[0]);
    if (chdir(dir_.c_str()) != 0) _exit(127);
    std::string bin = fake_clock ? fake_clock_binary() : quelmark_binary();
    execl(bin.c_str(), bin.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(to_child[0]);
  // With the parent's copy of the write end closed, read answers 0 once the child has exited,
  // which is how pump learns of the end.
  close(from_child[1]);
  in_fd_ = to_child[1];
  out_fd_ = from_child[0];
}

engine_session::~engine_session() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (in_fd_ >= 0) close(in_fd_);
  if (out_fd_ >= 0) close(out_fd_);
  // When no temporary directory could be made, dir_ is /tmp itself and must not be deleted.
  if (dir_.rfind("/tmp/quelmark_game_", 0) == 0) {
    std::string cmd = "rm -rf '" + dir_ + "'";
    if (system(cmd.c_str()) != 0) {
    }
  }
}

int engine_threads = 1;

void engine_session::send(const std::string& line) {
  std::string l = line + "\n";
  if (engine_threads > 1 && line == "xboard") l += "cores " + std::to_string(engine_threads) + "\n";
  if (engine_threads > 1 && line == "uci") l += "setoption name Threads value " + std::to_string(engine_threads) + "\n";
  if (in_fd_ >= 0 && write(in_fd_, l.data(), l.size()) < 0) {
  }
}

void engine_session::set_clock(int ms) {
  // The file must not be truncated: the fake clock maps it, and reading a mapped page beyond the
  // end of its file raises SIGBUS. Only the first four bytes are replaced.
  const int fd = open((dir_ + "/.clock").c_str(), O_WRONLY | O_CREAT, 0600);
  if (fd < 0) return;
  const int32_t value = ms;
  if (pwrite(fd, &value, sizeof value, 0) != sizeof value) {
  }
  close(fd);
}

void engine_session::close_input() {
  if (in_fd_ >= 0) close(in_fd_);
  in_fd_ = -1;
}

bool engine_session::limit_memory(long long more_bytes) {
  if (pid_ <= 0) return false;
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  std::string line;
  long long kb = -1;
  // VmSize is given in kB. With 50000 kB mapped and more_bytes at 1048576 the limit becomes
  // 51200000 + 1048576 = 52248576 bytes.
  while (std::getline(status, line))
    if (line.rfind("VmSize:", 0) == 0) kb = std::atoll(line.c_str() + 7);
  if (kb < 0) return false;
  const rlimit limit{static_cast<rlim_t>(kb * 1024 + more_bytes), static_cast<rlim_t>(kb * 1024 + more_bytes)};
  return prlimit(pid_, RLIMIT_AS, &limit, nullptr) == 0;
}

void engine_session::interrupt() {
  if (pid_ > 0) kill(pid_, SIGINT);
}

void engine_session::pump(int timeout_ms) {
  if (out_fd_ < 0) return;
  pollfd p{out_fd_, POLLIN, 0};
  if (poll(&p, 1, timeout_ms) <= 0) return;
  char buf[4096];
  ssize_t n = read(out_fd_, buf, sizeof buf);
  if (n > 0)
    out_.append(buf, static_cast<size_t>(n));
  else {
    close(out_fd_);
    out_fd_ = -1;
  }
}

size_t engine_session::expect(const std::string& text, size_t from, int timeout_s) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s);
  for (;;) {
    // Text already collected is found before any waiting. The answer can be passed as from in the
    // next call to look for texts in order.
    size_t at = out_.find(text, from);
    if (at != std::string::npos) return at + text.size();
    if (out_fd_ < 0 || std::chrono::steady_clock::now() > end) return std::string::npos;
    pump(100);
  }
}

int engine_session::finish(int timeout_s) {
  if (in_fd_ >= 0) {
    close(in_fd_);
    in_fd_ = -1;
  }
  // The output is drained before waiting, because a child blocked on a full pipe would never exit.
  // Both loops share one deadline.
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s);
  while (out_fd_ >= 0 && std::chrono::steady_clock::now() < end) pump(100);
  int status = 0;
  for (;;) {
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) break;
    if (std::chrono::steady_clock::now() > end) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
      return -1;
    }
    usleep(10000);
  }
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string engine_session::read_file(const std::string& name) const {
  std::ifstream f(dir_ + "/" + name);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string run_engine(const std::string& input, const std::string& book_text, int* exit_status) {
  engine_session s(book_text);
  std::istringstream lines(input);
  std::string line;
  while (std::getline(lines, line)) s.send(line);
  int st = s.finish();
  if (exit_status) *exit_status = st;
  return s.output();
}

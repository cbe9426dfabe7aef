// Standard output sent to /dev/null while the engine works, so that a
// benchmark's own lines are all that is printed.
#pragma once

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

class quiet_stdout {
 public:
  quiet_stdout() {
    std::fflush(stdout);
    saved_ = dup(1);
    null_ = open("/dev/null", O_WRONLY);
  }
  ~quiet_stdout() {
    speak();
    if (null_ >= 0) close(null_);
    if (saved_ >= 0) close(saved_);
  }
  quiet_stdout(const quiet_stdout&) = delete;
  quiet_stdout& operator=(const quiet_stdout&) = delete;

  // False when either descriptor could not be had (perror has the reason).
  bool ready() const { return saved_ >= 0 && null_ >= 0; }
  void mute() {
    std::fflush(stdout);
    dup2(null_, 1);
  }
  void speak() {
    std::fflush(stdout);
    if (saved_ >= 0) dup2(saved_, 1);
  }

 private:
  int saved_ = -1;
  int null_ = -1;
};

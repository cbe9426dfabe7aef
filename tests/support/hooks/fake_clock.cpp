// Linked into quelmark_fake_clock only: the program's clock reads the
// milliseconds a test writes into ".clock" in the working directory, so that a
// transcript moves time on exactly when it wants to.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include "search/time.h"

namespace {

const int32_t* clock_cell = nullptr;

int64_t file_clock() { return clock_cell ? __atomic_load_n(clock_cell, __ATOMIC_ACQUIRE) : 0; }

// Runs before main: the clock is in place before anything reads it. A value
// the test wrote first survives (the file is neither truncated nor zeroed).
struct install_clock {
  install_clock() {
    const int fd = open(".clock", O_RDWR | O_CREAT, 0600);
    if (fd < 0) return;
    off_t size = lseek(fd, 0, SEEK_END);
    if (size < 4096 && ftruncate(fd, 4096) != 0) size = -1;
    void* cell = size < 0 ? MAP_FAILED : mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);
    close(fd);
    if (cell == MAP_FAILED) return;
    clock_cell = static_cast<const int32_t*>(cell);
    set_clock_source(file_clock);
  }
} installed;

}  // namespace

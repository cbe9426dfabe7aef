#include "shell/log.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/uci.h"
#include "shell/settings.h"

void write_log(const char* text) {
  // Open and close per line so the log is complete even if the program is killed.
  FILE* f = fopen("log.info", "a");
  if (!f) {
    fprintf(stderr, "Could not open %s\n", "log.info");
    return;
  }
  fprintf(f, "%s\n", text);
  fclose(f);
}

void fatal_exit(const char* printed, const char* logged) {
  printf("%s", printed);
  // In UCI mode standard output goes nowhere; the interface still hears why.
  if (uci_mode) dprintf(uci_output_fd, "info string %s\n", logged);
  write_log(logged);
  exit(1);
}

void report_system_error(const char* text) {
  int err = errno;
  fprintf(stderr, "%s: %s\n", text, strerror(err));
}

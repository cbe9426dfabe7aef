#include "base/log.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "base/settings.h"

int logging_paused = 0;

namespace {

std::string folder;  // "" or ending in '/'
// No folder could be written at start-up, and standard error said so: the
// failures that follow are no news.
bool logs_lost = false;
// The logs whose failure to open standard error has been told of.
std::set<std::string> told;

bool can_append(const std::string& path) {
  FILE* f = fopen(path.c_str(), "a");
  if (!f) return false;
  fclose(f);
  return true;
}

// mkdir -p: every missing folder on the way, private to the user.
bool make_folders(const std::string& path) {
  for (size_t at = 1; at <= path.size(); at++) {
    if (at < path.size() && path[at] != '/') continue;
    const std::string part = path.substr(0, at);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// $XDG_STATE_HOME/quelmark, else $HOME/.local/state/quelmark; "" without
// either (relative values do not count, as the XDG rules have it).
std::string state_folder() {
  const char* xdg = getenv("XDG_STATE_HOME");
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/quelmark";
  const char* home = getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.local/state/quelmark";
  return "";
}

}  // namespace

void choose_log_folder() {
  folder.clear();
  logs_lost = false;
  if (can_append("log.info")) return;
  const std::string wanted = state_folder();
  if (wanted.empty() || !make_folders(wanted) || !can_append(wanted + "/log.info")) {
    fprintf(stderr, "Cannot write the logs in the working directory%s%s; they are lost.\n",
            wanted.empty() ? "" : " nor in ", wanted.c_str());
    logs_lost = true;
    return;
  }
  folder = wanted + "/";
  fprintf(stderr, "The working directory is not writable: the logs go to %s\n", wanted.c_str());
}

const char* log_folder() { return folder.c_str(); }

FILE* open_log(const char* name) {
  if (logging_paused) return nullptr;
  FILE* f = fopen((folder + name).c_str(), "a");
  // Said once per log: every line of a session would repeat it.
  if (!f && !logs_lost && told.insert(name).second) fprintf(stderr, "Could not open %s\n", name);
  return f;
}

void write_log(const char* text) {
  // Open and close per line so the log is complete even if the program is killed.
  FILE* f = open_log("log.info");
  if (!f) return;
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

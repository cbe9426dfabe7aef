/*
 * Runs the program as a child process whose standard streams are files in a scratch directory,
 * then reads the output back after it ends. A test gets the directory from shell_temp_dir, can run
 * several times in it, and removes it with shell_remove_dir.
 */
#include "support/shell_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/paths.h"

std::string shell_temp_dir() {
  char tmpl[] = "/tmp/quelmark_shell_XXXXXX";
  // mkdtemp writes the final name into tmpl, which therefore has to be a writable array.
  const char* d = mkdtemp(tmpl);
  return d ? d : "";
}

std::string shell_read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void shell_remove_dir(const std::string& dir) {
  // Only paths with the scratch prefix reach rm -rf; the empty string from a failed shell_temp_dir
  // is ignored.
  if (dir.rfind("/tmp/quelmark_shell_", 0) != 0) return;
  std::string cmd = "rm -rf '" + dir + "'";
  if (system(cmd.c_str()) != 0) {
  }
}

namespace {
std::string dir_to_remove_at_exit;
void remove_pending_dir() { shell_remove_dir(dir_to_remove_at_exit); }
}  // namespace

void shell_remove_dir_at_exit(const std::string& dir) {
  // A later call just replaces the path, so one handler removes the latest directory.
  if (dir_to_remove_at_exit.empty()) atexit(remove_pending_dir);
  dir_to_remove_at_exit = dir;
}

shell_run_result shell_run(const std::string& input, const std::string& dir) {
  return shell_run_with({}, {}, input, dir);
}

shell_run_result shell_run_with(const std::vector<std::string>& args,
                                const std::vector<std::string>& env, const std::string& input,
                                const std::string& dir) {
  shell_run_result r;
  const std::string in_path = dir + "/.stdin";
  const std::string out_path = dir + "/.stdout";
  const std::string err_path = dir + "/.stderr";
  // The temporary stream closes at the end of this statement, so the input is on disk before the
  // fork.
  std::ofstream(in_path, std::ios::binary) << input;
  pid_t pid = fork();
  if (pid == 0) {
    int in = open(in_path.c_str(), O_RDONLY);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The files are opened before chdir, so a relative dir still resolves. _exit skips the exit
    // handlers inherited from the test process.
    if (in < 0 || out < 0 || err < 0 || chdir(dir.c_str()) != 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    for (const std::string& setting : env) putenv(const_cast<char*>(setting.c_str()));
    std::string bin = quelmark_binary();
    std::vector<char*> argv{bin.data()};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(bin.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  // A child killed by a signal leaves status at -1.
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
    r.status = WEXITSTATUS(status);
  r.out = shell_read_file(out_path);
  r.err = shell_read_file(err_path);
  unlink(in_path.c_str());
  unlink(out_path.c_str());
  unlink(err_path.c_str());
  return r;
}

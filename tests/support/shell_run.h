// Runs the real program once with a fixed standard input, in a given working directory.
#pragma once

#include <string>
#include <vector>

struct shell_run_result {
  std::string out;
  std::string err;
  int status = -1;  // exit status, or -1 when it did not exit normally
};

// A fresh empty directory under /tmp.
std::string shell_temp_dir();
// Runs quelmark_binary() in dir with input on stdin (through a file, so end of input
// follows the last byte).
shell_run_result shell_run(const std::string& input, const std::string& dir);
// The same with arguments after the program's name and NAME=VALUE settings
// added to (or replacing in) the environment.
shell_run_result shell_run_with(const std::vector<std::string>& args,
                                const std::vector<std::string>& env, const std::string& input,
                                const std::string& dir);
std::string shell_read_file(const std::string& path);
void shell_remove_dir(const std::string& dir);
// For the child of a death test that re-runs the test body (the threadsafe style):
// its own scratch directory is removed when it exits, since the parent never sees it.
void shell_remove_dir_at_exit(const std::string& dir);

// The logs and the program's fatal exits.
#pragma once

#include <cstdio>

// Appends text and a newline to "log.info" (open, append, close per line).
void write_log(const char* text);

// Start-up: the logs stay in the working directory when "log.info" can be
// appended to there. Otherwise (a GUI may start the engine in "/" or in its
// install folder) they go to $XDG_STATE_HOME/quelmark, else
// ~/.local/state/quelmark, created when missing, and standard error says so
// once. When no folder can be written, every log line is lost without a
// further word.
void choose_log_folder();

// The folder the logs go to: "" for the working directory, else a path
// ending in '/'.
const char* log_folder();

// Opens the log file name in the log folder for appending; null when it
// cannot, or while logging is paused. The first failure of each log is told on
// standard error ("Could not open NAME"), unless start-up already said that
// no log can be written.
FILE* open_log(const char* name);

// While set, no log is written at all: the benchmark is no game.
extern int logging_paused;

// Prints `printed` verbatim on standard output, logs `logged` and exits with status 1.
[[noreturn]] void fatal_exit(const char* printed, const char* logged);

// Reports a failed system call on standard error as "text: reason".
void report_system_error(const char* text);

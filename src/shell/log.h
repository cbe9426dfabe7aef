// The info log and the program's fatal exits.
#pragma once

// Appends text and a newline to "log.info" (open, append, close per line).
void write_log(const char* text);

// Prints `printed` verbatim on standard output, logs `logged` and exits with status 1.
[[noreturn]] void fatal_exit(const char* printed, const char* logged);

// Reports a failed system call on standard error as "text: reason".
void report_system_error(const char* text);

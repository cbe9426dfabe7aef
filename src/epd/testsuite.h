// The test-suite runner: perft and best-move positions from an EPD file.
#pragma once

#include "board/board.h"

// line is the whole console line; the file name starts at its eleventh
// character. Verdicts and the summary go to "log.testsuite".
void run_testsuite(board* b, const char* line);

// Appends text unchanged to "log.testsuite".
void log_testsuite(const char* text);

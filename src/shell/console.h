// The console command table.
#pragma once

#include "board/board.h"
#include "shell/loop.h"

// Matches one console line (the loop's own copy) against the commands in order; a
// non-empty line that matches none is taken as a move.
void console_command(char* line, board* b, loop_state& state);

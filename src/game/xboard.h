// The xboard protocol command table.
#pragma once

#include "board/board.h"

// Acts on one line received in xboard mode (already logged). Clears
// loop_running on "quit".
void xboard_command(char* line, board* b, int& game_started, int& in_book,
                    int& ponder_done, int& loop_running);

// The xboard protocol command table.
#pragma once

#include "board/board.h"

// Acts on one line received in xboard mode (already logged). Clears
// loop_running on "quit".
void xboard_command(char* line, board* b, int& game_started, int& in_book,
                    int& ponder_done, int& loop_running);

// A time in milliseconds computed from protocol numbers, kept within int.
int clamp_to_int(long long v);

// Commands also honoured during a search (poll_input).
void xboard_time(const char* line);
void xboard_otim(const char* line);
void xboard_st(const char* line);
void xboard_sd(const char* line);
// The opponent offers a draw: accepted when our static score is 0 or below.
void xboard_draw_offer(board* b);

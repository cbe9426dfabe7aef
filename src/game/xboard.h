// The xboard protocol command table.
#pragma once

#include "board/board.h"

// Acts on one line received in xboard mode (already logged). Clears
// loop_running on "quit".
void xboard_command(char* line, board* b, int& game_started, int& in_book,
                    int& ponder_done, int& loop_running);

// A time in milliseconds computed from protocol numbers, kept within int.
int clamp_to_int(long long v);

// Reads a whole number after optional blanks at *text and moves *text past it;
// false when there is none or it lies outside lo..hi.
bool read_number(const char** text, long long lo, long long hi, long long* value);
// Nothing but blanks left.
bool only_blanks(const char* text);
// "level MPS BASE INC": BASE in minutes or minutes:seconds, INC in seconds (a
// fraction allowed), each within the bounds of search/time.h; false when the
// line does not read so.
bool read_level(const char* line, int* mps, int* base_ms, int* inc_ms);

// Commands also honoured during a search (poll_input). A value out of bounds
// (search/time.h) or unreadable is refused with "Error (invalid argument): %s"
// and changes nothing; "time" and "otim" clamp a clock to 0..MAX_CLOCK_MS.
void xboard_time(const char* line);
void xboard_otim(const char* line);
void xboard_st(const char* line);
void xboard_sd(const char* line);
// "option NAME=VALUE" (the line as received): Strength and MultiPV take
// effect from the next search; "option Clear Hash" empties the tables at once,
// so it is for between searches only (xboard_clear_hash_line tells it).
void xboard_option(const char* line);
bool xboard_clear_hash_line(const char* line);
// "bk": the book's moves in b's game, each on a line that begins with a blank,
// with its share of the book's entries, then an empty line.
void xboard_book(board* b);
// "cores N": the search threads (1 .. MAX_SEARCH_THREADS), from the next
// search on. "memory N": N megabytes for all hash tables together; between
// searches only. A failed allocation keeps the old tables:
// "Error (not enough memory): %s".
void xboard_cores(const char* line);
void xboard_memory(const char* line);
// The opponent offers a draw: accepted when our static score is 0 or below.
void xboard_draw_offer(board* b);

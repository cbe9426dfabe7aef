// The UCI protocol: its command table, the lines a running search answers,
// and the info and bestmove lines it sends.
#pragma once

#include "board/board.h"
#include "search/root.h"

// The "bench [depth]" command: the shell's benchmark, registered by the
// command loop; answers false for a depth text it refuses (null: refused).
using bench_hook = bool (*)(const char* depth_text, int fd);
extern bench_hook uci_bench;

// The console command "uci": UCI mode for the rest of the run. Standard output
// itself is sent to /dev/null from now on, so that no console text (time per
// move, statistics, boards) can reach the interface; then the "uci" command is
// answered (id, options, uciok).
void enter_uci_mode();

// Acts on one line received in UCI mode (already logged). Clears loop_running
// on "quit". A "go" searches here and returns once its bestmove is sent, or is
// held back until "stop" or "ponderhit" (infinite and ponder searches).
void uci_command(const char* line, board* b, int& loop_running);

// The end of input ends the run as "quit" does: a bestmove held back is sent.
void uci_end_of_input();

// Whether the command loop should end the run on this line: "quit", with any
// white space around it.
bool uci_quit_line(const char* line);

// The answer of a running search to one line: taken (answered, or acted on at
// once) or left for the command loop, in which case the search has been told
// to stop so that the loop gets the line soon.
enum uci_poll_result { UCI_LINE_TAKEN, UCI_LINE_LEFT };
uci_poll_result uci_search_line(const char* line);

// Called by poll_input every 1000 nodes in UCI mode: counts the nodes for
// "go nodes", then hands a waiting line to uci_search_line.
void uci_poll(board* b);

// A line longer than even UCI mode takes: logged and answered.
void uci_line_too_long();

// Called by iterative_deepening after each completed depth in UCI mode: one
// info line with the score, nodes, time and principal variation.
void uci_depth_done(board* b, int depth, int score, const root_move_entry* list, int count);

// Called as each root move starts: after the first second of a search, an
// info line with the move and its number.
void uci_root_move(const board* b, int depth, const move& m, int number);

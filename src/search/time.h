// The two game clocks, the time-control settings and the thinking budget.
#pragma once

#include <cstdint>

#include "board/board.h"

// Search modes, shared with iterative_deepening.
constexpr int MODE_THINK = 1;
constexpr int MODE_FIND_PONDER_MOVE = 2;
constexpr int MODE_PONDER = 3;
constexpr int MODE_ANALYZE = 4;  // xboard analyze mode: until input stops it

// Time-control settings (milliseconds).
extern int engine_time;        // engine's remaining clock time
extern int opponent_time;      // opponent's remaining clock time
extern int base_time;          // one period of a conventional control
extern int moves_per_session;  // moves per period of a conventional control
extern int moves_to_go;        // moves left to the control when the interface says (UCI), else 0
extern int increment;          // increment per move
extern int timectrl;           // 1 conventional, 2 incremental, 3 whole game
extern int fixed_time;         // flag: fixed time per move
extern int fixed_move_time;    // the fixed time per move
// Set at the console, where the engine keeps the opponent's clock too: that
// clock running out ends a search on the opponent's time (the game is lost
// on time); 0 for an interface, which keeps the clocks itself.
extern int opponent_flag_ends_search;

// Bounds of the clock values a command may set, so that no typo asks for a
// negative or days-long budget.
constexpr int MAX_CLOCK_MS = 24 * 60 * 60 * 1000;  // clocks, base time, fixed time
constexpr int MAX_INCREMENT_MS = 60 * 60 * 1000;
constexpr int MAX_MOVES_PER_SESSION = 1000;

// Under this clock the budget is a share of what is left after the reserve.
constexpr int LOW_CLOCK_MS = 8000;
constexpr int LOW_CLOCK_RESERVE_MS = 50;

// Clock state. Clock times are now_ms values; -1 = clock stopped.
extern int32_t engine_clock_start;
extern int32_t opponent_clock_start;
// Where the running engine clock is charged from: engine_clock_start, unless
// moved on (a console ponder hit is charged from the person's move) or -1
// (the search runs for the person's side); engine_clock_start still times the search.
extern int32_t engine_charge_start;
extern int32_t iteration_start;
extern int64_t game_time_used;    // thinking time used in this game
extern int64_t game_time_budget;  // thinking time the allocation expected

// Budget of the current search.
extern int time_per_move;
extern int max_time;

// Milliseconds from a steady clock, taken modulo 2^32; never -1.
int32_t now_ms();
// 0 when start is -1, else now_ms() - start in 32-bit arithmetic.
int32_t elapsed_since(int32_t start);

// Tests replace the clock; nullptr restores the steady clock.
using clock_source = int64_t (*)();
void set_clock_source(clock_source source);

void start_engine_clock();
void stop_engine_clock();
// The running engine clock is charged from now on, or not at all.
void charge_engine_from_now();
void charge_engine_nothing();
void start_opponent_clock();
void stop_opponent_clock();
// Puts back engine_time, game_time_budget and game_time_used as
// start_engine_clock saved them.
void restore_engine_clock();
// The GUI's reading of the engine's clock. It also replaces the copy
// start_engine_clock saved: a ponder search given up after the reading (the
// GUI sends it with the opponent's move) puts back this clock, not the older one.
void set_engine_time(int ms);

// The console's "play" of one move: 0, the game's control as always; -1, no
// clock at all (a depth search); above 0, exactly that many milliseconds
// (with fixed_time set), whatever the clocks hold.
extern int own_move_time;

// Sets time_per_move and max_time for a search in mode 1, 2 or 3 and prints
// the budget and the saved time it adds (unless announce_budget is clear: a
// console ponder search started again after a command); an analysis (mode 4)
// gets no budget and prints nothing.
extern int announce_budget;
void allocate_time(const board* b, int mode, int left_book);

// Called every 1000 nodes; nonzero when the search must stop.
int time_check();
// The extension rules once the budget is spent; nonzero = stop.
int time_extension_check(int32_t elapsed);
// Rules after a completed depth (not while pondering); nonzero = stop.
int iteration_time_stop();

// The opponent played the predicted move: the pondering time counts as ours.
void credit_ponder_time();

// Prints a duration without a newline.
void format_duration(int ms);

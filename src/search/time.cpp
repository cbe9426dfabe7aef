#include "search/time.h"

int engine_time = 300000;
int opponent_time = 300000;
int base_time = 300000;
int moves_per_session = 40;
int increment = 0;
int timectrl = 1;
int fixed_time = 0;
int fixed_move_time = 1000;

int32_t engine_clock_start = -1;
int32_t opponent_clock_start = -1;
int32_t iteration_start = -1;
int64_t game_time_used = 0;
int64_t game_time_budget = 0;

int time_per_move = 1000;
int max_time = 0;

int32_t now_ms() { return 0; }
int32_t elapsed_since(int32_t) { return 0; }
void set_clock_source(clock_source) {}
void start_engine_clock() {}
void stop_engine_clock() {}
void start_opponent_clock() {}
void stop_opponent_clock() {}
void restore_engine_clock() {}
void allocate_time(const board*, int, int) {}
int time_check() { return 0; }
int time_extension_check(int32_t) { return 0; }
int iteration_time_stop() { return 0; }
void credit_ponder_time() {}
void format_duration(int) {}

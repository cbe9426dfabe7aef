#include "game/result.h"

void record_move(board*, move*, const char*) {}
int check_game_end(board*) { return GAME_ON; }
void report_game_end(board*, int&) {}
int handle_move_line(char*, board*, int&, int&) { return 0; }
void log_result(int, int, int) {}
void show_clocks(int) {}

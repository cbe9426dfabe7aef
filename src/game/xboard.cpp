#include "game/xboard.h"

void xboard_command(char*, board*, int&, int&, int&, int& loop_running) { loop_running = 0; }

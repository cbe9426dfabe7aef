#include "board/selftest.h"

int board_compare(const board*, const board*) { return 0; }
int consistent_board(const board*) { return 1; }

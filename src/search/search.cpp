#include "search/search.h"

int alpha_beta(board*, int, int, int, int, int, int, int, int, int, move*) { return 0; }

void make_null_move(board*) {}
void unmake_null_move(board*, int) {}

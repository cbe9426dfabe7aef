#include "search/quiescence.h"

int quiescence(board*, int, int, int, int) { return 0; }

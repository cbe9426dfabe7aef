#include "board/makemove.h"

#include <cstdlib>

void unmake_move_fault(board*, move*) { exit(1); }

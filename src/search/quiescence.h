// Captures and promotions below the horizon of the alpha-beta search.
#pragma once

#include "board/board.h"

int quiescence(board* b, int alpha, int beta, int ply, int depth);

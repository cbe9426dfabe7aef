// Diagnostics of the board record.
#pragma once

#include "board/board.h"

// 1 when any field but the evaluation scratch differs (one line per
// difference is printed), else 0.
int board_compare(const board* a, const board* b);

// 1 when the redundant parts of the record agree, else 0 (each fault printed).
int consistent_board(const board* b);

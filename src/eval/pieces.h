// Piece terms of the evaluation: each adds to the owner's total and collects
// king tropism in the board's evaluation scratch.
#pragma once

#include "board/board.h"

void evaluate_knights(board* b, int* white_total, int* black_total);
void evaluate_queens(board* b, int* white_total, int* black_total);
void evaluate_rooks(board* b, int* white_total, int* black_total);
void evaluate_mobility(const board* b, int* white_total, int* black_total);

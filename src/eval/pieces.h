// Piece and king terms of the evaluation: each adds to the owner's total and
// collects king tropism in the board's evaluation scratch. They read the
// current pawn record and the attack flags set by evaluate.
#pragma once

#include "board/board.h"

void evaluate_bishops(board* b, int* white_total, int* black_total);
void evaluate_knights(board* b, int* white_total, int* black_total);
void evaluate_queens(board* b, int* white_total, int* black_total);
void evaluate_rooks(board* b, int* white_total, int* black_total);
// Middle-game kings: square tables and, while the enemy can attack, castling
// state and king danger (charged to the defending colour).
void evaluate_kings(board* b, int* white_total, int* black_total);
void evaluate_mobility(const board* b, int* white_total, int* black_total);

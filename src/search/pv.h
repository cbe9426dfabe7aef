// The principal variation read back from the hash tables after a search.
#pragma once

#include "board/board.h"
#include "board/move.h"

constexpr int MAX_PV_LENGTH = 64;

// line[0] = first (a legal move in b), then the move the tables hold for each
// position reached, as long as it is legal there, no position of the line
// repeats and the line is shorter than max_length. b is unchanged on return.
// Answers the length of the line (1 at least).
int principal_variation(board* b, const move& first, move* line, int max_length);

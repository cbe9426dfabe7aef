// Set-up of a position from FEN, and the board diagram.
#pragma once

#include "board/board.h"

extern const char* const START_FEN;

// Fills b from text and hands the new position to the repetition list. On any fault
// prints "Illegal position.\n" ("tellusererror Illegal position\n" in xboard mode) and
// leaves b and the repetition list unchanged. Answers true on success; callers that
// only need the message may ignore the answer.
bool set_board_from_fen(board* b, const char* text);

// Prints the diagram from the twelve piece bitboards.
void print_board(const board* b);

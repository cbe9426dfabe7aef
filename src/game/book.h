// Opening book lookup in "openings.bok" of the working directory.
#pragma once

#include "board/board.h"
#include "board/move.h"

// Answers 1 and fills out with the book move while the game is in book;
// otherwise clears in_book and answers 0.
int book_move(board* b, int& in_book, move* out);

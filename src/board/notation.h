// Moves as text: coordinate notation out, coordinate notation and SAN in.
#pragma once

#include "board/board.h"
#include "board/move.h"

// Writes the coordinate text (e2e4, e7e8q) into text, at least 6 characters.
void move_to_text(const move* m, char* text);

// Prints "move <text>\n".
void print_move(const move* m);

// Reads a coordinate move (e2e4, e7e8q) into from_square, to_square,
// moving_piece and move_type. Returns 1 or 0; never changes the board and
// does not test legality.
int parse_coordinate_move(const char* text, const board* b, move* m);

// Reads a SAN move (Nf3, exd5, e8=Q, O-O, Qh5+) and returns 1 only for a
// legal move. Cuts text in place at the first of "+!?#". The board is left
// as it was.
int parse_san(char* text, board* b, move* m);

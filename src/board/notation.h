// Moves as text: coordinate notation out, coordinate notation and SAN in.
#pragma once

#include "board/board.h"
#include "board/move.h"

// Writes the coordinate text (e2e4, e7e8q) into text, at least 6 characters.
void move_to_text(const move* m, char* text);

// How a protocol writes castling: the king's two-square step (e1g1; on a
// Chess960 board, where a step could be a king move, as the next), the king
// taking its own rook (e1h1, UCI's Chess960 form) or O-O and O-O-O (xboard's
// Fischer random).
enum castle_style { CASTLE_KING_STEP, CASTLE_KING_TAKES_ROOK, CASTLE_O_O };

// The text of m in that style; b is a board of m's game, whose castle_960
// tells how m holds a castling. Other moves as move_to_text; text holds at
// least 6 characters.
void protocol_move_text(const board* b, const move* m, castle_style style, char* text);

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

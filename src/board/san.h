// Moves written in standard algebraic notation, for people: the console's
// thinking lines and saved games.
#pragma once

#include "board/board.h"
#include "board/move.h"

constexpr int SAN_TEXT_SIZE = 12;  // "Qa1xb2=Q+" and its end, with room to spare

// Writes the SAN of m, a legal move in b (from, to, piece, move_type), into
// text: "Nf3", "Nbd7", "R1e2", "exd6", "e8=N", "O-O", "Qxf7#". The board is
// unchanged afterwards.
void move_to_san(board* b, const move& m, char* text);

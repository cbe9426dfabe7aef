// Games kept as PGN: "save FILE", and every finished console game in
// "games.pgn" beside the logs.
#pragma once

#include <cstdio>

#include "board/board.h"

// Writes the game that led to b as PGN: the seven tags (SetUp and FEN too
// when it began elsewhere than at the standard start), the moves in SAN and
// the result ("*" while the game goes on). Answers false when the file
// reports a write error. The board is unchanged afterwards.
bool write_pgn(FILE* f, board* b);

// Appends the game to the file at path; false, with errno, when it cannot.
bool save_game(const char* path, board* b);

// A console game has just ended: it goes to "games.pgn" beside the logs.
void keep_finished_game(board* b);

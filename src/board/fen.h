// Set-up of a position from FEN, and the board diagram.
#pragma once

#include "board/board.h"

extern const char* const START_FEN;

// Called with each position set_board_from_fen sets up: the search's
// repetition list takes it (search/repetition.cpp registers itself).
using position_hook = void (*)(board* b);
extern position_hook position_set_up;

// Fills b from text and hands the new position to position_set_up. On any fault
// prints "Illegal position.\n" ("tellusererror Illegal position\n" in xboard mode) and
// leaves b unchanged, calling no hook. Answers true on success; callers that
// only need the message may ignore the answer.
bool set_board_from_fen(board* b, const char* text);

// What is wrong with text as a FEN ("Castling field: ..."), or nullptr; nb is
// filled (partly, on a fault) and handed to nobody.
const char* fen_fault(board* nb, const char* text);

// Fills nb from the four position fields shared by FEN and EPD: placement, side,
// castling and en passant (clocks and move number are left to the caller).
// Answers false when they describe no legal set-up; nb is then partly written.
bool read_position_fields(board* nb, const char* placement, const char* side, const char* castle,
                          const char* passant);

// Writes the FEN of b into text (at least FEN_TEXT_SIZE characters).
constexpr int FEN_TEXT_SIZE = 100;
void board_to_fen(const board* b, char* text);

// Prints the diagram from the twelve piece bitboards.
void print_board(const board* b);

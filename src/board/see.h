// Static exchange evaluation of a capture on one square.
#pragma once

#include "board/board.h"
#include "board/types.h"

// The exchange value, for the side to move, of capturing on s a piece worth
// victim_value.  first_square / first_type get the least valuable attacker
// of the side to move outside excluded (which makes the first capture; the
// excluded pieces still recapture later); -1 / EMPTY when none is reported.
// Returns -1000000 when the side to move has no such attacker and 500000
// for a king victim (10000).
int static_exchange(const board* b, square s, int victim_value, square* first_square,
                    int* first_type, bitboard excluded);

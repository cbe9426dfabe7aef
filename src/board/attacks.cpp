#include "board/attacks.h"

bitboard xray_attackers(const board*, square, bitboard, int) { return 0; }

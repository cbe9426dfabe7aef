// Castling rights of a set-up position: the FEN castling field in X-FEN and
// Shredder-FEN, and their part of the hash key.
#pragma once

#include <cstdint>

#include "board/board.h"

// Reads the castling field into castling, castle_rook and castle_960 of nb,
// whose piece bitboards already hold the placement (one king per colour).
// K, Q, k, q name the outermost rook on that side of the king (X-FEN; for a
// standard position the a- and h-file rooks), A..H and a..h the rook's file
// (Shredder-FEN); '-' and any other character add nothing. Answers what is
// wrong (a right without its king on the back rank and its rook), or nullptr.
const char* read_castling_field(board* nb, const char* field);

// The castling part of a hash key computed in full: zobrist_castle of each
// colour's state, and a key for each right whose rook is not in the corner.
uint64_t castling_key(const board* b);

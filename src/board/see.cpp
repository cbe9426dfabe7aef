#include "board/see.h"

int static_exchange(const board*, square, int, square* first_square, int* first_type,
                    bitboard) {
  *first_square = -1;
  *first_type = EMPTY;
  return -1000000;
}

#include "game/book.h"

int book_move(board*, int& in_book, move*) {
  in_book = 0;
  return 0;
}

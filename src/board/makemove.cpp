#include "board/makemove.h"

#include <cstdio>
#include <cstdlib>

#include "base/log.h"
#include "board/fen.h"
#include "board/notation.h"
#include "board/selftest.h"

void unmake_move_fault(board* b, move* m) {
  write_log("Error, move->old_to_square is faulty.");
  printf("Error, move->old_to_square = %d\n", m->old_to_square);
  print_board(b);
  char text[100];
  move_to_text(m, text);
  printf("move %s\n", text);
  printf("consistent_board = %d\n", consistent_board(b));
  exit(1);
}

#include "board/makemove.h"

#include <cstdio>
#include <cstdlib>

#include "board/fen.h"
#include "board/selftest.h"
#include "shell/log.h"

void unmake_move_fault(board* b, move* m) {
  write_log("Error, move->old_to_square is faulty.");
  printf("Error, move->old_to_square = %d\n", m->old_to_square);
  print_board(b);
  // Coordinates until the notation module is in.
  printf("move %c%c%c%c\n", 'a' + (m->from_square & 7), '8' - ((m->from_square >> 3) & 7),
         'a' + (m->to_square & 7), '8' - ((m->to_square >> 3) & 7));
  printf("consistent_board = %d\n", consistent_board(b));
  exit(1);
}

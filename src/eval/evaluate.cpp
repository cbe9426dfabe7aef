#include "eval/evaluate.h"

int root_material[2] = {0, 0};
int root_pawn_material[2] = {0, 0};

int evaluate(board* b, int, int) {
  int s = (b->material[WHITE] + b->pawn_material[WHITE]) -
          (b->material[BLACK] + b->pawn_material[BLACK]);
  if (b->side_to_move == BLACK) s = -s;
  if (s == 0) s = b->side_to_move == WHITE ? 1 : -1;
  return s;
}

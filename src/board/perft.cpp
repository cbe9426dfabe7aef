#include "board/perft.h"

int perft(board*, int) { return 0; }
int perft_search(board*, int, int, int, int) { return 0; }
int pick_untried(const board*, const root_move_entry*, int count, const uint8_t* tried) {
  int best = -1;
  for (int i = 0; i < count; i++)
    if (!tried[i]) return i;
  return best;
}

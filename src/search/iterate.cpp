#include "search/iterate.h"

int iteration_counter = 2;
int moves_searched_this_pass = 0;
int moves_searched_last_pass = 0;
int depth_researches = 0;
int depth_fail_lows = 0;
int best_so_far = -1000000;
int previous_best = -1000000;
int recapture_flag = 0;

int iterative_deepening(board*, root_move_entry*, int, int, int, int* depth_reached,
                        int64_t* nodes_last_depth, int64_t* nodes_earlier_depth, int) {
  *depth_reached = 0;
  *nodes_last_depth = 0;
  *nodes_earlier_depth = 0;
  return 0;
}

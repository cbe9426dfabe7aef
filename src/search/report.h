// The report after a search: statistics and the choice of the move.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "board/move.h"
#include "search/root.h"

// Prints the statistics (unless quiet), chooses the move among the usable root
// entries of best score (re-scoring ties at depth 1 and picking at random),
// writes from, to, piece and move_type to *chosen and returns its score.
// Frees list. Root entries that are not legal moves are never chosen.
int search_report(board* b, root_move_entry* list, int count, move* chosen, int quiet,
                  int64_t nodes_last_depth, int64_t nodes_earlier_depth);

// Prints nodes per second without a newline ("inf" for 0 ms).
void print_node_rate(int64_t nodes, int32_t ms);

// 0..n, each equally likely, from rand().
int random_index(int n);

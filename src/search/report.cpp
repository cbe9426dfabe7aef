#include "search/report.h"

#include <cstdlib>

int search_report(board*, root_move_entry* list, int, move*, int, int64_t, int64_t) {
  std::free(list);
  return 0;
}

void print_node_rate(int64_t, int32_t) {}

int random_index(int n) { return static_cast<int>((n + 1) * (std::rand() / 2147483648.0)); }

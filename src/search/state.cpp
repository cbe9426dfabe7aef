/*
 * Defines the search's shared state at rest: no stop raised, no hook installed.
 */
#include "search/state.h"

int search_state = 0;
std::atomic<int> search_aborted{0};
std::atomic<int> helpers_stop{0};

search_poll_hook search_input_poll = nullptr;
depth_report_hook search_depth_report = nullptr;
root_move_hook search_root_move = nullptr;
previous_move_hook search_previous_move = nullptr;

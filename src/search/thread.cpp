/*
 * Defines the per-thread record, whose helper number starts at 0.
 */
#include "search/thread.h"

__thread search_thread thread_state;

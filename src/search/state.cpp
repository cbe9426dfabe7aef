#include "search/state.h"

int search_state = 0;
int search_aborted = 0;

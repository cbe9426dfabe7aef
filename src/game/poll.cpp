#include "game/poll.h"

void poll_input(board*) {}

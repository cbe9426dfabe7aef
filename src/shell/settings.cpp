/*
 * Defines the shared settings with their start values: console mode, pondering on.
 */
#include "shell/settings.h"

#include "board/types.h"

int xboard_mode = 0;
int uci_mode = 0;
int max_depth = 40;
int ponder_enabled = 1;
int engine_colour = BLACK;
int post_enabled = 0;
int game_history_size = 100;

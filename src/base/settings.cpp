/*
 * Defines the program's global settings with the values a run starts from.
 */
#include "base/settings.h"

#include <unistd.h>

int xboard_mode = 0;
int uci_mode = 0;
int uci_output_fd = STDOUT_FILENO;
int max_depth = 40;
int ponder_enabled = 1;
int engine_colour = 1;  // Black
int post_enabled = 0;
int xboard_chess960 = 0;
int game_history_size = 100;

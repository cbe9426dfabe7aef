// The one command loop shared by console mode and xboard mode.
#pragma once

// Local state of command_loop, handed by reference to engine_turn and handle_move_line.
struct loop_state {
  int loop_running = 1;
  int game_started = 0;
  int in_book = 1;
  int ponder_done = 0;
};

// Runs until "quit" (or the end of standard input); releases what it allocated.
void command_loop();

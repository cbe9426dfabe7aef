// The clocks of a game at the console, where the engine keeps both sides'
// time (an xboard or UCI interface keeps them itself): the time control, the
// time a move adds, the readings kept with each move for take-backs, the flag.
#pragma once

#include "board/board.h"

struct time_control {
  int moves = 0;          // moves per period; 0: the whole game is one period
  int base_ms = 300000;   // time of one period
  int increment_ms = 0;   // added to the mover's clock after each move
  int move_ms = 0;        // above 0: a fixed time a move, and no clocks
};

// The control of the console's games; five minutes a side at start-up.
extern time_control console_control;

// A game starts at b: the console's control goes into the clock settings of
// search/time.h, both clocks full and stopped, and b's readings are kept.
void start_game_clocks(const board* b);
// Time left on colour's clock now, its running time included; never below 0.
int clock_left(int colour);
// A move of the game at the console has been made by mover, leading to the
// position of half-move half_move_after: the mover's clock gets the
// increment, and at the end of a period the next period; the readings of
// both clocks are kept for take-backs.
void clock_move_made(int mover, int half_move_after);
// A take-back led to b: both clocks stopped, as they read when b arose.
void clocks_back_to(const board* b);
// The colour whose clock has run out in a game with clocks (the side to move
// first), or -1.
int flagged_colour(const board* b);
// A clock reading as "m:ss", the seconds rounded up: 0:00 only once the
// time is gone.
void clock_text(int ms, char* text, int size);
// The clock line after a move at the console: "White: 4:57, Black: 5:00"
// (nothing under a fixed time a move).
void show_clocks();
// The control in words ("40 moves in 5:00", "5:00 + 3 s a move", "10 s a move").
void control_text(const time_control& c, char* text, int size);

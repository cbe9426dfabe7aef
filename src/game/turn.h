// The engine's move and pondering on the opponent's time.
#pragma once

#include "board/board.h"
#include "board/move.h"

constexpr int TURN_MOVE = 0;
constexpr int TURN_PONDER = 1;

// The move the engine expects from the opponent while pondering.
extern move predicted_move;
// The position, opponent to move, in which pondering started.
extern board ponder_board;

// Set by poll_input when the opponent plays the predicted move: the ponder
// search has become the engine's own. The ponder turn clears it.
extern int prediction_hit;

// A line that takes the engine's move away: the interface ended the game,
// set up another position or takes moves back, or the run ends.
bool cancels_engine_move(const char* line);
// The console's: a take-back or a new game.
bool cancels_console_move(const char* line);
// Such a line waits, or "quit" or the end of input (at the console, a line of
// cancels_console_move): a move the engine found now would be one the
// interface (or the person) did not ask for.
bool engine_move_unwanted();

// mode TURN_MOVE plays the engine's move (book or search); TURN_PONDER thinks
// on the opponent's time. game_started, in_book and ponder_done belong to the
// caller's loop and may be changed.
void engine_turn(board* b, int& game_started, int depth, int& in_book, int mode,
                 int& ponder_done);

// Builds the root list (cut down to the count moves of only, when only is not
// null), runs iterative_deepening in mode and lets search_report choose; the
// report is quiet unless the search thinks for the engine's own move (with
// quiet_unless_thinking clear, only finding a move to predict is quiet).
// Answers the chosen move's score.
int engine_search(board* b, int depth, int mode, int left_book, int quiet_unless_thinking,
                  move* chosen, const move* only = nullptr, int count = 0);

// The game has just left the book: the opening that led to b goes to the log
// with the evaluation of the first searched move.
void log_out_of_book(const board* b, int score);

// "Hint: MOVE" with the reply the engine expects from the opponent in b, when
// it knows one (its last search, or the move it ponders on); else nothing.
void print_hint(board* b);

// The engine's reply to an accepted opponent move: the clocks around engine_turn.
void engine_reply(board* b, int& game_started, int& in_book, int& ponder_done);

// The opening played so far as joined coordinate texts, at most size - 1
// characters; "?" when the game record does not hold this game from the
// standard start position.
void opening_text(const board* b, char* text, int size);

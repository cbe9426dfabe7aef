// Moves of the game, the rules that end a game and the result texts.
#pragma once

#include "board/board.h"
#include "board/move.h"
#include "game/record.h"

constexpr int GAME_ON = 0;
constexpr int STALEMATE = 1;
constexpr int CHECKMATE = 2;
constexpr int FIFTY_MOVES = 3;
constexpr int INSUFFICIENT_MATERIAL = 4;
constexpr int REPETITION = 5;
// Ends of a console game by the clock, not by the position.
constexpr int LOST_ON_TIME = 6;
constexpr int TIME_OUT_DRAW = 7;  // the flag fell, but the other side has a bare king


// Stores the move in game_history, makes it and reports it under label. In
// xboard mode only a move the engine chose on its own turn (engine_move) goes
// out as "move %s": the interface must not take any other for the engine's. At
// the console the board and the clocks follow, unless show_position is false
// (a predicted move, which the person has not made).
void record_move(board* b, move* m, const char* label, bool engine_move = false,
                 bool show_position = true);
// The silent part of record_move: stores the move in game_history, makes it
// and enters the new position in repetition_list.
void store_game_move(board* b, move* m);
// Takes back the last count moves of the game: the board comes back as it stood
// before them, with its fifty-move count, its repetition entry, and in_book as
// it was then. False, with nothing changed, when the game has fewer moves.
bool take_back_moves(board* b, int count, int& in_book);

// Whether the side to move has a move that leaves its king unattacked; a
// position where the king can be taken is fatal.
bool has_legal_move(board* b);
// The game status of the position; the board is unchanged.
int check_game_end(board* b);
// After the engine's own move: prints, logs and records a result, if any.
void report_game_end(board* b, int& game_started);
// A line that is no command, taken as the opponent's move. Answers 1 when
// the move was made and the game goes on with the engine to move.
int handle_move_line(char* line, board* b, int& game_started, int& ponder_done);
// Whether the opponent may play m (a read move) in b.
bool opponent_move_legal(move* m, board* b);
// "Illegal move: LINE", printed and logged.
void refuse_illegal_move(const char* line);
// The rest of handle_move_line once the move is read and legal: makes it and
// applies the rules that end a game; the same answer.
int accept_opponent_move(board* b, move* m, int& game_started, int& ponder_done);
// loser's clock has run out in a running game: the result, as for a mate.
void announce_loss_on_time(board* b, int loser, int& game_started);
// Appends the result text to "log.result"; for a loss on time side_to_move
// is the side whose clock ran out.
void log_result(int status, int side_to_move, int engine_colour);
// A new game begins (xboard "new"): its end is owed a line in "log.result".
void open_game_result();
// The interface ended the game ("result 1-0 {White resigns}", an adjudication):
// text, the result and its comment, goes to "log.result" unless the game's
// end is logged already.
void log_interface_result(const char* text);

#include "game/turn.h"

move predicted_move{};
board ponder_board{};
int successful_predictions = 0;
int failed_predictions = 0;

void engine_turn(board*, int&, int, int&, int, int&) {}

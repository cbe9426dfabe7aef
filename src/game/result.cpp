#include "game/result.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/log.h"
#include "base/settings.h"
#include "board/attacks.h"
#include "board/fen.h"
#include "board/legal.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/tables.h"
#include "eval/evaluate.h"
#include "game/book.h"
#include "game/console_clock.h"
#include "game/pgn.h"
#include "game/record.h"
#include "game/typed_move.h"
#include "search/time.h"

namespace {

const char* const ENGINE_NAME = "Quelmark 0.80 ZQ";

// side is the side to move, or for a loss on time the side whose clock ran out.
const char* result_line(int status, int side) {
  switch (status) {
    case CHECKMATE:
      return side == WHITE ? "0-1 {Black mates}" : "1-0 {White mates}";
    case STALEMATE:
      return "1/2-1/2 {Stalemate}";
    case FIFTY_MOVES:
      return "1/2-1/2 {50 move rule}";
    case INSUFFICIENT_MATERIAL:
      return "1/2-1/2 {Insufficient material}";
    case REPETITION:
      return "1/2-1/2 {Draw by repetition}";
    case LOST_ON_TIME:
      return side == WHITE ? "0-1 {White loses on time}" : "1-0 {Black loses on time}";
    case TIME_OUT_DRAW:
      return side == WHITE ? "1/2-1/2 {White's time is up, but Black cannot mate}"
                           : "1/2-1/2 {Black's time is up, but White cannot mate}";
  }
  return "";
}

// Prints the result line and logs the info lines. Only a game that was running
// gets its line in "log.result": not a "play" outside a game, nor force mode;
// at the console it goes to "games.pgn" too.
void announce_result(int status, board* b, bool game_running, int side) {
  const char* line = result_line(status, side);
  printf("%s\n", line);
  char text[100];
  if (xboard_mode && (status == CHECKMATE || status == STALEMATE)) {
    snprintf(text, sizeof text, "output sent = %s", line);
    write_log(text);
  }
  if (status == STALEMATE) write_log("Stalemate");
  if (status == FIFTY_MOVES) write_log("Draw according to the 50 move rule claimed");
  if (status == INSUFFICIENT_MATERIAL) write_log("Draw because of insufficient material.");
  if (status == REPETITION) write_log("Draw according to the draw by repetition rule claimed");
  if (game_running) {
    log_result(status, side, engine_colour);
    set_game_result(line);
    if (!xboard_mode && !uci_mode) keep_finished_game(b);
  }
}

void announce_result(int status, board* b, bool game_running) {
  announce_result(status, b, game_running, b->side_to_move);
}

bool insufficient_material(const board* b) {
  if (b->piece_count[WHITE] > 1 || b->piece_count[BLACK] > 1) return false;
  if (b->pawn_material[WHITE] != 0 || b->pawn_material[BLACK] != 0) return false;
  const bitboard wb = b->piece[WHITE][BISHOP];
  const bitboard bb = b->piece[BLACK][BISHOP];
  if (wb && bb)
    return ((wb & light_squares) && (bb & light_squares)) ||
           ((wb & dark_squares) && (bb & dark_squares));
  return (b->piece_count[WHITE] == 0 && b->material[BLACK] < 10500) ||
         (b->piece_count[BLACK] == 0 && b->material[WHITE] < 10500);
}

}  // namespace

bool has_legal_move(board* b) {
  move_list_entry list[MOVE_LIST_SIZE];
  int count = 0;
  if (generate_moves(b, list, &count) == -1) fatal_exit("ERROR! ILLEGAL POSITION!\n", "ERROR! ILLEGAL POSITION!");
  return any_legal_move(b);
}

namespace {

// Room for the entry at index and the search's plies beyond it; a set-up position
// may start far into the record, so the steps repeat until it fits.
void ensure_game_history(int index) {
  const int step = (max_depth > 0 ? max_depth : 0) + 20;
  if (index <= game_history_size - step) return;
  write_log("Increasing size of game history.");
  int wanted = game_history_size + step;
  while (index > wanted - step) wanted += step;
  void* grown = realloc(game_history, sizeof(game_history_entry) * static_cast<size_t>(wanted));
  if (!grown) {
    report_system_error("Realloc failed");
    write_log("Realloc failed");
    exit(1);
  }
  game_history = static_cast<game_history_entry*>(grown);
  memset(static_cast<void*>(game_history + game_history_size), 0,
         sizeof(game_history_entry) * static_cast<size_t>(wanted - game_history_size));
  game_history_size = wanted;
}

}  // namespace

void store_game_move(board* b, move* m) {
  // 1. Keep room for the moves the search may add beyond the game.
  ensure_game_history(b->half_move_number);
  // 2. The position before the move, and the move.
  game_history[b->half_move_number].position = *b;
  game_history[b->half_move_number].move = *m;
  // 4.-5. Make, repetition entry.
  make_game_move(b, m);
  check_repetition(b);
}

bool take_back_moves(board* b, int count, int& in_book) {
  const int to = b->half_move_number - count;
  if (count < 1 || to < game_line_start(b)) return false;
  *b = game_history[to].position;
  // The search wrote its own positions over the list beyond the game's.
  check_repetition(b);
  book_state_after_take_back(b, in_book);
  return true;
}

void record_move(board* b, move* m, const char* label, bool engine_move, bool show_position) {
  // 1.-5. Store, text, make, repetition entry.
  char text[8];
  protocol_move_text(b, m, xboard_mode && xboard_chess960 ? CASTLE_O_O : CASTLE_KING_STEP, text);
  store_game_move(b, m);
  // 6.-7. Announce.
  char logged[100];
  snprintf(logged, sizeof logged, "%s: move %s", label, text);
  if (xboard_mode) {
    if (engine_move) printf("move %s\n", text);
  } else if (show_position) {
    if (!uci_mode) clock_move_made(1 - b->side_to_move, b->half_move_number);
    print_board(b);
    show_clocks();
  }
  write_log(logged);
  printf("%s\n", logged);
}

int check_game_end(board* b) {
  // 1. Insufficient material.
  if (insufficient_material(b)) return INSUFFICIENT_MATERIAL;
  // 2.-3. A legal move: then only the draw rules can end the game.
  if (has_legal_move(b)) {
    if (b->fifty_move_countdown <= 0) return FIFTY_MOVES;
    if (check_repetition(b)) return REPETITION;
    return GAME_ON;
  }
  // 4. No legal move.
  return in_check(b, b->side_to_move) ? CHECKMATE : STALEMATE;
}

void report_game_end(board* b, int& game_started) {
  const int status = check_game_end(b);
  if (status == GAME_ON) return;
  const bool running = game_started != 0;
  game_started = 0;
  announce_result(status, b, running);
}

int handle_move_line(char* line, board* b, int& game_started, int& ponder_done) {
  move m{};
  // At the console a move as people type it, and one line for anything wrong
  // with it; with no game running the position is not asked (after a mate it
  // would refuse the move a second time).
  if (!xboard_mode) {
    const int kind = read_typed_move(line, b, &m);
    if (kind == TYPED_NO_MOVE) {
      printf("Command could not be interpreted. Press '?' for help.\n");
      return 0;
    }
    if (!game_started) {
      printf("Illegal move (No game started): %s\n", line);
      return 0;
    }
    if (kind == TYPED_ILLEGAL) {
      refuse_illegal_move(line);
      return 0;
    }
    return accept_opponent_move(b, &m, game_started, ponder_done);
  }
  // 1. Coordinate form first, then algebraic.
  if (!parse_coordinate_move(line, b, &m) && !parse_san(line, b, &m)) {
    printf("Error (unknown command): %s\n", line);
    return 0;
  }
  // 3. Legality; in xboard mode also in force mode.
  if (!opponent_move_legal(&m, b)) {
    refuse_illegal_move(line);
    return 0;
  }
  return accept_opponent_move(b, &m, game_started, ponder_done);
}

bool opponent_move_legal(move* m, board* b) {
  // A set-up position whose side not to move is in check allows no move (it
  // could take the king).
  return !in_check(b, 1 - b->side_to_move) && is_legal_move(m, b);
}

void refuse_illegal_move(const char* line) {
  char text[120];
  snprintf(text, sizeof text, "Illegal move: %s", line);
  printf("%s\n", text);
  write_log(text);
}

int accept_opponent_move(board* b, move* m, int& game_started, int& ponder_done) {
  // 4. Make it.
  ponder_done = 0;
  record_move(b, m, "Opponent's move");
  // 5. The rules that end a game; a repetition is claimed only when it suits us.
  const int status = check_game_end(b);
  const bool running = game_started != 0;
  if (status == REPETITION) {
    if (evaluate(b, -1000000, 1000000) <= 0) {
      game_started = 0;
      announce_result(status, b, running);
    }
  } else if (status != GAME_ON) {
    game_started = 0;
    announce_result(status, b, running);
  }
  // 6.
  return game_started ? 1 : 0;
}

void announce_loss_on_time(board* b, int loser, int& game_started) {
  // The flag falls at once, but a side left with its king alone cannot win.
  const int winner = 1 - loser;
  const bool bare_king = b->piece_count[winner] == 0 && b->pawn_material[winner] == 0;
  const bool running = game_started != 0;
  game_started = 0;
  announce_result(bare_king ? TIME_OUT_DRAW : LOST_ON_TIME, b, running, loser);
}

namespace {

// The game begun last has no line in "log.result" yet.
bool result_owed = false;

void append_result(const char* text) {
  result_owed = false;
  FILE* f = open_log("log.result");
  if (!f) return;
  fprintf(f, "%s\n", text);
  fclose(f);
}

}  // namespace

void open_game_result() { result_owed = true; }

void log_interface_result(const char* text) {
  if (result_owed) append_result(text);
}

void log_result(int status, int side_to_move, int engine) {
  char text[100];
  if (status == CHECKMATE)
    snprintf(text, sizeof text, "%s %s", ENGINE_NAME, side_to_move == engine ? "lost." : "won.");
  else if (status == LOST_ON_TIME)
    snprintf(text, sizeof text, "%s %s", ENGINE_NAME,
             side_to_move == engine ? "lost on time." : "won on time.");
  else
    snprintf(text, sizeof text, "%s", result_line(status, side_to_move));
  append_result(text);
}

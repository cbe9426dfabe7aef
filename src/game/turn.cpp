#include "game/turn.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <algorithm>
#include <vector>

#include "base/input.h"
#include "base/log.h"
#include "base/settings.h"
#include "board/attacks.h"
#include "board/legal.h"
#include "board/makemove.h"
#include "board/notation.h"
#include "board/tables.h"
#include "game/book.h"
#include "game/record.h"
#include "game/result.h"
#include "search/iterate.h"
#include "search/picker.h"
#include "search/pv.h"
#include "search/report.h"
#include "search/root.h"
#include "search/state.h"
#include "search/stats.h"
#include "search/strength.h"
#include "search/time.h"

move predicted_move{};
board ponder_board{};

namespace {

// The move we expect from the opponent in the position with key hint_key.
move hint_move{};
uint64_t hint_key = 0;
bool hint_known = false;

void remember_hint(uint64_t key, const move& m) {
  hint_move = m;
  hint_key = key;
  hint_known = true;
}

// Plays the engine's chosen move, unless the interface (or the person) has
// meanwhile ended the game, set up another position or taken moves back: it
// does not expect one then. The reply the tables expect becomes the hint.
void play_own_move(board* b, move* chosen, const char* label, int& game_started) {
  if (!uci_mode && engine_move_unwanted()) return;
  fill_undo(b, chosen);
  move line[2];
  const bool reply_known = principal_variation(b, *chosen, line, 2, 2) == 2;
  // What the interface records for the move is the last thinking line: it must be this move's.
  print_final_thinking_line(b, *chosen);
  record_move(b, chosen, label, true);
  if (reply_known) remember_hint(b->hash_key, line[1]);
  report_game_end(b, game_started);
}

[[noreturn]] void unknown_status() {
  printf("Unknown status returned from iterative deepening (%d)\n", search_state);
  fatal_exit("", "Unknown status returned from iterative deepening");
}

// Takes the predicted move back and puts the engine's clock as it was. At the
// console the person's clock has run all along.
void give_up_ponder(board* b) {
  unmake_move(b, &predicted_move, 0);
  stop_engine_clock();
  if (xboard_mode) start_opponent_clock();
  restore_engine_clock();
}

// A set-up position may leave the side not to move in check, or the side to move
// without a move; the search must not be started on either.
bool position_searchable(board* b) {
  if (in_check(b, 1 - b->side_to_move)) {
    printf(xboard_mode ? "tellusererror Illegal position\n" : "Illegal position.\n");
    return false;
  }
  return has_legal_move(b);
}

void own_move(board* b, int& game_started, int depth, int& in_book) {
  if (!position_searchable(b)) {
    if (!in_check(b, 1 - b->side_to_move)) report_game_end(b, game_started);
    game_started = 0;
    return;
  }
  // 1.-2. The book while the game is in it.
  const int was_in_book = in_book;
  move chosen{};
  int score = 0;
  if (in_book) book_move(b, in_book, &chosen);
  if (!in_book) {
    // 3.-5. Search; whatever stopped it, the best move found so far is played.
    const int left_book = was_in_book && b->half_move_number >= 6;
    score = engine_search(b, depth, MODE_THINK, left_book, 0, &chosen);
    // 6. The opening that led here.
    if (was_in_book) log_out_of_book(b, score);
  }
  // 7.
  play_own_move(b, &chosen, "engine's move", game_started);
}

// At the console a command typed while the engine ponders stops the search
// and the loop answers it; pondering then goes on in the same position
// without a word, on the same prediction.
struct ponder_memory {
  uint64_t key = 0;
  int half_move = -1;
  int side = -1;
  bool announced = false;  // the pondering lines of this position are out
  bool predicted = false;
  move guess{};
  bool same(const board* b) const {
    return key == b->hash_key && half_move == b->half_move_number && side == b->side_to_move;
  }
};
ponder_memory resumed;
// Set when a command stopped pondering: the next ponder search, in the same
// position, goes on from the memory; any other end forgets it.
bool resume_pending = false;

void ponder(board* b, int& game_started, int depth, int& in_book, int& ponder_done) {
  // 1. No pondering while in book, nor where there is nothing to search.
  if (in_book) return;
  if (!position_searchable(b)) {
    ponder_done = 1;
    return;
  }
  const bool console = !xboard_mode && !uci_mode;
  const bool again = resume_pending && resumed.same(b);
  resume_pending = false;
  if (console && !again) {
    resumed = ponder_memory{};
    resumed.key = b->hash_key;
    resumed.half_move = b->half_move_number;
    resumed.side = b->side_to_move;
  }
  const bool quiet = console && resumed.announced;
  // 2. Find the opponent's likely reply, unless it is known already.
  ponder_board = *b;
  move guess = resumed.guess;
  if (!quiet || !resumed.predicted || !is_legal_move(&guess, b)) {
    announce_budget = !quiet;
    // A level's searches on the opponent's time leave it as they found it,
    // unless the pondering becomes its move.
    strength_save_memory();
    engine_search(b, depth, MODE_FIND_PONDER_MOVE, 0, 0, &guess);
    strength_restore_memory();
    announce_budget = 1;
    resumed.announced = console;
    // 3. A line arrived meanwhile: the loop takes it.
    if ((search_state & SEARCH_INPUT_DEFERRED) || input_ready.load(std::memory_order_acquire)) {
      resume_pending = console;
      return;
    }
    // 4.
    if (!(search_state & SEARCH_COMPLETED)) unknown_status();
    resumed.predicted = console;
    resumed.guess = guess;
  }
  // 5. Play it on the board.
  predicted_move = guess;
  fill_undo(b, &predicted_move);
  remember_hint(b->hash_key, predicted_move);
  if (quiet)
    store_game_move(b, &predicted_move);
  else
    record_move(b, &predicted_move, "predicted opponent move", false, false);
  // 6. Nothing to ponder on after a game-ending prediction.
  if (check_game_end(b) != GAME_ON) {
    unmake_move(b, &predicted_move, 0);
    ponder_done = 1;
    return;
  }
  // 7. Ours is saved and starts. The person's clock at the console runs on
  // until the move is made: pondering is on the person's time.
  if (xboard_mode) stop_opponent_clock();
  start_engine_clock();
  // 8. Think on the predicted position until the opponent moves.
  move reply{};
  prediction_hit = 0;
  announce_budget = !quiet;
  strength_save_memory();
  engine_search(b, depth, MODE_PONDER, 0, 1, &reply);
  if (!(search_state & (SEARCH_PREDICTION_MISSED | SEARCH_PONDERING)) &&
      ((search_state & SEARCH_COMPLETED) || prediction_hit))
    strength_keep_memory();
  strength_restore_memory();
  announce_budget = 1;
  // 9. What ended it. After a hit the predicted move is the opponent's real one
  // and stays, also when input stopped the search that went on from it.
  if (search_state & SEARCH_PREDICTION_MISSED) {
    give_up_ponder(b);
    failed_predictions++;
  } else if (search_state & SEARCH_PONDERING) {
    // At the console the person is typing behind the prompt by now.
    if (!console) printf("Search was aborted before the opponent made a move.\n");
    give_up_ponder(b);
    ponder_done = 1;
  } else if ((search_state & SEARCH_COMPLETED) || prediction_hit) {
    play_own_move(b, &reply, "engine's move (successfully pondered)", game_started);
    stop_engine_clock();
    start_opponent_clock();
    successful_predictions++;
  } else if (!(search_state & SEARCH_ABORTED)) {
    unknown_status();
  } else {
    // A command stopped it: at the console pondering goes on once it is answered.
    give_up_ponder(b);
    if (xboard_mode) ponder_done = 1;
    resume_pending = console;
  }
}

}  // namespace

int prediction_hit = 0;

bool cancels_engine_move(const char* line) {
  // An interface that starts an analysis expects no move from the game.
  static const char* const exact[] = {"quit", "new", "force", "undo", "remove", "analyze"};
  for (const char* w : exact)
    if (strcmp(line, w) == 0) return true;
  return strncmp(line, "result", 6) == 0 || strncmp(line, "setboard", 8) == 0;
}

bool cancels_console_move(const char* line) {
  return strcmp(line, "undo") == 0 || strcmp(line, "remove") == 0 || strcmp(line, "new") == 0;
}

bool engine_move_unwanted() {
  if (!xboard_mode) return input_any_waiting(cancels_console_move);
  return input_quit_pending() || input_any_waiting(cancels_engine_move);
}

int engine_search(board* b, int depth, int mode, int left_book, int quiet_unless_thinking,
                  move* chosen, const move* only, int count) {
  root_move_entry* list = nullptr;
  int entries = 0;
  build_root_move_list(b, &list, &entries);
  if (only) {
    // Keep the named moves, in list order. The list promotes to a queen only:
    // a named under-promotion takes the queen's entry with its own piece.
    std::vector<root_move_entry> named;
    for (int i = 0; i < entries; i++)
      for (int k = 0; k < count; k++) {
        if (list[i].from_bit != square_bit[only[k].from_square] ||
            list[i].to_bit != square_bit[only[k].to_square])
          continue;
        root_move_entry e = list[i];
        if ((e.move_type & PROMOTION_MASK) && (only[k].move_type & PROMOTION_MASK))
          e.move_type = (e.move_type & ~PROMOTION_MASK) | (only[k].move_type & PROMOTION_MASK);
        named.push_back(e);
        if (!(list[i].move_type & PROMOTION_MASK)) break;
      }
    root_move_entry* cut =
        static_cast<root_move_entry*>(std::malloc(sizeof(root_move_entry) * (named.empty() ? 1 : named.size())));
    if (!cut) fatal_exit("Out of memory for the root move list.\n", "Out of memory for the root move list.");
    std::copy(named.begin(), named.end(), cut);
    free_root_move_list(list);
    list = cut;
    entries = static_cast<int>(named.size());
  }
  int reached = 0;
  int64_t last = 0, earlier = 0;
  root_list_cut = only != nullptr;
  strength_search_begin(mode);
  iterative_deepening(b, list, entries, depth, mode, &reached, &last, &earlier, left_book);
  root_list_cut = 0;
  const int quiet = quiet_unless_thinking ? !(search_state & SEARCH_THINKING) : 1;
  const int score =
      search_report(b, list, entries, chosen, mode == MODE_THINK ? 0 : quiet, last, earlier);
  strength_search_done();
  return score;
}

void log_out_of_book(const board* b, int score) {
  char opening[200];
  opening_text(b, opening, sizeof opening);
  char text[300];
  snprintf(text, sizeof text, "Evaluation when getting out of book = %d (opening = %s)", score,
           opening);
  write_log(text);
}

void opening_text(const board* b, char* text, int size) {
  text[0] = '\0';
  if (!history_from_start(b)) {
    snprintf(text, static_cast<size_t>(size), "?");
    return;
  }
  int used = 0;
  for (int i = 0; i < b->half_move_number; i++) {
    char m[8];
    move_to_text(&game_history[i].move, m);
    const int len = static_cast<int>(strlen(m));
    if (used + len > size - 1) break;  // the rest does not fit
    memcpy(text + used, m, static_cast<size_t>(len));
    used += len;
    text[used] = '\0';
  }
}

void print_hint(board* b) {
  if (!hint_known || hint_key != b->hash_key) return;
  move m = hint_move;
  fill_undo(b, &m);
  if (!is_legal_move(&m, b)) return;
  char text[8];
  protocol_move_text(b, &m, xboard_mode && xboard_chess960 ? CASTLE_O_O : CASTLE_KING_STEP, text);
  printf("Hint: %s\n", text);
}

void engine_turn(board* b, int& game_started, int depth, int& in_book, int mode,
                 int& ponder_done) {
  if (mode == TURN_MOVE)
    own_move(b, game_started, depth, in_book);
  else
    ponder(b, game_started, depth, in_book, ponder_done);
  // On every way out, the return in book too: counts left by an earlier search
  // (a test suite) must not reach the game's first search.
  clear_move_history();
}

void engine_reply(board* b, int& game_started, int& in_book, int& ponder_done) {
  stop_opponent_clock();
  start_engine_clock();
  engine_turn(b, game_started, max_depth, in_book, TURN_MOVE, ponder_done);
  stop_engine_clock();
  start_opponent_clock();
}

#include "game/poll.h"

#include <cstdio>
#include <cstring>

#include "base/input.h"
#include "base/log.h"
#include "base/settings.h"
#include "board/legal.h"
#include "board/notation.h"
#include "game/analyze.h"
#include "game/console_clock.h"
#include "game/record.h"
#include "game/turn.h"
#include "game/typed_move.h"
#include "game/uci.h"
#include "game/xboard.h"
#include "search/root.h"
#include "search/state.h"
#include "search/time.h"

namespace {

// Takes the waiting line; in xboard mode it goes to the log first, as the loop
// logs the lines it takes, so that the log has every line in the order received.
void take_line() {
  input_line taken;
  if (xboard_mode && input_peek(&taken) && !taken.overlong) write_log(taken.text);
  input_take();
}

// The move-now command.
bool move_now(const char* line) { return strcmp(line, "?") == 0; }

void stop_search(int state) {
  search_state = state;
  search_aborted = 1;
}

bool stops_search(const char* line) {
  static const char* const exact[] = {"quit", "new", "force", "white", "black", "go"};
  for (const char* w : exact)
    if (strcmp(line, w) == 0) return true;
  return strncmp(line, "level", 5) == 0 || cancels_engine_move(line);
}

// The clock settings an analysis takes at once, as between searches, and the
// book's moves of the position analysed.
bool analysis_setting(const char* line) {
  if (strncmp(line, "time", 4) == 0) {
    xboard_time(line);
  } else if (strncmp(line, "otim", 4) == 0) {
    xboard_otim(line);
  } else if (strncmp(line, "st", 2) == 0) {
    xboard_st(line);
  } else if (strcmp(line, "bk") == 0) {
    board root = analysed_position();
    xboard_book(&root);
  } else {
    return false;
  }
  return true;
}

// Row 8: the opponent's move while we think on its time.
void opponent_move(const move& m) {
  if (search_state & SEARCH_PONDERING) {
    // The promotion piece must agree too, or an under-promotion would pass as predicted.
    if (m.from_square == predicted_move.from_square && m.to_square == predicted_move.to_square &&
        (m.move_type & PROMOTION_MASK) == (predicted_move.move_type & PROMOTION_MASK)) {
      // At the console the person's clock stops at the move, and the engine's
      // is charged from it, not from the start of pondering.
      if (!xboard_mode) {
        stop_opponent_clock();
        charge_engine_from_now();
        clock_move_made(ponder_board.side_to_move, ponder_board.half_move_number + 1);
      }
      printf("Opponent played predicted move.\n");
      take_line();
      // The search took the person's line, not the loop: its prompt is owed
      // here, and comes once the engine has moved and said what it says.
      if (!xboard_mode) prompt_owed();
      prediction_hit = 1;
      search_state = (search_state & ~(SEARCH_PONDERING | SEARCH_FINDING_PONDER_MOVE)) |
                     SEARCH_THINKING;
      credit_ponder_time();
    } else {
      printf("Predicted move not made, aborting search.\n");
      write_log("Predicted move not made, aborting search.");
      stop_search(SEARCH_ABORTED | SEARCH_INPUT_DEFERRED | SEARCH_PREDICTION_MISSED);
    }
  } else {
    printf("Opponent moved while finding move to ponder, aborting search.\n");
    stop_search(SEARCH_ABORTED | SEARCH_INPUT_DEFERRED);
  }
}

// At the console the prompt answers as it does between searches. While the
// engine thinks on the person's time, the person's move is taken as the
// opponent's move and anything else stops the search for the command loop,
// which answers it and ponders again; while it thinks on its own time, lines
// wait for the move. "quit" stops any search at once; the end of input only one
// on the person's time, so that a running command finishes first. A take-back
// or a new game stops the engine's own search too: its move is not played.
void console_poll() {
  const bool on_opponent_time =
      (search_state & (SEARCH_FINDING_PONDER_MOVE | SEARCH_PONDERING)) != 0;
  if (input_quit_line_waiting() ||
      (on_opponent_time && input_closed.load(std::memory_order_acquire))) {
    if (!(search_state & SEARCH_ABORTED)) {
      if (!input_closed.load(std::memory_order_acquire))
        printf("Aborting search because of input.\n");
      search_state = SEARCH_ABORTED | SEARCH_INPUT_DEFERRED;
    }
    search_aborted = 1;
    return;
  }
  if (search_state & SEARCH_INPUT_DEFERRED) return;
  input_line waiting;
  if (!input_peek(&waiting)) {
    // Pondering says nothing more: the person may type behind the prompt.
    if (search_state == SEARCH_PONDERING) show_owed_prompt();
    return;
  }
  if (!on_opponent_time) {
    if (input_any_waiting(cancels_console_move)) {
      printf("Aborting search because of input.\n");
      stop_search(SEARCH_ABORTED | SEARCH_INPUT_DEFERRED);
    } else {
      search_state |= SEARCH_INPUT_DEFERRED;
    }
    return;
  }
  move m{};
  if (!waiting.overlong && read_typed_move(waiting.text, &ponder_board, &m) == TYPED_LEGAL) {
    opponent_move(m);
    return;
  }
  stop_search(SEARCH_ABORTED | SEARCH_INPUT_DEFERRED);
}

}  // namespace

namespace {

void report_depth(board* b, int depth, int score, const root_move_entry* list, int count) {
  if (uci_mode) uci_depth_done(b, depth, score, list, count);
}

void report_root_move(const board* b, int depth, const move& m, int number) {
  if (uci_mode) uci_root_move(b, depth, m, number);
}

}  // namespace

void register_search_hooks() {
  search_input_poll = poll_input;
  search_depth_report = report_depth;
  search_root_move = report_root_move;
  search_previous_move = move_before;
}

void poll_input(board* b) {
  if (uci_mode) {
    uci_poll(b);
    return;
  }
  if (!xboard_mode) {
    console_poll();
    return;
  }
  const bool on_opponent_time =
      (search_state & (SEARCH_FINDING_PONDER_MOVE | SEARCH_PONDERING)) != 0;
  // An analysis runs until input stops it, as a ponder search does.
  const bool analysing = (search_state & SEARCH_ANALYZING) != 0;
  // "quit" or the end of input ends the run whatever waits before it, even a
  // line left for after our move: the search stops at once, and the loop
  // answers the waiting lines in order and ends. Already stopped (the report
  // re-scoring tied moves polls too), the state stays as it was.
  if (input_quit_pending()) {
    if (!(search_state & SEARCH_ABORTED)) {
      if (!input_closed.load(std::memory_order_acquire) && !analysing)
        printf("Aborting search because of input.\n");
      search_state = SEARCH_ABORTED | SEARCH_INPUT_DEFERRED;
    }
    search_aborted = 1;
    return;
  }
  if (search_state & SEARCH_INPUT_DEFERRED) return;
  input_line waiting;
  if (!input_peek(&waiting)) return;
  char line[INPUT_BUFFER_SIZE];
  memcpy(line, waiting.text, sizeof line);
  line[sizeof line - 1] = '\0';
  // An analysis answers a line at once or stops for it, pondering or not; an
  // overlong one is the loop's.
  if (analysing) {
    if (!waiting.overlong && (analysis_setting(line) || analysis_line(line)))
      take_line();
    else
      stop_search(SEARCH_ABORTED | SEARCH_INPUT_DEFERRED);
    return;
  }
  // Without pondering the loop takes every line once the engine has moved;
  // only a move-now, and a line that takes the move away, cut the search short.
  if (!ponder_enabled) {
    if (waiting.overlong) return;
    if (move_now(line)) {
      take_line();
      stop_search(SEARCH_ABORTED | SEARCH_INPUT_DEFERRED);
    } else if (cancels_engine_move(line)) {
      printf("Aborting search because of input.\n");
      stop_search(SEARCH_ABORTED | SEARCH_INPUT_DEFERRED);
    }
    return;
  }
  // An overlong line is left for the command loop, which reports it. On the
  // opponent's time no clock ends the search, so it is stopped for the line.
  if (waiting.overlong) {
    if (on_opponent_time)
      stop_search(SEARCH_ABORTED | SEARCH_INPUT_DEFERRED);
    else
      search_state |= SEARCH_INPUT_DEFERRED;
    return;
  }

  // 1.-2. Commands the loop acts on once the search has stopped.
  if (stops_search(line)) {
    printf("Aborting search because of input.\n");
    stop_search(SEARCH_ABORTED | SEARCH_INPUT_DEFERRED);
    return;
  }
  // Move now: our own search stops and plays its best move so far. On the
  // opponent's time there is nothing to hurry.
  if (move_now(line)) {
    take_line();
    if (!on_opponent_time) stop_search(SEARCH_ABORTED | SEARCH_INPUT_DEFERRED);
    return;
  }
  // Pondering switched on or off (an interface's ponder check box): on our own
  // time it holds from now on; "easy" on the opponent's time ends the ponder
  // search, and the loop takes the line.
  if (strcmp(line, "hard") == 0) {
    take_line();
    ponder_enabled = 1;
    return;
  }
  if (strcmp(line, "easy") == 0) {
    if (on_opponent_time) {
      printf("Aborting search because of input.\n");
      stop_search(SEARCH_ABORTED | SEARCH_INPUT_DEFERRED);
    } else {
      take_line();
      ponder_enabled = 0;
    }
    return;
  }
  // A hint is for the opponent, while it is to move.
  if (strcmp(line, "hint") == 0) {
    take_line();
    if (on_opponent_time) print_hint(&ponder_board);
    return;
  }
  // The book's moves of the game's position: on our own time that position is
  // about to change, so the answer waits for our move.
  if (strcmp(line, "bk") == 0) {
    if (on_opponent_time) {
      take_line();
      board game = ponder_board;
      xboard_book(&game);
    } else {
      search_state |= SEARCH_INPUT_DEFERRED;
    }
    return;
  }
  // 3. A ping is answered at once on the opponent's time, after our move otherwise.
  if (strncmp(line, "ping", 4) == 0) {
    printf("ping received\n");
    if (on_opponent_time) {
      int number = 0;
      if (sscanf(line, "ping %d", &number) == 1) printf("pong %d\n", number);
      take_line();
    } else {
      search_state |= SEARCH_INPUT_DEFERRED;
    }
    return;
  }
  // 4.-7. Settings and the draw offer, taken during the search.
  if (strncmp(line, "time", 4) == 0) {
    xboard_time(line);
  } else if (strncmp(line, "otim", 4) == 0) {
    xboard_otim(line);
  } else if (strcmp(line, "post") == 0) {
    post_enabled = 1;
  } else if (strcmp(line, "nopost") == 0) {
    post_enabled = 0;
  } else if (strcmp(line, "draw") == 0) {
    xboard_draw_offer(b);
  } else if (strncmp(line, "cores", 5) == 0) {
    xboard_cores(line);
  } else if (strncmp(line, "memory", 6) == 0 || xboard_clear_hash_line(line)) {
    // The tables must not change under a search: the line waits for the
    // loop, and a search on the opponent's time, which no clock ends, stops.
    if (on_opponent_time)
      stop_search(SEARCH_ABORTED | SEARCH_INPUT_DEFERRED);
    else
      search_state |= SEARCH_INPUT_DEFERRED;
    return;
  } else if (strncmp(line, "st", 2) == 0) {
    xboard_st(line);
  } else if (strncmp(line, "sd", 2) == 0) {
    xboard_sd(line);
  } else if (strncmp(line, "option ", 7) == 0) {
    xboard_option(line);  // takes effect from the next search
  } else {
    // 8. The opponent's move, read in the position it was made from.
    move m{};
    if (on_opponent_time && line[0] != '\0' &&
        (parse_coordinate_move(line, &ponder_board, &m) || parse_san(line, &ponder_board, &m))) {
      opponent_move(m);
      return;
    }
    if (line[0] == '\0')
      fprintf(stderr, ">");  // 9
    else
      printf("Error (unknown command): %s\n", line);  // 10
  }
  take_line();
}

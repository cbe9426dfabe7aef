#include "shell/loop.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/input.h"
#include "base/log.h"
#include "base/settings.h"
#include "board/board.h"
#include "board/fen.h"
#include "game/analyze.h"
#include "game/console_clock.h"
#include "game/poll.h"
#include "game/record.h"
#include "game/result.h"
#include "game/turn.h"
#include "game/uci.h"
#include "game/xboard.h"
#include "search/hash.h"
#include "search/picker.h"
#include "search/threads.h"
#include "search/time.h"
#include "shell/bench.h"
#include "shell/console.h"

namespace {

// How often the loop looks at the clock of a console game while it waits.
constexpr int FLAG_WATCH_MS = 20;

void report_overlong_line() {
  if (uci_mode) {
    uci_line_too_long();
  } else if (xboard_mode) {
    write_log("Input line too long, ignored.");
    printf("Error (line too long): line ignored\n");
  } else {
    printf("Line too long (more than 98 characters), ignored.\n");
  }
}

// The loop's ponder hook has work: a game runs, the opponent is to move, and no
// ponder search has ended for this turn (none runs while in book).
bool ponder_wanted(const loop_state& state, const board& b) {
  return state.game_started && ponder_enabled && !state.ponder_done && !state.in_book &&
         !analyze_mode &&
         b.side_to_move != engine_colour;
}

// At the console the engine moves whenever it is its turn in a game: after a
// take-back, a new game, a change of colours, or a move it did not play
// because a take-back was waiting.
bool engine_to_move(const loop_state& state, const board& b) {
  return !xboard_mode && !uci_mode && state.game_started && b.side_to_move == engine_colour;
}

// A console game with clocks, which the loop watches while it waits.
bool on_the_clock(const loop_state& state) {
  return !xboard_mode && !uci_mode && state.game_started && console_control.move_ms == 0;
}

// The game ends the moment a flag falls.
void check_flag(loop_state& state, board* b) {
  if (!on_the_clock(state)) return;
  const int loser = flagged_colour(b);
  if (loser < 0) return;
  stop_engine_clock();
  stop_opponent_clock();
  break_prompt_line();
  announce_loss_on_time(b, loser, state.game_started);
}

}  // namespace

void command_loop() {
  // 1. Loop state.
  loop_state state;

  // 2. Game record; the search's view of the input and the protocol.
  register_search_hooks();
  uci_bench = bench_text_command;
  alloc_game_record();

  // 3. Input hand-over and the reader thread. Without it no line can ever arrive.
  input_reset();
  if (!start_input_thread()) fatal_exit("", "Couldn't start search thread.");

  // 4. Line buffer, board, killer table.
  input_line line;
  std::string long_line;
  board game_board{};
  alloc_killer_table(max_depth);

  // 5. Initial position.
  set_board_from_fen(&game_board, START_FEN);
  clear_move_history();

  // 6. Prompt, at the console only.
  const auto console = [] { return !xboard_mode && !uci_mode; };
  if (console()) {
    prompt_owed();
    show_owed_prompt();
  }

  while (state.loop_running) {
    // End of input once every line before it has been handled: end as after "quit".
    if (input_exhausted()) {
      if (uci_mode) uci_end_of_input();
      state.game_started = 0;
      state.loop_running = 0;
      stop_input_thread();
      break;
    }

    check_flag(state, &game_board);

    // 1. Ponder on the opponent's time, or analyse; at the console not while a line waits,
    // which the search would only stop for at once. An analysis neither: the
    // loop answers the waiting lines as well, and a line after them (quit) must
    // not find the first depths of a new analysis printed before it.
    const bool line_waiting = input_ready.load(std::memory_order_acquire);
    const bool console_line_waiting = console() && line_waiting;
    if (engine_to_move(state, game_board) && !console_line_waiting)
      engine_reply(&game_board, state.game_started, state.in_book, state.ponder_done);
    if (ponder_wanted(state, game_board) && !console_line_waiting)
      engine_turn(&game_board, state.game_started, max_depth, state.in_book, TURN_PONDER,
                  state.ponder_done);
    else if (analysis_wanted() && !line_waiting)
      run_analysis(&game_board);

    // 2. Wait for a line, or for the end of input; after a successful ponder the
    // engine has moved and ponders again at once.
    if (!input_peek(&line)) {
      if (!ponder_wanted(state, game_board) && !analysis_wanted()) {
        if (console()) show_owed_prompt();
        input_wait(on_the_clock(state) ? FLAG_WATCH_MS : -1);
      }
      continue;
    }

    // 3.-5. Take the line (UCI mode takes it whole, also when it is longer than
    // 98 characters). "quit" stops the reader first, which reads nothing after
    // it, so the shut-down never waits on standard input.
    char* line_buffer = line.text;
    int overlong = line.overlong;
    if (uci_mode && overlong == 1 && input_peek_text(&long_line, &overlong)) {
      line_buffer = long_line.data();
      overlong = 0;
    }
    const bool quit = uci_mode ? uci_quit_line(line_buffer) : strcmp(line_buffer, "quit") == 0;
    if (!overlong && quit) {
      state.game_started = 0;
      state.loop_running = 0;
      stop_input_thread();
    }
    input_take();
    // Commands may change what a helper still unwinding from the last search reads.
    wait_for_helpers();

    // 6. Match the line.
    if (overlong) {
      report_overlong_line();
    } else if (uci_mode) {
      write_log(line_buffer);
      uci_command(line_buffer, &game_board, state.loop_running);
    } else if (xboard_mode) {
      write_log(line_buffer);
      xboard_command(line_buffer, &game_board, state.game_started, state.in_book,
                     state.ponder_done, state.loop_running);
    } else {
      console_command(line_buffer, &game_board, state);
    }

    // 7. Prompt, unless the line switched to xboard or UCI mode or ended the
    // run (nothing more is read); when the engine is about to move or ponder,
    // only once it has said what it says.
    if (console() && state.loop_running) {
      prompt_owed();
      if (!engine_to_move(state, game_board) && !ponder_wanted(state, game_board))
        show_owed_prompt();
    }
  }
  end_search_threads();
  free_killer_table();
  free_game_record();
  free_hash_tables();
}

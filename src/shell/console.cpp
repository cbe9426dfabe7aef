#include "shell/console.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "base/input.h"
#include "base/log.h"
#include "base/settings.h"
#include "board/attacks.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/notation.h"
#include "epd/testsuite.h"
#include "game/console_clock.h"
#include "game/pgn.h"
#include "game/record.h"
#include "game/result.h"
#include "game/turn.h"
#include "game/uci.h"
#include "game/xboard.h"
#include "search/hash.h"
#include "search/perft.h"
#include "search/picker.h"
#include "search/strength.h"
#include "search/threads.h"
#include "search/time.h"
#include "shell/bench.h"

namespace {

// "setboard" and one separating character come before the FEN text.
const char* setboard_argument(const char* line) { return strlen(line) >= 9 ? line + 9 : ""; }

void show_help() {
  printf("\nCommand:                 Meaning:\n\n");
  printf("show                      Draw the board\n");
  printf("new                       Start a new game from the start position\n");
  printf("start                     Start a game from the current position\n");
  printf("undo                      Take back one half-move\n");
  printf("remove                    Take back two half-moves (your last move)\n");
  printf("hist                      Show the moves of the game\n");
  printf("save FILE                 Append the game so far to FILE as PGN\n");
  printf("set                       Show settings, the time control and the clocks\n");
  printf("level MOVES TIME INC      Time control: MOVES in TIME minutes (or m:ss), INC seconds\n");
  printf("                          added a move; MOVES 0 for the whole game (default 0 5 0)\n");
  printf("st SECONDS                Let the engine think SECONDS a move, no clocks\n");
  printf("testsuite filename.epd    Play a testsuite\n");
  printf("perft depth               Run perft to a specified depth\n");
  printf("bench [depth]             Search the benchmark positions (default depth %d)\n", BENCH_DEPTH);
  printf("play [-d depth] [-t time] Let the engine play a move from the current position\n");
  printf("post                      Show the engine's thinking: depth score time nodes line\n");
  printf("nopost                    Do not show it (default)\n");
  printf("strength N                Play at about Elo N (%d to %d)\n", STRENGTH_LOW, STRENGTH_TOP);
  printf("strength off              Play at full strength (default)\n");
  printf("setboard FEN              Set up a position according to a FEN string.\n");
  printf("enginewhite               Computer plays white\n");
  printf("humanwhite                Human plays white (default)\n");
  printf("engineblack               Computer plays black (default)\n");
  printf("humanblack                Human plays black\n");
  printf("threads N                 Search with N threads (1 to %d)\n", MAX_SEARCH_THREADS);
  printf("hash N                    Transposition table of N megabytes\n");
  printf("uci                       Enter UCI mode\n");
  printf("xboard                    Enter xboard mode\n\n");
  printf("?                         Show help\n");
  printf("help                      Show help\n");
  printf("quit                      Quit the program\n\n");
  printf("If you make a move, it should be written in the form\n");
  printf("e2e4 for normal moves, and a7a8[q|r|b|n] for pawn promotions.\n");
  printf("Standard algebraic notation works too: Nf3, exd5, O-O, e8=Q.\n");
  printf("So do e2-e4, E2E4, 0-0, nf3, and b7b8 or b8 for a queen.\n");
}

// The moves from the set-up position to the board, numbered as in a score sheet.
void show_history(const board* b) {
  const int first = game_line_start(b);
  if (first == b->half_move_number) {
    printf("No moves yet.\n");
    return;
  }
  for (int i = first; i < b->half_move_number; i++) {
    char text[8];
    move_to_text(&game_history[i].move, text);
    const bool white = game_history[i].position.side_to_move == WHITE;
    if (white || i == first) printf("%d.%s", i / 2 + 1, white ? "" : " ...");
    printf(" %s", text);
    if (!white || i + 1 == b->half_move_number) printf("\n");
  }
}

// A whole number after the command word, nothing after it.
bool read_argument(const char* line, size_t word, long long lo, long long hi, long long* value) {
  const char* p = line + word;
  return p[0] == ' ' && read_number(&p, lo, hi, value) && only_blanks(p);
}

void threads_command(const char* line) {
  long long n = 0;
  if (!read_argument(line, 7, 1, MAX_SEARCH_THREADS, &n)) {
    printf("Command takes the form: threads N (1 to %d)\n", MAX_SEARCH_THREADS);
    return;
  }
  if (!set_search_threads(static_cast<int>(n)))
    printf("Could not start %lld threads.\n", n);
  printf("Searching with %d thread%s.\n", search_threads(), search_threads() == 1 ? "" : "s");
}

void hash_command(const char* line) {
  long long mb = 0;
  if (!read_argument(line, 4, 1, MAX_HASH_MB, &mb)) {
    printf("Command takes the form: hash N (megabytes, 1 to %d)\n", MAX_HASH_MB);
    return;
  }
  if (!resize_hash_tables(static_cast<int>(mb))) printf("Not enough memory for %lld MB.\n", mb);
  printf("size of refutation table = %d kb\n",
         static_cast<int>(sizeof(refutation_slot) * size_t{refutation_entries} / 1024));
  printf("size of transposition table = %d kb\n",
         static_cast<int>(sizeof(tt_slot) * size_t{transposition_entries} / 1024));
}

void show_settings(const board* b, const loop_state& state) {
  printf("White     : %s", engine_colour == WHITE ? "engine\n" : "human\n");
  printf("Black     : %s", engine_colour == BLACK ? "engine\n" : "human\n");
  printf("Whose turn: %s", b->side_to_move == BLACK ? "black\n" : "white\n");
  if (strength_elo > 0 && strength_elo < STRENGTH_TOP)
    printf("Strength  : Elo %d\n", strength_elo);
  else
    printf("Strength  : full\n");
  char control[64];
  control_text(console_control, control, sizeof control);
  printf("Control   : %s\n", control);
  if (console_control.move_ms > 0) {
    printf("Clocks    : none\n");
  } else {
    char white[16], black[16];
    clock_text(clock_left(WHITE), white, sizeof white);
    clock_text(clock_left(BLACK), black, sizeof black);
    printf("Clocks    : White %s, Black %s\n", white, black);
  }
  if (!state.game_started) printf("\nGame not started.\n");
}

// The rotated a8-h1 occupancy, bit by bit: each digit is a bit of that layout.
void dump_rot_a8h1(const board* b) {
  const bitboard occupied = b->rot_a8h1[WHITE] | b->rot_a8h1[BLACK];
  for (int i = 0; i < 64; i++) {
    printf("%s", (occupied >> i) & 1 ? "1" : "0");
    if (i % 8 == 7) printf(i == 63 ? "\n\n" : "\n");
  }
}

void perft_command(const char* line, board* b) {
  int depth = 0;
  if (strlen(line) < 7 || sscanf(line + 6, "%d", &depth) != 1 || depth <= 0) {
    printf("Faulty depth specified.\n");
    return;
  }
  if (depth > max_depth) {
    printf("Cannot run perft to deeper than max_depth.\n");
    return;
  }
  printf("Running perft to depth %d.\n", depth);
  // perft prints the line itself; it is printed once more here.
  const int nodes = perft(b, depth);
  printf("Perft to depth %d: %d nodes.\n", depth, nodes);
}

// The number after an option of "play" ("-d 6", "-t 5"): whole, a blank
// before it, a blank or the end after it, from 1 to hi. Answers it, or 0 after
// saying what is wrong: the usage line, or too_big for a number above hi.
long long play_option(const char* option, long long hi, const char* too_big) {
  const char* p = option + 2;
  long long v = 0;
  if (*p == ' ' && read_number(&p, LLONG_MIN, LLONG_MAX, &v) && (*p == '\0' || *p == ' ') && v >= 1) {
    if (v <= hi) return v;
    printf("%s", too_big);
    return 0;
  }
  // A number too long to read is a faulty one too.
  const char* q = option + 2;
  while (*q == ' ') q++;
  const bool digits = (*q == '+' && q[1] >= '0' && q[1] <= '9') || (*q >= '0' && *q <= '9');
  if (digits && !read_number(&q, LLONG_MIN, LLONG_MAX, &v))
    printf("%s", too_big);
  else
    printf("Command takes the form: play [-d depth] [-t time]\n");
  return 0;
}

// "play" thinks for the side to move under the game's control; "-d depth" to
// that depth with no clock, "-t seconds" that long. The game's clocks and
// control stay; the side that moves is charged what the search took.
void play_command(const char* line, board* b, loop_state& state) {
  static const char* const usage = "Command takes the form: play [-d depth] [-t time]\n";
  const bool for_person = b->side_to_move != engine_colour;
  int depth = max_depth;
  int budget = 0;  // own_move_time: 0 the control, -1 no clock, else milliseconds
  if (strcmp(line, "play") == 0) {
    // The person's side thinks on the person's clock, a share of it as ours would.
    if (for_person && console_control.move_ms > 0) {
      budget = console_control.move_ms;
    } else if (for_person) {
      const int left = clock_left(b->side_to_move);
      budget = std::max(1, std::min(left / 40 + console_control.increment_ms, left / 2));
    }
  } else if (const char* d = line[4] == ' ' ? strstr(line, "-d") : nullptr) {
    const long long n = play_option(d, max_depth, "Cannot search deeper than max_depth.\n");
    if (n == 0) return;
    depth = static_cast<int>(n);
    budget = -1;
  } else if (const char* t = line[4] == ' ' ? strstr(line, "-t") : nullptr) {
    const long long n = play_option(t, MAX_CLOCK_MS / 1000, "Faulty time specified.\n");
    if (n == 0) return;
    budget = static_cast<int>(n * 1000);
  } else {
    printf("%s", usage);
    return;
  }
  // Search with thinking output, outside the book. For the person's side the
  // engine's clock only times the search, and the person's clock runs (it may
  // run already, in a game).
  const int saved_post = post_enabled;
  const int saved_fixed_time = fixed_time;
  post_enabled = 1;
  own_move_time = budget;
  if (budget > 0) fixed_time = 1;
  int own_book = 0;
  start_engine_clock();
  if (for_person) {
    charge_engine_nothing();
    if (opponent_clock_start == -1) start_opponent_clock();
  }
  engine_turn(b, state.game_started, depth, own_book, TURN_MOVE, state.ponder_done);
  stop_engine_clock();
  if (for_person) stop_opponent_clock();
  // In a game the person's clock runs once it is the person's turn.
  if (state.game_started && b->side_to_move != engine_colour) start_opponent_clock();
  own_move_time = 0;
  fixed_time = saved_fixed_time;
  post_enabled = saved_post;
}

// What the console refuses beyond an unreadable FEN: a side to move other
// than w or b, and a side not to move in check (it could take the king).
const char* unplayable_fen(const char* fen) {
  board nb{};
  if (fen_fault(&nb, fen)) return nullptr;  // set_board_from_fen says what
  const char* side = strchr(fen, ' ');
  if (!side || strcspn(side + 1, " ") != 1 || (side[1] != 'w' && side[1] != 'b'))
    return "Side to move field: w or b.";
  if (in_check(&nb, 1 - nb.side_to_move))
    return nb.side_to_move == WHITE ? "Side to move field: Black is in check, so Black is to move."
                                    : "Side to move field: White is in check, so White is to move.";
  return nullptr;
}

// A new position is a new game: full clocks, the person's running if a game is
// on and it is the person's turn (the engine moves at once on its own). A
// refused FEN changes nothing.
void setboard_command(const char* line, board* b, loop_state& state) {
  const char* fen = setboard_argument(line);
  if (const char* fault = unplayable_fen(fen)) {
    printf("Illegal position.\n%s\n", fault);
    print_board(b);
    return;
  }
  if (!set_board_from_fen(b, fen)) {
    print_board(b);
    return;
  }
  start_game_record(b);
  clear_move_history();
  start_game_clocks(b);
  state.ponder_done = 0;
  if (state.game_started && b->side_to_move != engine_colour) start_opponent_clock();
  print_board(b);
}

void start_command(board* b, loop_state& state) {
  if (state.game_started) return;
  // A finished game is not played again: its result stands, once.
  if (check_game_end(b) != GAME_ON || game_result()[0] != '\0') {
    printf("The game is over. Type new for a new game.\n");
    return;
  }
  // 1.-2. Fresh clocks.
  start_game_clocks(b);
  // 3. The game starts from the present position.
  state.game_started = 1;
  state.in_book = 1;
  // 4.-5.
  if (b->side_to_move == engine_colour) {
    start_engine_clock();
    engine_turn(b, state.game_started, max_depth, state.in_book, TURN_MOVE, state.ponder_done);
    stop_engine_clock();
  }
  start_opponent_clock();
}

// A game from the start position with the colours as they are, on empty
// tables; the engine moves at once when it plays White (the loop sees to that).
void new_command(board* b, loop_state& state) {
  set_board_from_fen(b, START_FEN);
  start_game_record(b);
  clear_move_history();
  clear_hash_tables();  // as xboard's "new": nothing of the last game is known
  start_game_clocks(b);
  state.game_started = 1;
  state.in_book = 1;
  state.ponder_done = 0;
  if (b->side_to_move != engine_colour) start_opponent_clock();
  print_board(b);
  show_clocks();
}

// "undo" takes back one half-move, "remove" two. The clocks read as they did
// when the position stood on the board; a game a result had ended goes on.
void take_back_command(int count, board* b, loop_state& state) {
  const int first = game_line_start(b);
  if (b->half_move_number - first < count) {
    printf(first == b->half_move_number ? "Nothing to take back.\n"
                                        : "Only one move to take back: type undo.\n");
    return;
  }
  char taken[40] = "";
  for (int i = b->half_move_number - count; i < b->half_move_number; i++) {
    char text[8];
    move_to_text(&game_history[i].move, text);
    strcat(taken, " ");
    strcat(taken, text);
  }
  if (!take_back_moves(b, count, state.in_book)) return;
  clocks_back_to(b);
  if (!state.game_started && game_result()[0] != '\0') {
    clear_game_result();
    state.game_started = 1;
  }
  state.ponder_done = 0;
  clear_move_history();
  if (state.game_started && b->side_to_move != engine_colour) start_opponent_clock();
  printf("Taken back:%s\n", taken);
  print_board(b);
  show_clocks();
}

// A new control holds at once: both clocks full, the running one running on.
void new_control(const time_control& c, const board* b, const loop_state& state) {
  console_control = c;
  start_game_clocks(b);
  if (state.game_started && b->side_to_move != engine_colour) start_opponent_clock();
  char text[64];
  control_text(c, text, sizeof text);
  printf("Time control: %s.\n", text);
}

// "level MOVES TIME INC", as xboard sends it: TIME in minutes or m:ss, INC in
// seconds; MOVES 0 for the whole game.
void level_command(const char* line, const board* b, const loop_state& state) {
  int moves = 0, base = 0, inc = 0;
  if (line[5] != ' ' || !read_level(line, &moves, &base, &inc) || base <= 0) {
    printf("Command takes the form: level MOVES TIME INC (TIME in minutes or m:ss, more than 0; "
           "INC in seconds)\n");
    return;
  }
  time_control c;
  c.moves = moves;
  c.base_ms = base;
  c.increment_ms = inc;
  new_control(c, b, state);
}

// "st SECONDS": the engine thinks that long a move, and no clock is kept.
void st_command(const char* line, const board* b, const loop_state& state) {
  long long seconds = 0;
  if (!read_argument(line, 2, 1, MAX_CLOCK_MS / 1000, &seconds)) {
    printf("Command takes the form: st SECONDS (1 to %d)\n", MAX_CLOCK_MS / 1000);
    return;
  }
  time_control c = console_control;
  c.moves = 0;
  c.increment_ms = 0;
  c.move_ms = static_cast<int>(seconds * 1000);
  new_control(c, b, state);
}

// "save FILE": the game so far, appended to FILE as PGN.
void save_command(const char* line, board* b) {
  const char* start = line + 4;
  while (*start == ' ') start++;
  char path[INPUT_BUFFER_SIZE];
  snprintf(path, sizeof path, "%s", start);
  for (size_t n = strlen(path); n > 0 && path[n - 1] == ' '; n--) path[n - 1] = '\0';
  if (line[4] != ' ' || path[0] == '\0') {
    printf("Command takes the form: save FILE\n");
    return;
  }
  if (save_game(path, b))
    printf("Game saved to %s.\n", path);
  else
    printf("Cannot write %s: %s.\n", path, strerror(errno));
}

// The clocks belong to the colours: when the engine takes the other side,
// each clock stays with its colour (the engine moves at once if it is then
// its turn; the loop sees to that).
void set_engine_colour(int colour, const board* b, const loop_state& state) {
  if (colour == engine_colour) return;
  stop_engine_clock();
  stop_opponent_clock();
  std::swap(engine_time, opponent_time);
  engine_colour = colour;
  if (state.game_started && b->side_to_move != engine_colour) start_opponent_clock();
}

// "strength N" or "strength off"; anything else changes nothing.
void strength_command(const char* line) {
  const char* argument = line + 8;
  int elo = 0;
  if (strcmp(argument, " off") == 0) {
    strength_elo = 0;
    printf("Strength: full.\n");
  } else if (*argument == ' ' && read_strength(argument, &elo)) {
    strength_elo = elo;
    if (elo == STRENGTH_TOP)
      printf("Strength: full.\n");
    else
      printf("Strength: Elo %d.\n", elo);
  } else {
    printf("Command takes the form: strength N (%d to %d) or strength off\n", STRENGTH_LOW,
           STRENGTH_TOP);
  }
}

void enter_xboard_mode() {
  xboard_mode = 1;
  opponent_flag_ends_search = 0;  // the interface keeps the clocks
  printf("\n");
  signal(SIGINT, SIG_IGN);
  write_log("xboard");
}

}  // namespace

void console_command(char* line, board* b, loop_state& state) {
  if (strcmp(line, "xboard") == 0) {  // 1
    enter_xboard_mode();
  } else if (strcmp(line, "uci") == 0) {
    opponent_flag_ends_search = 0;
    enter_uci_mode();
  } else if (strcmp(line, "hist") == 0) {  // 2
    show_history(b);
  } else if (strcmp(line, "quit") == 0) {  // 3
    state.loop_running = 0;
  } else if (strcmp(line, "help") == 0 || strcmp(line, "?") == 0) {  // 4, 5
    show_help();
  } else if (strcmp(line, "show") == 0) {  // 6
    print_board(b);
  } else if (strcmp(line, "enginewhite") == 0) {  // 7
    set_engine_colour(WHITE, b, state);
  } else if (strncmp(line, "testsuite", 9) == 0) {  // 8
    run_testsuite(b, line);
  } else if (strncmp(line, "perft", 5) == 0) {  // 9
    perft_command(line, b);
  } else if (strncmp(line, "setboard", 8) == 0) {  // 10
    setboard_command(line, b, state);
  } else if (strncmp(line, "play", 4) == 0) {  // 11
    play_command(line, b, state);
  } else if (strcmp(line, "humanwhite") == 0) {  // 12
    set_engine_colour(BLACK, b, state);
  } else if (strcmp(line, "dumpa") == 0) {  // 13
    dump_rot_a8h1(b);
  } else if (strcmp(line, "engineblack") == 0) {  // 14
    set_engine_colour(BLACK, b, state);
  } else if (strcmp(line, "humanblack") == 0) {  // 15
    set_engine_colour(WHITE, b, state);
    b->side_to_move = BLACK;
  } else if (strcmp(line, "start") == 0) {  // 16
    start_command(b, state);
  } else if (strcmp(line, "set") == 0) {  // 17
    show_settings(b, state);
  } else if (strcmp(line, "new") == 0) {
    new_command(b, state);
  } else if (strcmp(line, "post") == 0) {
    post_enabled = 1;
  } else if (strcmp(line, "nopost") == 0) {
    post_enabled = 0;
  } else if (strncmp(line, "save", 4) == 0) {
    save_command(line, b);
  } else if (strncmp(line, "level", 5) == 0) {
    level_command(line, b, state);
  } else if (strcmp(line, "st") == 0 || strncmp(line, "st ", 3) == 0) {
    st_command(line, b, state);
  } else if (strcmp(line, "undo") == 0 || strcmp(line, "remove") == 0) {
    take_back_command(line[0] == 'u' ? 1 : 2, b, state);
  } else if (strcmp(line, "bench") == 0 || strncmp(line, "bench ", 6) == 0) {
    int depth = BENCH_DEPTH;
    if (bench_depth(line + 5, &depth))
      bench_command(depth, STDOUT_FILENO);
    else
      printf("Faulty depth specified.\n");
  } else if (strncmp(line, "strength", 8) == 0) {
    strength_command(line);
  } else if (strncmp(line, "threads", 7) == 0) {
    threads_command(line);
  } else if (strncmp(line, "hash", 4) == 0) {
    hash_command(line);
  } else if (line[0] != '\0' &&
             handle_move_line(line, b, state.game_started, state.ponder_done) == 1) {
    engine_reply(b, state.game_started, state.in_book, state.ponder_done);
  }
}

#include "game/xboard.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/log.h"
#include "base/settings.h"
#include "board/fen.h"
#include "eval/evaluate.h"
#include "game/analyze.h"
#include "game/book.h"
#include "game/record.h"
#include "game/result.h"
#include "game/turn.h"
#include "search/hash.h"
#include "search/iterate.h"
#include "search/picker.h"
#include "search/strength.h"
#include "search/threads.h"
#include "search/time.h"

namespace {

const char* setboard_argument(const char* line) { return strlen(line) >= 9 ? line + 9 : ""; }

void new_game(board* b, int& game_started, int& in_book, int& ponder_done) {
  // 1. Start position; a variant is named after "new", so this is standard chess.
  xboard_chess960 = 0;
  set_board_from_fen(b, START_FEN);
  start_game_record(b);
  clear_move_history();
  // Nothing of the last game's searches reaches this one's.
  clear_hash_tables();
  // 2. The engine plays Black until told otherwise.
  engine_colour = BLACK;
  game_started = 1;
  in_book = 1;
  // 3. Clocks.
  game_time_used = 0;
  game_time_budget = 0;
  stop_engine_clock();
  stop_opponent_clock();
  // 4. No pondering before the opponent's first move.
  max_depth = 40;
  engine_time = 300000;
  ponder_done = 1;
  opponent_time = 300000;
  open_game_result();
}

void refuse(const char* line) { printf("Error (invalid argument): %s\n", line); }

// "undo" takes back one move, "remove" two (one of each side), and we keep our
// colour. The interface sends "undo" in force mode only; in a game it would
// leave the turn with the wrong side, so the game stops there as after "force".
// A take-back that stopped our own search leaves us to move: we move again.
void take_back(const char* line, board* b, int count, int& game_started, int& in_book,
               int& ponder_done) {
  if (!take_back_moves(b, count, in_book)) {
    printf("Error (no move to take back): %s\n", line);
  } else if (game_started && count == 1) {
    game_started = 0;
    stop_engine_clock();
    stop_opponent_clock();
    ponder_done = 1;
  } else if (game_started && b->side_to_move != engine_colour) {
    ponder_done = 0;  // a new turn of the opponent's to ponder on
  }
  if (game_started && b->side_to_move == engine_colour)
    engine_reply(b, game_started, in_book, ponder_done);
}

// Seconds with an optional fraction ("0.1") in milliseconds, within 0..max_ms.
bool read_seconds(const char** text, int max_ms, int* ms) {
  const char* p = *text;
  while (*p == ' ' || *p == '\t') p++;
  long long whole = 0;
  const char* digits = p;
  if (!read_number(&p, 0, max_ms / 1000, &whole) || *digits == '-' || *digits == '+') return false;
  long long fraction = 0;
  if (*p == '.') {
    p++;
    // Milliseconds from the first three decimals; the rest is below resolution.
    for (int place = 100; *p >= '0' && *p <= '9'; p++, place /= 10) fraction += (*p - '0') * place;
  }
  const long long total = whole * 1000 + fraction;
  if (total > max_ms) return false;
  *ms = static_cast<int>(total);
  *text = p;
  return true;
}

void set_level(const char* line) {
  // 1.-3. Moves per session, base time and increment, all or nothing.
  int mps = 0, base = 0, inc = 0;
  if (!read_level(line, &mps, &base, &inc)) {
    refuse(line);
    return;
  }
  moves_per_session = mps;
  base_time = base;
  increment = inc;
  fixed_time = 0;
  // 4.
  timectrl = moves_per_session >= 1 ? 1 : increment > 0 ? 2 : 3;
  // 5.
  char text[100];
  snprintf(text, sizeof text, "timectrl = %d", timectrl);
  write_log(text);
}

// "time N" and "otim N": a clock in centiseconds. A GUI may send a negative clock
// once a flag has fallen unclaimed; it counts as none left.
bool read_clock(const char* line, int* ms) {
  const char* p = line + 4;
  long long cs = 0;
  if (!read_number(&p, LLONG_MIN / 20, LLONG_MAX / 20, &cs) || !only_blanks(p)) return false;
  *ms = static_cast<int>(std::clamp<long long>(cs * 10, 0, MAX_CLOCK_MS));
  return true;
}

}  // namespace

int clamp_to_int(long long v) {
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

void xboard_draw_offer(board* b) {
  const int saved = b->side_to_move;
  b->side_to_move = static_cast<int8_t>(engine_colour);
  const int score = evaluate(b, -1000000, 1000000);
  b->side_to_move = static_cast<int8_t>(saved);
  if (score <= 0) {
    printf("offer draw\n");
    write_log("draw accepted");
  } else {
    write_log("draw declined");
  }
}

bool read_number(const char** text, long long lo, long long hi, long long* value) {
  const char* p = *text;
  while (*p == ' ' || *p == '\t') p++;
  if (!((*p >= '0' && *p <= '9') || ((*p == '-' || *p == '+') && p[1] >= '0' && p[1] <= '9')))
    return false;
  errno = 0;
  char* end = nullptr;
  const long long v = strtoll(p, &end, 10);
  if (errno == ERANGE || v < lo || v > hi) return false;
  *value = v;
  *text = end;
  return true;
}

bool only_blanks(const char* text) {
  while (*text == ' ' || *text == '\t') text++;
  return *text == '\0';
}

// "level MPS BASE INC": BASE in minutes or minutes:seconds (anything after it up
// to the next blank is ignored, as the protocol asks), INC in seconds, a fraction
// allowed. Out-of-bounds or unreadable: refused, the control in force stays.
bool read_level(const char* line, int* mps, int* base_ms, int* inc_ms) {
  const char* p = line + 5;
  long long moves = 0, minutes = 0, seconds = 0;
  if (!read_number(&p, 0, MAX_MOVES_PER_SESSION, &moves)) return false;
  while (*p == ' ' || *p == '\t') p++;
  if (*p < '0' || *p > '9') return false;
  if (!read_number(&p, 0, MAX_CLOCK_MS / 60000, &minutes)) return false;
  if (*p == ':') {
    p++;
    if (*p < '0' || *p > '9' || !read_number(&p, 0, MAX_CLOCK_MS / 1000, &seconds)) return false;
  }
  while (*p != '\0' && *p != ' ' && *p != '\t') p++;
  const long long base = minutes * 60000 + seconds * 1000;
  if (base > MAX_CLOCK_MS) return false;
  int inc = 0;
  if (!read_seconds(&p, MAX_INCREMENT_MS, &inc)) return false;
  *mps = static_cast<int>(moves);
  *base_ms = static_cast<int>(base);
  *inc_ms = inc;
  return true;
}

void xboard_st(const char* line) {
  // Half a second is kept in hand, but the budget never goes below 0.
  const char* p = line + 2;
  long long seconds = 0;
  if (!read_number(&p, 0, MAX_CLOCK_MS / 1000, &seconds) || !only_blanks(p)) {
    refuse(line);
    return;
  }
  fixed_time = 1;
  fixed_move_time = static_cast<int>(std::max(0LL, seconds * 1000 - 500));
}

void xboard_option(const char* line) {
  // "option NAME=VALUE" for the options of the feature line; a button is its name alone.
  const char* setting = line + 7;
  if (strncmp(setting, "Strength=", 9) == 0) {
    int elo = 0;
    if (!read_strength(setting + 9, &elo)) {
      refuse(line);
      return;
    }
    // The top of the range is full strength.
    strength_elo = elo;
    return;
  }
  if (strncmp(setting, "MultiPV=", 8) == 0) {
    const char* p = setting + 8;
    long long lines = 0;
    if (!read_number(&p, 1, MULTI_PV_MAX, &lines) || !only_blanks(p)) {
      refuse(line);
      return;
    }
    multi_pv = static_cast<int>(lines);
    return;
  }
  if (xboard_clear_hash_line(line)) {
    clear_hash_tables();
    return;
  }
  printf("Error (unknown option): %s\n", line);
}

bool xboard_clear_hash_line(const char* line) {
  return strncmp(line, "option Clear Hash", 17) == 0 && only_blanks(line + 17);
}

void xboard_book(board* b) {
  const std::vector<book_choice> choices = book_choices(b);
  int total = 0;
  for (const book_choice& c : choices) total += c.entries;
  // Lines that begin with a blank, then an empty line.
  if (choices.empty()) printf(" no book moves\n");
  for (const book_choice& c : choices)
    printf(" %s %d%%\n", c.text, (100 * c.entries + total / 2) / total);
  printf("\n");
}

void xboard_sd(const char* line) {
  int depth = 0;
  if (sscanf(line, "sd %d", &depth) == 1) max_depth = depth;
}

void xboard_cores(const char* line) {
  const char* p = line + 5;
  long long n = 0;
  if (p[0] != ' ' || !read_number(&p, 1, MAX_SEARCH_THREADS, &n) || !only_blanks(p)) {
    refuse(line);
    return;
  }
  if (!set_search_threads(static_cast<int>(n))) printf("Error (cannot start the threads): %s\n", line);
}

void xboard_memory(const char* line) {
  const char* p = line + 6;
  long long mb = 0;
  if (p[0] != ' ' || !read_number(&p, 1, 1 << 20, &mb) || !only_blanks(p)) {
    refuse(line);
    return;
  }
  if (!resize_hash_tables(hash_megabytes_for_memory(static_cast<int>(mb), search_threads())))
    printf("Error (not enough memory): %s\n", line);
}

void xboard_time(const char* line) {
  int ms = 0;
  if (read_clock(line, &ms))
    set_engine_time(ms);
  else
    refuse(line);
}

void xboard_otim(const char* line) {
  if (!read_clock(line, &opponent_time)) refuse(line);
}

void xboard_command(char* line, board* b, int& game_started, int& in_book, int& ponder_done,
                    int& loop_running) {
  char word[100];
  char word2[100];
  char text[120];
  int number = 0;

  if (strcmp(line, "new") == 0) {  // 1
    new_game(b, game_started, in_book, ponder_done);
    restart_analysis();
  } else if (strcmp(line, "random") == 0) {  // 2
  } else if (strcmp(line, "force") == 0) {  // 3
    game_started = 0;
    stop_engine_clock();
    stop_opponent_clock();
    ponder_done = 1;
  } else if (strncmp(line, "level", 5) == 0) {  // 4
    set_level(line);
  } else if (strcmp(line, "protover 2") == 0) {  // 5
    printf("feature option=\"Strength -spin %d %d %d\"\n", STRENGTH_TOP, STRENGTH_LOW,
           STRENGTH_TOP);
    printf("feature option=\"MultiPV -spin 1 1 %d\"\n", MULTI_PV_MAX);
    printf("feature option=\"Clear Hash -button\"\n");
    printf("feature ping=1 setboard=1 variants=\"normal,fischerandom\" analyze=1 myname=\"%s\" colors=1 "
           "reuse=1 time=1 draw=1 sigint=0 sigterm=1 smp=1 memory=1 done=1\n",
           "Quelmark 0.80 ZQ");
  } else if (strncmp(line, "accepted", 8) == 0 || strncmp(line, "rejected", 8) == 0) {  // 6, 7
  } else if (strncmp(line, "ping", 4) == 0) {  // 8
    if (sscanf(line, "ping %d", &number) == 1) printf("pong %d\n", number);
  } else if (strcmp(line, "computer") == 0) {  // 9
    write_log("Opponent is a computer.");
  } else if (strncmp(line, "name", 4) == 0) {  // 10
    if (sscanf(line, "name %99s", word) == 1) {
      snprintf(text, sizeof text, "Opponent's name: %s", word);
      write_log(text);
    }
  } else if (strncmp(line, "rating", 6) == 0) {  // 11
    if (sscanf(line, "rating %99s %99s", word, word2) == 2) {
      snprintf(text, sizeof text, "Own rating: %s", word);
      write_log(text);
      snprintf(text, sizeof text, "Opponent rating: %s", word2);
      write_log(text);
    }
  } else if (strncmp(line, "time", 4) == 0) {  // 12
    xboard_time(line);
  } else if (strncmp(line, "otim", 4) == 0) {  // 13
    xboard_otim(line);
  } else if (strncmp(line, "result", 6) == 0) {  // 14
    game_started = 0;
    const char* text = line + 6;
    while (*text == ' ' || *text == '\t') text++;
    if (*text) log_interface_result(text);
  } else if (strcmp(line, "post") == 0) {  // 15
    post_enabled = 1;
  } else if (strcmp(line, "nopost") == 0) {  // 16
    post_enabled = 0;
  } else if (strcmp(line, "hard") == 0) {  // 17
    ponder_enabled = 1;
  } else if (strcmp(line, "easy") == 0) {  // 18
    ponder_enabled = 0;
  } else if (strcmp(line, "draw") == 0) {  // 19
    xboard_draw_offer(b);
  } else if (strcmp(line, "dumpa") == 0) {  // 20
    print_board(b);
  } else if (strcmp(line, "quit") == 0) {  // 21
    game_started = 0;
    loop_running = 0;
  } else if (strcmp(line, "white") == 0 || strcmp(line, "black") == 0) {  // 22, 23
    const int white = line[0] == 'w';
    b->side_to_move = static_cast<int8_t>(white ? WHITE : BLACK);
    engine_colour = white ? BLACK : WHITE;
    stop_engine_clock();
    stop_opponent_clock();
  } else if (strncmp(line, "setboard", 8) == 0) {  // 24
    if (set_board_from_fen(b, setboard_argument(line))) start_game_record(b);
    clear_move_history();
    print_board(b);
    restart_analysis();
  } else if (strncmp(line, "cores", 5) == 0) {
    xboard_cores(line);
  } else if (strncmp(line, "memory", 6) == 0) {
    xboard_memory(line);
  } else if (strncmp(line, "st", 2) == 0) {  // 25
    xboard_st(line);
  } else if (strncmp(line, "sd", 2) == 0) {  // 26
    xboard_sd(line);
  } else if (strcmp(line, "analyze") == 0) {
    analyze_mode = 1;
    restart_analysis();
  } else if (strcmp(line, "exit") == 0) {
    analyze_mode = 0;
  } else if (strcmp(line, ".") == 0 && analyze_mode) {
    print_analysis_stat();
  } else if (strcmp(line, "go") == 0) {  // 27
    // Playing ends the analysis.
    analyze_mode = 0;
    // 1. The engine takes the side to move.
    game_started = 1;
    in_book = 1;
    engine_colour = b->side_to_move;
    if (engine_colour == BLACK && b->half_move_number == 0) {
      // 2. "black" after "new": wait for White's first move.
      b->side_to_move = WHITE;
      start_opponent_clock();
    } else {
      // 3.
      start_engine_clock();
      engine_turn(b, game_started, max_depth, in_book, TURN_MOVE, ponder_done);
      stop_engine_clock();
      start_opponent_clock();
    }
  } else if (strcmp(line, "undo") == 0 || strcmp(line, "remove") == 0) {
    const int count = line[0] == 'u' ? 1 : 2;
    if (analyze_mode) {
      // An analysis never plays: the take-back only changes the position.
      int not_playing = 0;
      take_back(line, b, count, not_playing, in_book, ponder_done);
      restart_analysis();
    } else {
      take_back(line, b, count, game_started, in_book, ponder_done);
    }
  } else if (strcmp(line, "hint") == 0) {
    print_hint(b);
  } else if (strcmp(line, "bk") == 0) {
    xboard_book(b);
  } else if (strcmp(line, "?") == 0) {
    // Move now, with no search running: nothing to do.
  } else if (strncmp(line, "option ", 7) == 0) {
    xboard_option(line);
  } else if (strncmp(line, "variant ", 8) == 0) {
    // The position follows in setboard; the set-up reads either kind of FEN.
    if (strcmp(line + 8, "fischerandom") == 0 || strcmp(line + 8, "normal") == 0)
      xboard_chess960 = line[8] == 'f';
    else
      printf("Error (unsupported variant): %s\n", line);
  } else {  // 28
    // "usermove MOVE" is a move too.
    char* text = strncmp(line, "usermove ", 9) == 0 ? line + 9 : line;
    if (analyze_mode)
      analysis_move(text, b);
    else if (handle_move_line(text, b, game_started, ponder_done) == 1)
      engine_reply(b, game_started, in_book, ponder_done);
  }
}

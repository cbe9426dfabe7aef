#include "game/analyze.h"

#include <cstdio>
#include <cstring>

#include "base/log.h"
#include "base/settings.h"
#include "board/attacks.h"
#include "board/legal.h"
#include "board/notation.h"
#include "game/result.h"
#include "game/turn.h"
#include "search/iterate.h"
#include "search/picker.h"
#include "search/state.h"
#include "search/stats.h"
#include "search/threads.h"
#include "search/time.h"

int analyze_mode = 0;

namespace {

int analysis_done = 0;
// The position being analysed, in which moves that arrive meanwhile are read.
board analysis_board{};
bool running = false;
// The last analysis, for "." once it has ended.
bool analysed = false;
int final_cs = 0;
uint32_t final_nodes = 0;
int final_depth = 0;
move final_best{};

void illegal_move(const char* text) {
  char logged[120];
  snprintf(logged, sizeof logged, "Illegal move: %s", text);
  printf("%s\n", logged);
  write_log(logged);
}

// A coordinate move the reader would refuse with a complaint of its own (and
// a board): no piece of the mover on its from-square, a promotion without a
// piece or with a letter that is none. Illegal here, known without it.
bool unreadable_coordinate_move(const char* t, const board& b) {
  const size_t n = strlen(t);
  if ((n != 4 && n != 5) || t[0] < 'a' || t[0] > 'h' || t[1] < '1' || t[1] > '8' || t[2] < 'a' ||
      t[2] > 'h' || t[3] < '1' || t[3] > '8')
    return false;
  const int from = (t[0] - 'a') + 8 * ('8' - t[1]);
  const int to = (t[2] - 'a') + 8 * ('8' - t[3]);
  if (!(b.all_pieces[b.side_to_move] & (1ULL << from))) return true;
  const bool promoting = b.boardarr[from] == PAWN && (to < 8 || to >= 56);
  if (promoting && n != 5) return true;
  return n == 5 && !strchr("qrbnQRBN", t[4]);
}

// Parses text as a move of b, coordinate form first; 1 legal, 0 illegal, -1 no move.
int read_move(const char* text, board* b, move* m) {
  char copy[100];
  snprintf(copy, sizeof copy, "%s", text);
  if (unreadable_coordinate_move(copy, *b)) return 0;
  if (copy[0] == '\0' || (!parse_coordinate_move(copy, b, m) && !parse_san(copy, b, m))) return -1;
  return !in_check(b, 1 - b->side_to_move) && is_legal_move(m, b) == 1 ? 1 : 0;
}

bool searchable(board* b) { return !in_check(b, 1 - b->side_to_move) && has_legal_move(b); }

}  // namespace

bool analysis_wanted() { return analyze_mode && !analysis_done; }

board analysed_position() { return analysis_board; }

void restart_analysis() { analysis_done = 0; }

void run_analysis(board* b) {
  // Ended by itself unless input stops it.
  analysis_done = 1;
  analysed = false;
  if (!searchable(b)) return;
  analysis_board = *b;
  move best{};
  running = true;
  engine_search(b, max_depth, MODE_ANALYZE, 0, 0, &best);
  running = false;
  if (search_state & SEARCH_ABORTED) analysis_done = 0;
  analysed = true;
  final_cs = elapsed_since(search_start_ms) / 10;
  final_nodes = nodes_all_threads();
  final_depth = iteration_counter - 1;
  final_best = best;
  clear_move_history();
}

void print_analysis_stat() {
  if (!running && !analysed) {
    printf("stat01: 0 0 0 0 0\n");
    return;
  }
  char name[16];
  move_to_text(running ? &root_move_now : &final_best, name);
  if (running)
    printf("stat01: %d %u %d %d %d %s\n", elapsed_since(search_start_ms) / 10, nodes_all_threads(),
           iteration_counter, root_legal_moves - moves_searched_this_pass, root_legal_moves, name);
  else
    printf("stat01: %d %u %d 0 %d %s\n", final_cs, final_nodes, final_depth, root_legal_moves,
           name);
}

bool analysis_move(char* line, board* b) {
  move m{};
  const int legal = read_move(line, b, &m);
  if (legal < 0) {
    printf("Error (unknown command): %s\n", line);
    return false;
  }
  if (legal == 0) {
    illegal_move(line);
    return false;
  }
  store_game_move(b, &m);
  restart_analysis();
  return true;
}

bool analysis_line(char* line) {
  // Answered at once: the analysis goes on.
  if (strcmp(line, ".") == 0) {
    print_analysis_stat();
  } else if (strncmp(line, "ping", 4) == 0) {
    int number = 0;
    if (sscanf(line, "ping %d", &number) == 1) printf("pong %d\n", number);
  } else if (strcmp(line, "post") == 0 || strcmp(line, "nopost") == 0) {
    post_enabled = line[0] == 'p';
  } else if (strcmp(line, "hard") == 0 || strcmp(line, "easy") == 0) {
    ponder_enabled = line[0] == 'h';
  } else if (strcmp(line, "random") == 0 || strncmp(line, "accepted", 8) == 0 ||
             strncmp(line, "rejected", 8) == 0) {
  } else if (line[0] == '\0') {
  } else {
    // A move: an illegal one is answered, a legal one stops the search and the
    // loop makes it. Anything else is the loop's too.
    const char* text = strncmp(line, "usermove ", 9) == 0 ? line + 9 : line;
    board root = analysis_board;
    move m{};
    if (read_move(text, &root, &m) != 0) return false;
    illegal_move(text);
  }
  return true;
}

#include "game/uci.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/input.h"
#include "base/log.h"
#include "base/settings.h"
#include "board/attacks.h"
#include "board/count.h"
#include "board/fen.h"
#include "board/legal.h"
#include "board/notation.h"
#include "board/tables.h"
#include "game/book.h"
#include "game/record.h"
#include "game/result.h"
#include "game/turn.h"
#include "search/hash.h"
#include "search/iterate.h"
#include "search/picker.h"
#include "search/pv.h"
#include "search/root.h"
#include "search/state.h"
#include "search/stats.h"
#include "search/strength.h"
#include "search/thread.h"
#include "search/threads.h"
#include "search/time.h"

bench_hook uci_bench = nullptr;

namespace {

using tokens = std::vector<std::string>;

// A clock, fixed time or limit the interface did not set: about twelve days,
// well inside the 32-bit millisecond arithmetic of the clocks.
constexpr int FOREVER = 1 << 30;
constexpr int MOVE_OVERHEAD_MAX = 5000;

// Options.
int own_book = 1;
int ponder_option = 0;
int move_overhead = 0;
int debug_mode = 0;
int multi_pv_option = 1;  // taken by the next "go"
int analyse_mode = 0;     // UCI_AnalyseMode: every position is searched, none taken from the book
// UCI_LimitStrength and UCI_Elo: the level applies only while the limit is on.
int limit_strength = 0;
int uci_elo = STRENGTH_TOP;
// Skill Level, for interfaces that set it instead; the limit above wins.
int skill_level = SKILL_TOP;

void set_uci_strength() {
  strength_elo = limit_strength ? uci_elo : strength_for_skill(skill_level);
}

// The game the interface plays: the book is open until a lookup fails in it.
int book_open = 1;
std::string last_fen;
tokens last_moves;
// The last position line could not be read at all (longer than the input
// takes): a "go" must not search a position the interface does not have, so
// it answers "bestmove 0000" until the next position is taken.
bool position_refused = false;

// What a "go" asked for.
constexpr long long NOT_GIVEN = LLONG_MIN;
struct go_request {
  long long wtime = NOT_GIVEN, btime = NOT_GIVEN, winc = NOT_GIVEN, binc = NOT_GIVEN;
  long long movestogo = NOT_GIVEN, depth = NOT_GIVEN, nodes = NOT_GIVEN, mate = NOT_GIVEN;
  long long movetime = NOT_GIVEN;
  bool ponder = false;
  bool infinite = false;
  std::vector<move> searchmoves;
};

// The running "go", as its search sees it through uci_poll.
struct go_progress {
  bool running = false;
  bool ponder = false;      // started as "go ponder" and no ponderhit yet
  bool hit = false;         // ponderhit received
  bool stopped = false;     // stop, or a line that needs the loop
  bool infinite = false;    // "go infinite"
  bool unlimited = false;   // no clock, time, depth, node or mate limit given
  uint64_t node_limit = 0;
  bool limit_reached = false;
  uint64_t nodes = 0;       // 64-bit, across wraps of nodes_searched
  uint32_t last_count = 0;  // nodes_all_threads when last counted
  int32_t start = 0;        // now_ms at "go"
  int depth = 0;            // last completed depth, 0 before the first
  int sel_depth = 0;        // its deepest ply
  int score = 0;
  move shown_first{};       // first move of the last depth's principal variation
  int lines = 1;            // MultiPV of this search
  move first_line{};        // line 1's move at the last completed depth
};
go_progress go;

// A bestmove held back: infinite and ponder searches answer only after
// "stop" (or "ponderhit" for a ponder search).
bool answer_waiting = false;
bool answer_on_ponderhit = false;
std::string waiting_answer;

// --- Output -----------------------------------------------------------------

void send(const char* format, ...) __attribute__((format(printf, 1, 2)));
void send(const char* format, ...) {
  va_list args;
  va_start(args, format);
  char small[512];
  va_list copy;
  va_copy(copy, args);
  const int n = vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  std::string line;
  if (n < 0) {
    va_end(args);
    return;
  }
  if (static_cast<size_t>(n) < sizeof small) {
    line.assign(small, static_cast<size_t>(n));
  } else {
    line.resize(static_cast<size_t>(n) + 1);
    vsnprintf(line.data(), line.size(), format, args);
    line.resize(static_cast<size_t>(n));
  }
  va_end(args);
  line.push_back('\n');
  // One write per line where the pipe allows, so lines never interleave.
  const char* p = line.data();
  size_t left = line.size();
  while (left > 0) {
    const ssize_t w = write(uci_output_fd, p, left);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    p += w;
    left -= static_cast<size_t>(w);
  }
}

// Received text shown back to the interface: printable characters only, cut
// to a length a GUI shows in one line.
std::string shown(const std::string& text) {
  std::string s;
  for (char c : text) {
    if (s.size() >= 120) {
      s += "...";
      break;
    }
    const unsigned char u = static_cast<unsigned char>(c);
    s.push_back(u < 0x20 || u == 0x7f ? '?' : c);
  }
  return s;
}

// UCI_Chess960: castling goes out as the king taking its own rook (e1h1).
int chess960_option = 0;

// The text of a move made from b (or from another position of its game).
std::string move_text(const board* b, const move& m) {
  char text[8];
  protocol_move_text(b, &m, chess960_option ? CASTLE_KING_TAKES_ROOK : CASTLE_KING_STEP, text);
  return text;
}

// --- Words ------------------------------------------------------------------

tokens split(const char* line) {
  tokens t;
  std::string word;
  for (const char* p = line;; p++) {
    const char c = *p;
    if (c == '\0' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f') {
      if (!word.empty()) t.push_back(word);
      word.clear();
      if (c == '\0') break;
    } else {
      word.push_back(c);
    }
  }
  return t;
}

std::string joined(const tokens& t, size_t from, size_t to) {
  std::string s;
  for (size_t i = from; i < to && i < t.size(); i++) {
    if (!s.empty()) s.push_back(' ');
    s += t[i];
  }
  return s;
}

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

const char* const COMMANDS[] = {"uci",      "debug", "isready",   "setoption", "register",
                                "ucinewgame", "position", "go",  "stop",      "ponderhit", "quit",
                                "bench"};

bool is_command(const std::string& w) {
  for (const char* c : COMMANDS)
    if (w == c) return true;
  return false;
}

// Index of the first command word; unknown words before it are skipped, as the
// protocol asks. t.size() when there is none.
size_t command_start(const tokens& t) {
  for (size_t i = 0; i < t.size(); i++)
    if (is_command(t[i])) return i;
  return t.size();
}

// A whole decimal number, clamped to +-10^12 so later arithmetic cannot overflow.
bool read_number(const std::string& w, long long* out) {
  if (w.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long long v = strtoll(w.c_str(), &end, 10);
  if (*end != '\0') return false;
  constexpr long long BOUND = 1000000000000LL;
  *out = errno == ERANGE || v > BOUND ? (v < 0 ? -BOUND : BOUND) : v < -BOUND ? -BOUND : v;
  return true;
}

// Within 0 .. bound, the bounds the other commands keep to (search/time.h).
int clamp_to(long long v, int bound) { return static_cast<int>(v < 0 ? 0 : v > bound ? bound : v); }

// A coordinate move of the side to move that is legal in b.
bool legal_move_text(const std::string& word, board* b, move* m) {
  const std::string w = lower(word);
  if (w.size() != 4 && w.size() != 5) return false;
  *m = move{};
  if (!parse_coordinate_move(w.c_str(), b, m)) return false;
  if (in_check(b, 1 - b->side_to_move)) return false;
  return is_legal_move(m, b) == 1;
}

// --- uci, debug, setoption ----------------------------------------------------

void identify() {
  send("id name %s", "Quelmark 0.80 ZQ");
  send("id author the Quelmark developers");
  send("option name Ponder type check default false");
  send("option name OwnBook type check default true");
  send("option name Move Overhead type spin default 0 min 0 max %d", MOVE_OVERHEAD_MAX);
  send("option name MultiPV type spin default 1 min 1 max %d", MULTI_PV_MAX);
  send("option name UCI_AnalyseMode type check default false");
  send("option name UCI_Chess960 type check default false");
  send("option name UCI_LimitStrength type check default false");
  send("option name UCI_Elo type spin default %d min %d max %d", STRENGTH_TOP, STRENGTH_LOW,
       STRENGTH_TOP);
  send("option name Skill Level type spin default %d min 0 max %d", SKILL_TOP, SKILL_TOP);
  send("option name Threads type spin default 1 min 1 max %d", MAX_SEARCH_THREADS);
  send("option name Hash type spin default %d min 1 max %d", DEFAULT_HASH_MB, MAX_HASH_MB);
  send("option name Clear Hash type button");
  send("uciok");
}

void debug_command(const tokens& t) {
  if (t.size() == 2 && t[1] == "on")
    debug_mode = 1;
  else if (t.size() == 2 && t[1] == "off")
    debug_mode = 0;
  else
    send("info string debug takes on or off");
}

bool read_check(const std::string& value, int* out) {
  const std::string v = lower(value);
  if (v == "true") *out = 1;
  else if (v == "false") *out = 0;
  else return false;
  return true;
}

// Hash and Clear Hash wait for the end of a running search: the tables must
// not change under it.
int pending_hash_mb = 0;
bool pending_clear_hash = false;

void apply_hash_settings() {
  if (pending_hash_mb && !resize_hash_tables(pending_hash_mb))
    send("info string not enough memory for Hash %d, the hash tables stay at %d MB",
         pending_hash_mb, hash_megabytes());
  if (pending_clear_hash) clear_hash_tables();
  pending_hash_mb = 0;
  pending_clear_hash = false;
}

void setoption(const tokens& t) {
  // setoption name <id> [value <x>]; the id and the value may hold blanks.
  if (t.size() < 3 || lower(t[1]) != "name") {
    send("info string setoption takes: setoption name <id> [value <x>]");
    return;
  }
  size_t at = 2;
  while (at < t.size() && lower(t[at]) != "value") at++;
  const std::string name = joined(t, 2, at);
  const bool has_value = at < t.size();
  const std::string value = has_value ? joined(t, at + 1, t.size()) : "";
  const std::string id = lower(name);
  if (id == "ponder" || id == "ownbook" || id == "uci_analysemode" || id == "uci_chess960") {
    int v = 0;
    if (!has_value || !read_check(value, &v)) {
      send("info string option %s takes true or false", shown(name).c_str());
      return;
    }
    (id == "ponder"            ? ponder_option
     : id == "ownbook"         ? own_book
     : id == "uci_analysemode" ? analyse_mode
                               : chess960_option) = v;
  } else if (id == "multipv") {
    long long v = 0;
    if (!has_value || !read_number(value, &v) || v < 1 || v > MULTI_PV_MAX) {
      send("info string option %s takes a number from 1 to %d", shown(name).c_str(),
           MULTI_PV_MAX);
      return;
    }
    multi_pv_option = static_cast<int>(v);
  } else if (id == "uci_limitstrength") {
    int v = 0;
    if (!has_value || !read_check(value, &v)) {
      send("info string option %s takes true or false", shown(name).c_str());
      return;
    }
    limit_strength = v;
    set_uci_strength();
  } else if (id == "uci_elo") {
    int v = 0;
    if (!has_value || !read_strength(value.c_str(), &v)) {
      send("info string option %s takes a number from %d to %d", shown(name).c_str(),
           STRENGTH_LOW, STRENGTH_TOP);
      return;
    }
    uci_elo = v;
    set_uci_strength();
  } else if (id == "skill level") {
    long long v = 0;
    if (!has_value || !read_number(value, &v) || v < 0 || v > SKILL_TOP) {
      send("info string option %s takes a number from 0 to %d", shown(name).c_str(), SKILL_TOP);
      return;
    }
    skill_level = static_cast<int>(v);
    set_uci_strength();
  } else if (id == "move overhead") {
    long long v = 0;
    if (!has_value || !read_number(value, &v) || v < 0 || v > MOVE_OVERHEAD_MAX) {
      send("info string option %s takes a number from 0 to %d", shown(name).c_str(),
           MOVE_OVERHEAD_MAX);
      return;
    }
    move_overhead = static_cast<int>(v);
  } else if (id == "threads") {
    long long v = 0;
    if (!has_value || !read_number(value, &v) || v < 1 || v > MAX_SEARCH_THREADS) {
      send("info string option %s takes a number from 1 to %d", shown(name).c_str(),
           MAX_SEARCH_THREADS);
      return;
    }
    // A running search keeps its threads; the next one has the new count.
    if (!set_search_threads(static_cast<int>(v)))
      send("info string could not start %lld threads, searching with %d", v, search_threads());
  } else if (id == "hash") {
    long long v = 0;
    if (!has_value || !read_number(value, &v) || v < 1 || v > MAX_HASH_MB) {
      send("info string option %s takes a number from 1 to %d", shown(name).c_str(), MAX_HASH_MB);
      return;
    }
    pending_hash_mb = static_cast<int>(v);
    if (!go.running) apply_hash_settings();
  } else if (id == "clear hash") {
    pending_clear_hash = true;
    if (!go.running) apply_hash_settings();
  } else {
    send("info string unknown option %s", shown(name).c_str());
  }
}

// --- Games and positions ------------------------------------------------------

void new_game_clocks() {
  book_open = 1;
  game_time_used = 0;
  game_time_budget = 0;
}

void new_game(board* b) {
  set_board_from_fen(b, START_FEN);
  position_refused = false;
  clear_move_history();
  // Nothing of the last game's searches reaches this one's.
  clear_hash_tables();
  new_game_clocks();
  last_fen = START_FEN;
  last_moves.clear();
}

// The squares of a FEN placement (0 = a8), '.' where empty; false when it is
// not 64 squares of pieces, digits and slashes.
bool read_placement(const std::string& placement, char squares[64]) {
  int at = 0;
  for (char c : placement) {
    if (c == '/') continue;
    if (c >= '1' && c <= '8') {
      for (int k = 0; k < c - '0' && at < 64; k++) squares[at++] = '.';
    } else if (at < 64 && strchr("PNBRQKpnbrqk", c)) {
      squares[at++] = c;
    } else {
      return false;
    }
  }
  return at == 64;
}

// What the board's set-up refuses although it is legal chess: castling rights
// whose king or rook has left home are dropped (and said so), a half-move
// clock of 100 or more stands for a countdown at or below zero (*countdown),
// and a move number below 1 counts as 1. The two counters may be left out.
std::string fen_text(const tokens& t, size_t from, size_t to, int* countdown) {
  tokens f(t.begin() + static_cast<long>(std::min(from, t.size())),
           t.begin() + static_cast<long>(std::min(to, t.size())));
  *countdown = 0;
  if (f.size() < 4 || f.size() > 6) return joined(f, 0, f.size());
  if (f.size() < 5) f.push_back("0");
  if (f.size() < 6) f.push_back("1");
  char squares[64];
  // In Chess960 the set-up reads any right (X-FEN or Shredder-FEN) itself.
  if (!chess960_option && read_placement(f[0], squares) && f[2] != "-") {
    std::string kept, dropped;
    for (char c : f[2]) {
      const bool white = c >= 'A' && c <= 'Z';
      const char lower = white ? static_cast<char>(c - 'A' + 'a') : c;
      const char king = white ? 'K' : 'k';
      const int row = white ? 7 : 0;
      // Standard chess knows only the corner rooks, by letter or by file.
      const int rook_file = lower == 'k' || lower == 'h' ? 7 : 0;
      const bool right = lower == 'k' || lower == 'q' || (lower >= 'a' && lower <= 'h');
      const bool standard = lower == 'k' || lower == 'q' || lower == 'h' || lower == 'a';
      if (right && !(standard && squares[row * 8 + 4] == king &&
                     squares[row * 8 + rook_file] == king - 'K' + 'R'))
        dropped.push_back(c);
      else
        kept.push_back(c);
    }
    if (!dropped.empty()) {
      send("info string castling rights dropped (king or rook not at home): %s", shown(dropped).c_str());
      f[2] = kept.empty() ? "-" : kept;
    }
  }
  long long clock = 0;
  const bool late_clock = read_number(f[4], &clock) && clock > 99;
  if (late_clock)
    *countdown = static_cast<int>(std::max<long long>(FIFTY_COUNTDOWN_FLOOR, 100 - clock));
  long long number = 0;
  const bool no_number = read_number(f[5], &number) && number < 1;
  static const std::string ninety_nine = "99", one = "1";
  std::string fen;
  for (size_t i = 0; i < f.size(); i++) {
    if (i > 0) fen.push_back(' ');
    fen.append(i == 4 && late_clock ? ninety_nine : i == 5 && no_number ? one : f[i]);
  }
  return fen;
}

// Whether the new move list continues the last one (allowing its last move to
// differ: the interface pondered on a move the opponent did not play).
bool same_game(const std::string& fen, const tokens& moves) {
  if (fen != last_fen) return false;
  const size_t keep = last_moves.empty() ? 0 : last_moves.size() - 1;
  if (moves.size() < keep) return false;
  for (size_t i = 0; i < keep; i++)
    if (moves[i] != last_moves[i]) return false;
  return true;
}

void position(const tokens& t, board* b) {
  // 1. Where the game starts.
  size_t at = 1;
  std::string fen;
  int countdown = 0;  // nonzero: the countdown a clock of 100 or more stands for
  if (at < t.size() && t[at] == "startpos") {
    fen = START_FEN;
    at++;
  } else if (at < t.size() && t[at] == "fen") {
    const size_t from = ++at;
    while (at < t.size() && t[at] != "moves") at++;
    fen = fen_text(t, from, at, &countdown);
  } else {
    send("info string position takes startpos or fen <fen>, then moves <moves>; position not "
         "changed");
    return;
  }
  // Anything before "moves" that is no part of the position is ignored.
  const size_t extra = at;
  while (at < t.size() && t[at] != "moves") at++;
  if (at > extra) send("info string position: ignored %s", shown(joined(t, extra, at)).c_str());

  // 2. Set it up on a copy: a bad FEN changes nothing.
  board nb = *b;
  if (!set_board_from_fen(&nb, fen.c_str())) {
    send("info string illegal FEN, position not changed: %s", shown(fen).c_str());
    return;
  }
  if (countdown) {
    nb.fifty_move_countdown = static_cast<int8_t>(countdown);
    thread_state.repetition_list[nb.half_move_number].countdown = nb.fifty_move_countdown;
  }
  *b = nb;
  clear_move_history();

  // 3. Replay the moves into the game record, so that repetitions and the
  // fifty-move count hold in the search as in a game played move by move. An
  // illegal move ends the line: the position is the one before it.
  tokens played;
  for (size_t i = at + 1; i < t.size(); i++) {
    move m{};
    if (!legal_move_text(t[i], b, &m)) {
      send("info string illegal move %s, the position is the one before it", shown(t[i]).c_str());
      break;
    }
    store_game_move(b, &m);
    played.push_back(lower(t[i]));
  }
  position_refused = false;

  // 4. A position that does not continue the last one starts a new game.
  if (!same_game(fen, played)) new_game_clocks();
  last_fen = fen;
  last_moves = played;
}

// --- go -----------------------------------------------------------------------

bool go_keyword(const std::string& w) {
  static const char* const words[] = {"searchmoves", "ponder", "wtime", "btime", "winc",
                                      "binc", "movestogo", "depth", "nodes", "mate",
                                      "movetime", "infinite"};
  for (const char* k : words)
    if (w == k) return true;
  return false;
}

go_request read_go(const tokens& t, board* b) {
  go_request r;
  for (size_t i = 1; i < t.size(); i++) {
    const std::string& w = t[i];
    long long* number = w == "wtime" ? &r.wtime
                        : w == "btime" ? &r.btime
                        : w == "winc" ? &r.winc
                        : w == "binc" ? &r.binc
                        : w == "movestogo" ? &r.movestogo
                        : w == "depth" ? &r.depth
                        : w == "nodes" ? &r.nodes
                        : w == "mate" ? &r.mate
                        : w == "movetime" ? &r.movetime
                                          : nullptr;
    if (number) {
      long long v = 0;
      if (i + 1 < t.size() && read_number(t[i + 1], &v)) {
        *number = v;
        i++;
      } else {
        send("info string go: %s takes a number, ignored", w.c_str());
      }
    } else if (w == "ponder") {
      r.ponder = true;
    } else if (w == "infinite") {
      r.infinite = true;
    } else if (w == "searchmoves") {
      while (i + 1 < t.size() && !go_keyword(t[i + 1])) {
        move m{};
        if (legal_move_text(t[++i], b, &m))
          r.searchmoves.push_back(m);
        else
          send("info string go: searchmoves %s is no legal move, ignored", shown(t[i]).c_str());
      }
    } else {
      send("info string go: unknown word %s, ignored", shown(w).c_str());
    }
  }
  // Limits that cannot be met are dropped rather than searched.
  for (long long* limit : {&r.nodes, &r.mate, &r.depth}) {
    if (*limit == NOT_GIVEN || *limit > 0) continue;
    send("info string go: %s must be above 0, ignored",
         limit == &r.nodes ? "nodes" : limit == &r.mate ? "mate" : "depth");
    *limit = NOT_GIVEN;
  }
  if (r.movestogo != NOT_GIVEN && r.movestogo <= 0) r.movestogo = NOT_GIVEN;  // sudden death
  return r;
}

// The time-control settings for this search, in the terms the allocation
// knows (conventional, incremental, whole game, fixed time).
void set_clocks(const go_request& r, const board* b) {
  const bool white = b->side_to_move == WHITE;
  long long own = white ? r.wtime : r.btime;
  long long opp = white ? r.btime : r.wtime;
  long long inc = white ? r.winc : r.binc;
  // Only the other side's clock given: it is the best guess at ours.
  if (own == NOT_GIVEN && opp != NOT_GIVEN) {
    own = opp;
    if (inc == NOT_GIVEN) inc = white ? r.binc : r.winc;
  }
  // An infinite search ends on "stop" only: no clock may end it.
  if (r.infinite) own = opp = NOT_GIVEN;
  fixed_time = 0;
  moves_to_go = 0;
  if (own != NOT_GIVEN) {
    // The engine's clock; a negative one (a lagging interface) counts as empty.
    engine_time = clamp_to(own - move_overhead, MAX_CLOCK_MS);
    opponent_time = opp != NOT_GIVEN ? clamp_to(opp, MAX_CLOCK_MS) : engine_time;
    increment = inc != NOT_GIVEN ? clamp_to(inc, MAX_INCREMENT_MS) : 0;
    if (r.movestogo > 0) {
      // The moves to the next control share what is left; the clock already
      // holds the time saved on earlier moves, so none is carried forward.
      timectrl = 1;
      moves_per_session = clamp_to(r.movestogo, MAX_MOVES_PER_SESSION);
      moves_to_go = moves_per_session;
      base_time = engine_time;
      game_time_used = 0;
      game_time_budget = 0;
    } else {
      timectrl = increment > 0 ? 2 : 3;
    }
  } else {
    engine_time = opponent_time = FOREVER;
  }
  if (r.movetime != NOT_GIVEN) {
    fixed_time = 1;
    fixed_move_time = std::max(1, clamp_to(r.movetime - move_overhead, MAX_CLOCK_MS));
  } else if (r.infinite || own == NOT_GIVEN) {
    fixed_time = 1;
    fixed_move_time = FOREVER;
  }
}

void count_nodes() {
  const uint32_t now = nodes_all_threads();
  go.nodes += static_cast<uint32_t>(now - go.last_count);
  go.last_count = now;
}

std::string score_text(int score) {
  char text[32];
  const int mate = mate_in_moves(score);
  if (mate != 0)
    snprintf(text, sizeof text, "mate %d", mate);
  else
    snprintf(text, sizeof text, "cp %d", score);
  return text;
}

// " pv m1 m2 ..." from the tables, and the move to predict (line[1]) when there is one.
std::string pv_text(board* b, const move& first, int depth, move* predicted) {
  move line[MAX_PV_LENGTH];
  const int n = principal_variation(b, first, line, MAX_PV_LENGTH, depth < 2 ? 2 : depth);
  std::string s = " pv";
  for (int i = 0; i < n; i++) {
    s.push_back(' ');
    s += move_text(b, line[i]);
  }
  if (predicted) *predicted = n >= 2 ? line[1] : move{};
  return s;
}

// line: the MultiPV line number, 0 for none (a search of one line). The lines
// of one depth share one reading of the clock (ms, else -1 to read it).
void send_info(board* b, const move& best, bool with_score, move* predicted, int line = 0,
               int score = 0, int32_t at_ms = -1) {
  count_nodes();
  const int32_t ms = at_ms >= 0 ? at_ms : elapsed_since(go.start);
  const uint64_t nps = go.nodes * 1000 / static_cast<uint64_t>(ms > 0 ? ms : 1);
  std::string head;
  if (with_score) {
    head = "depth " + std::to_string(go.depth) + " seldepth " +
           std::to_string(std::max(go.depth, go.sel_depth)) + " ";
    if (line > 0) head += "multipv " + std::to_string(line) + " ";
    head += "score " + score_text(line > 0 ? score : go.score) + " ";
  }
  send("info %snodes %llu nps %llu hashfull %d time %d%s", head.c_str(),
       static_cast<unsigned long long>(go.nodes), static_cast<unsigned long long>(nps),
       hash_full_permille(), ms,
       pv_text(b, best, go.depth, predicted).c_str());
}

// The answer to a "go": "bestmove MOVE [ponder MOVE]".
std::string think(const go_request& r, board* b) {
  // 1. Positions with nothing to search.
  if (position_refused) {
    send("info string no position: the last position line was refused");
    return "bestmove 0000";
  }
  const int side = b->side_to_move;
  if (in_check(b, 1 - side)) {
    send("info string illegal position: the side not to move is in check");
    return "bestmove 0000";
  }
  if (!has_legal_move(b)) {
    send("info string no legal move: %s", in_check(b, side) ? "checkmate" : "stalemate");
    return "bestmove 0000";
  }

  // 2. The book, for a move of a timed game only (analysis searches), while
  // the game is in it and replays from the start position.
  int left_book = 0;
  bool was_in_book = false;
  const bool timed = r.wtime != NOT_GIVEN || r.btime != NOT_GIVEN || r.movetime != NOT_GIVEN;
  if (own_book && !analyse_mode && book_open && timed && !r.infinite && !r.ponder &&
      r.searchmoves.empty() && history_from_start(b)) {
    int in_book = 1;
    move m{};
    book_move(b, in_book, &m);
    if (in_book) {
      send("info string book move %s", move_text(b, m).c_str());
      return "bestmove " + move_text(b, m);
    }
    book_open = 0;
    was_in_book = true;
    left_book = b->half_move_number >= 6;
    send("info string out of book");
  }

  // 3. The search, on the engine's clock; a ponder search is charged to it only
  // when the opponent plays the predicted move (ponderhit).
  int depth = max_depth;
  if (r.depth != NOT_GIVEN && r.depth < depth) depth = static_cast<int>(r.depth);
  if (r.mate != NOT_GIVEN && 2 * r.mate + 1 < depth) depth = static_cast<int>(2 * r.mate + 1);
  start_engine_clock();
  const int aborted_before = aborted_searches;
  move chosen{};
  // A level's ponder search leaves it as it found it unless a ponderhit
  // makes it the move (also one after the search ended).
  if (r.ponder) strength_save_memory();
  const int score = engine_search(b, depth, r.ponder ? MODE_PONDER : MODE_THINK, left_book, 1,
                                  &chosen, r.searchmoves.empty() ? nullptr : r.searchmoves.data(),
                                  static_cast<int>(r.searchmoves.size()));
  stop_engine_clock();
  // Several lines: the move is line 1's, whatever the tie-break of the report;
  // a weakened level keeps the move its draw chose.
  const bool weakened = strength_elo > 0 && strength_elo < STRENGTH_TOP;
  if (go.lines > 1 && go.depth > 0 && !weakened) chosen = go.first_line;
  if (r.ponder && !go.hit) restore_engine_clock();
  if (go.hit) strength_keep_memory();
  if (was_in_book) log_out_of_book(b, score);
  if (debug_mode)
    send("info string time per move %d ms, hard limit %d ms, used %d ms", time_per_move, max_time,
         elapsed_since(go.start));

  // 4. The last word on the search, unless the last depth's line already said
  // it (the search ended after that depth with the same move); then the move
  // and the one to predict.
  move predicted{};
  const bool cut_in_depth = aborted_searches != aborted_before;
  if (go.depth == 0 || cut_in_depth || chosen.from_square != go.shown_first.from_square ||
      chosen.to_square != go.shown_first.to_square ||
      (chosen.move_type & PROMOTION_MASK) != (go.shown_first.move_type & PROMOTION_MASK))
    send_info(b, chosen, go.depth > 0, &predicted, go.lines > 1 ? 1 : 0, go.score);
  else
    pv_text(b, chosen, go.depth, &predicted);
  std::string answer = "bestmove " + move_text(b, chosen);
  if (predicted.from_square != predicted.to_square) answer += " ponder " + move_text(b, predicted);
  return answer;
}

void send_answer(const std::string& answer) {
  send("%s", answer.c_str());
  write_log(answer.c_str());
}

// A held-back bestmove goes out before anything that starts something new.
void release_answer() {
  if (!answer_waiting) return;
  answer_waiting = false;
  answer_on_ponderhit = false;
  send_answer(waiting_answer);
}

// "go perft N": each legal move with the positions N - 1 plies below it,
// then their sum; the rules alone count (no repetition or fifty-move cut).
constexpr int DEEPEST_GO_PERFT = 15;
void perft_command(const tokens& t, board* b) {
  long long depth = 0;
  if (t.size() != 3 || !read_number(t[2], &depth) || depth < 1 || depth > DEEPEST_GO_PERFT) {
    send("info string go perft takes a depth from 1 to %d", DEEPEST_GO_PERFT);
    return;
  }
  if (position_refused) {
    send("info string no position: the last position line was refused");
    return;
  }
  if (in_check(b, 1 - b->side_to_move)) {
    send("info string illegal position: the side not to move is in check");
    return;
  }
  move moves[LEGAL_MOVES_MAX];
  uint64_t leaves[LEGAL_MOVES_MAX];
  const int n = leaf_count_by_move(b, static_cast<int>(depth), moves, leaves);
  uint64_t total = 0;
  for (int i = 0; i < n; i++) {
    send("%s: %llu", move_text(b, moves[i]).c_str(), static_cast<unsigned long long>(leaves[i]));
    total += leaves[i];
  }
  send("%s", "");
  send("Nodes searched: %llu", static_cast<unsigned long long>(total));
}

void go_command(const tokens& t, board* b) {
  // A ponder search the interface did not confirm is undone.
  strength_restore_memory();
  if (t.size() >= 2 && t[1] == "perft") {
    perft_command(t, b);
    return;
  }
  const go_request r = read_go(t, b);
  set_clocks(r, b);
  go = go_progress{};
  go.running = true;
  go.ponder = r.ponder;
  go.infinite = r.infinite;
  go.unlimited = r.wtime == NOT_GIVEN && r.btime == NOT_GIVEN && r.movetime == NOT_GIVEN &&
                 r.depth == NOT_GIVEN && r.nodes == NOT_GIVEN && r.mate == NOT_GIVEN;
  go.node_limit = r.nodes != NOT_GIVEN ? static_cast<uint64_t>(r.nodes) : 0;
  go.start = now_ms();
  go.lines = multi_pv = multi_pv_option;
  const std::string answer = think(r, b);
  go.running = false;
  multi_pv = 1;
  apply_hash_settings();
  clear_move_history();
  // The protocol: an infinite or ponder search never answers on its own.
  if (!go.stopped && (r.infinite || (r.ponder && !go.hit))) {
    answer_waiting = true;
    answer_on_ponderhit = r.ponder && !r.infinite;
    waiting_answer = answer;
  } else {
    send_answer(answer);
  }
}

// Stops the running search; left = the line is left for the command loop.
void stop_search(bool left) {
  go.stopped = true;
  search_state |= SEARCH_ABORTED | (left ? SEARCH_INPUT_DEFERRED : 0);
  search_aborted = 1;
}

}  // namespace

void enter_uci_mode() {
  uci_mode = 1;
  // The console's prompt stands unfinished on standard error; an interface that
  // reads both streams as one would see it before "id name" otherwise.
  fprintf(stderr, "\n");
  // The interface's stream is a copy of standard output; standard output
  // itself goes nowhere, whatever prints to it.
  fflush(stdout);
  const int copy = dup(STDOUT_FILENO);
  const int null = open("/dev/null", O_WRONLY);
  if (copy >= 0 && null >= 0 && dup2(null, STDOUT_FILENO) >= 0) {
    uci_output_fd = copy;
  } else {
    report_system_error("Could not divert standard output");
    if (copy >= 0) close(copy);
  }
  if (null >= 0) close(null);
  signal(SIGINT, SIG_IGN);
  write_log("uci");
  identify();
}

void uci_end_of_input() { release_answer(); }

bool uci_quit_line(const char* line) {
  const tokens t = split(line);
  return t.size() == 1 && t[0] == "quit";
}

void uci_command(const char* line, board* b, int& loop_running) {
  const tokens all = split(line);
  if (all.empty()) return;
  const size_t start = command_start(all);
  if (start == all.size()) {
    send("info string unknown command: %s", shown(line).c_str());
    return;
  }
  if (start > 0) send("info string ignored: %s", shown(joined(all, 0, start)).c_str());
  const tokens t(all.begin() + static_cast<long>(start), all.end());
  const std::string& w = t[0];
  if (w == "uci") {
    identify();
  } else if (w == "debug") {
    debug_command(t);
  } else if (w == "isready") {
    send("readyok");
  } else if (w == "setoption") {
    setoption(t);
  } else if (w == "register") {
    // Nothing to register.
  } else if (w == "ucinewgame") {
    release_answer();
    new_game(b);
  } else if (w == "position") {
    release_answer();
    position(t, b);
  } else if (w == "go") {
    release_answer();
    go_command(t, b);
  } else if (w == "stop") {
    release_answer();
  } else if (w == "ponderhit") {
    if (answer_on_ponderhit) {
      strength_keep_memory();
      release_answer();
    }
  } else if (w == "quit") {
    release_answer();
    loop_running = 0;
  } else if (w == "bench") {
    release_answer();
    if (t.size() > 2 || !uci_bench || !uci_bench(t.size() == 2 ? t[1].c_str() : "", uci_output_fd))
      send("info string bench takes a depth from 1 to %d", max_depth);
  }
}

uci_poll_result uci_search_line(const char* line) {
  const tokens all = split(line);
  const size_t start = command_start(all);
  // quit, position, go, ucinewgame: the loop acts on them once the search has
  // stopped, and logs them then.
  static const char* const for_the_loop[] = {"quit", "position", "go", "ucinewgame"};
  if (start < all.size())
    for (const char* c : for_the_loop)
      if (all[start] == c) {
        stop_search(true);
        return UCI_LINE_LEFT;
      }
  write_log(line);
  if (all.empty()) return UCI_LINE_TAKEN;
  if (start == all.size()) {
    send("info string unknown command: %s", shown(line).c_str());
    return UCI_LINE_TAKEN;
  }
  if (start > 0) send("info string ignored: %s", shown(joined(all, 0, start)).c_str());
  const tokens t(all.begin() + static_cast<long>(start), all.end());
  const std::string& w = t[0];
  if (w == "isready") {
    send("readyok");
  } else if (w == "stop") {
    stop_search(false);
  } else if (w == "ponderhit") {
    if (!go.stopped && (search_state & SEARCH_PONDERING)) {
      // The search goes on as the engine's own, with the pondering time credited.
      search_state = (search_state & ~(SEARCH_PONDERING | SEARCH_FINDING_PONDER_MOVE)) |
                     SEARCH_THINKING;
      credit_ponder_time();
    }
    if (go.ponder && !go.stopped) {
      go.ponder = false;
      go.hit = true;
    }
  } else if (w == "debug") {
    debug_command(t);
  } else if (w == "uci") {
    identify();
  } else if (w == "setoption") {
    setoption(t);
  } else if (w == "bench") {
    send("info string bench runs between searches only");
  }  // register: nothing to register
  return UCI_LINE_TAKEN;
}

void uci_poll(board*) {
  // 1. Nodes, for "go nodes"; a ponder search waits for ponderhit first.
  count_nodes();
  // Every poll past the limit stops again: the re-scoring of tied moves after
  // the search polls too.
  if (go.node_limit && go.nodes >= go.node_limit && !(search_state & SEARCH_PONDERING)) {
    go.limit_reached = true;
    search_aborted = 1;
  }
  // 2. "quit" waiting anywhere, or the end of input: stop at once; the loop
  // answers what waits before it and ends the run.
  if (input_quit_pending()) {
    stop_search(true);
    return;
  }
  // 3. A line waits for the loop: nothing more is looked at.
  if (search_state & SEARCH_INPUT_DEFERRED) return;
  std::string line;
  int overlong = 0;
  if (!input_peek_text(&line, &overlong)) return;
  if (overlong > 1) {
    uci_line_too_long();
    input_take();
    return;
  }
  if (uci_search_line(line.c_str()) == UCI_LINE_TAKEN) input_take();
}

void uci_line_too_long() {
  // Only a position line grows that long: the position the interface has is not ours.
  position_refused = true;
  write_log("Input line too long, ignored.");
  send("info string line too long (more than %d characters), ignored", INPUT_LONG_LINE);
}

namespace {


}  // namespace

void uci_root_move(const board* b, int depth, const move& m, int number) {
  if (elapsed_since(go.start) < 1000) return;
  send("info depth %d currmove %s currmovenumber %d", depth, move_text(b, m).c_str(), number);
}

void uci_depth_done(board* b, int depth, int score, const root_move_entry* list, int count) {
  go.depth = depth;
  go.sel_depth = sel_depth_all_threads();
  go.score = score;
  if (go.lines <= 1) {
    for (int i = 0; i < count; i++) {
      if (list[i].score != score) continue;
      go.shown_first = root_entry_move(list[i]);
      send_info(b, go.shown_first, true, nullptr);
      return;
    }
    return;
  }
  // The best lines, by score; equal scores in list order. Illegal moves take no part.
  std::vector<int> order;
  for (int i = 0; i < count; i++)
    if (list[i].score != KING_CAPTURE_SCORE) order.push_back(i);
  std::stable_sort(order.begin(), order.end(),
                   [&](int x, int y) { return list[x].score > list[y].score; });
  const size_t shown_lines = std::min(order.size(), static_cast<size_t>(go.lines));
  const int32_t ms = elapsed_since(go.start);
  for (size_t k = 0; k < shown_lines; k++) {
    const move m = root_entry_move(list[order[k]]);
    if (k == 0) go.first_line = go.shown_first = m;
    send_info(b, m, true, nullptr, static_cast<int>(k) + 1, list[order[k]].score, ms);
  }
}

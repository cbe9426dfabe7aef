/*
 * Searches a fixed list of positions to a given depth and reports nodes and speed. run_bench takes
 * the positions one by one through bench_position_nodes, which first calls bench_reset so that no
 * position profits from what an earlier one left in the tables. The command line calls run_bench
 * directly; inside a running engine bench_command wraps it in save and restore, because the search
 * works on the same globals as the game.
 */
#include "shell/bench.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/log.h"
#include "base/settings.h"
#include "board/board.h"
#include "board/fen.h"
#include "board/tables.h"
#include "eval/eval_tables.h"
#include "eval/pawns.h"
#include "game/record.h"
#include "search/hash.h"
#include "search/iterate.h"
#include "search/picker.h"
#include "search/root.h"
#include "search/state.h"
#include "search/stats.h"
#include "search/thread.h"
#include "search/threads.h"
#include "search/time.h"

namespace {

// With time standing still, elapsed_since answers 0, and time_check and iteration_time_stop do not
// stop a search on time at 1 ms or less (with fixed_time clear).
int64_t frozen_clock() { return 0; }

// Standard output sent to /dev/null while the engine searches.
class muted_stdout {
 public:
  muted_stdout() {
    // Text still in the buffer belongs to the real output, so it is written before the descriptor
    // is redirected.
    fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    // When /dev/null cannot be opened the bench still runs, only with the engine's texts visible.
    if (null >= 0) {
      dup2(null, STDOUT_FILENO);
      close(null);
    }
  }
  ~muted_stdout() {
    // Flushed while the descriptor still points at /dev/null; later, the search's buffered text
    // would land in the report.
    fflush(stdout);
    if (saved_ >= 0) {
      dup2(saved_, STDOUT_FILENO);
      close(saved_);
    }
  }
  // A copy would restore and close the same saved descriptor a second time.
  muted_stdout(const muted_stdout&) = delete;
  muted_stdout& operator=(const muted_stdout&) = delete;
  // Where standard output pointed before; -1 when it could not be kept.
  int original() const { return saved_; }

 private:
  int saved_ = -1;
};

// What a running game keeps between searches: the bench works on its own
// tables and records and leaves these exactly as it found them.
struct game_state {
  // The bench draws its own hash keys, so the game's must come back together with its tables:
  // entries stored under one set of keys cannot be found with another.
  uint64_t piece_keys[6][2][64];
  uint64_t castle_keys[2][5];
  uint64_t passant_keys[64];
  uint64_t side_key;
  // Only the pointers are kept here; the tables stay where they are in memory, untouched while the
  // bench uses others.
  tt_slot* transposition;
  refutation_slot* refutation;
  uint32_t transposition_size;  // entries
  int threads;
  search_thread thread;  // histories, killers, counters
  eval_thread eval;      // pawn table
  int hashing;
  uint8_t age;
  game_history_entry* history;
  int history_size;
  int ponder, post, uci;
  int times[9];
  int32_t clocks[3];
  int64_t game_used, game_budget;
  int per_move, most;
  int state, aborted;
  int iterate[8];
  int32_t started;
  uint64_t totals[2];
  int64_t sums[4];
  int counts[5];
};

// save and restore walk these lists by index. A variable added to one needs a larger array in
// game_state and a higher bound in both loops.
int* const TIME_SETTINGS[] = {&engine_time, &opponent_time, &base_time, &moves_per_session,
                              &moves_to_go, &increment,     &timectrl,  &fixed_time,
                              &fixed_move_time};
int32_t* const CLOCKS[] = {&engine_clock_start, &opponent_clock_start, &iteration_start};
// The totals since start-up: the bench is not one of the game's searches.
uint64_t* const TOTALS[] = {&hash_probes_total, &hash_useful_total};
int64_t* const SUMS[] = {&total_nodes, &total_search_ms, &ebf_nodes_last, &ebf_nodes_earlier};
int* const COUNTS[] = {&thinking_searches, &depth_total, &aborted_searches, &vain_thinking_ms,
                       &well_used_ponder_ms};
int* const ITERATE[] = {&iteration_counter, &moves_searched_this_pass, &moves_searched_last_pass,
                        &depth_researches,  &depth_fail_lows,          &best_so_far,
                        &previous_best,     &recapture_flag};

// Copies the game's globals into s, then detaches them so that the bench starts with nothing of
// the game's. Must be paired with restore, since s then holds the pointers to the game's tables.
void save(game_state& s) {
  memcpy(s.piece_keys, zobrist_piece, sizeof s.piece_keys);
  memcpy(s.castle_keys, zobrist_castle, sizeof s.castle_keys);
  memcpy(s.passant_keys, zobrist_passant, sizeof s.passant_keys);
  s.side_key = zobrist_side;
  s.transposition = transposition_table;
  s.refutation = refutation_table;
  s.transposition_size = transposition_entries;
  s.threads = search_threads();
  s.thread = thread_state;
  s.eval = eval_state;
  s.hashing = hashing_enabled;
  s.age = refutation_age;
  s.history = game_history;
  s.history_size = game_history_size;
  s.ponder = ponder_enabled;
  s.post = post_enabled;
  s.uci = uci_mode;
  for (int i = 0; i < 9; i++) s.times[i] = *TIME_SETTINGS[i];
  for (int i = 0; i < 3; i++) s.clocks[i] = *CLOCKS[i];
  s.game_used = game_time_used;
  s.game_budget = game_time_budget;
  s.per_move = time_per_move;
  s.most = max_time;
  s.state = search_state;
  s.aborted = search_aborted;
  for (int i = 0; i < 8; i++) s.iterate[i] = *ITERATE[i];
  s.started = search_start_ms;
  for (int i = 0; i < 2; i++) s.totals[i] = *TOTALS[i];
  for (int i = 0; i < 4; i++) s.sums[i] = *SUMS[i];
  for (int i = 0; i < 5; i++) s.counts[i] = *COUNTS[i];

  // The bench allocates its own from here on, and searches on one thread.
  set_search_threads(1);
  // Set to null without freeing, as s still refers to the tables. The null game_history below also
  // makes bench_reset allocate a record for the bench.
  transposition_table = nullptr;
  refutation_table = nullptr;
  thread_state = search_thread{};
  eval_state = eval_thread{};
  game_history = nullptr;
  game_history_size = 100;
}

void restore(const game_state& s) {
  // The bench's own tables go first, while the globals still point at them; after the assignments
  // below these calls would free the game's.
  free_hash_tables();
  free_game_record();
  free_killer_table();
  memcpy(zobrist_piece, s.piece_keys, sizeof s.piece_keys);
  memcpy(zobrist_castle, s.castle_keys, sizeof s.castle_keys);
  memcpy(zobrist_passant, s.passant_keys, sizeof s.passant_keys);
  zobrist_side = s.side_key;
  transposition_table = s.transposition;
  refutation_table = s.refutation;
  set_table_entries(s.transposition_size);
  thread_state = s.thread;
  eval_state = s.eval;
  // The helpers come back only after the tables and the main thread's record are the game's again.
  set_search_threads(s.threads);
  hashing_enabled = s.hashing;
  refutation_age = s.age;
  game_history = s.history;
  game_history_size = s.history_size;
  ponder_enabled = s.ponder;
  post_enabled = s.post;
  uci_mode = s.uci;
  for (int i = 0; i < 9; i++) *TIME_SETTINGS[i] = s.times[i];
  for (int i = 0; i < 3; i++) *CLOCKS[i] = s.clocks[i];
  game_time_used = s.game_used;
  game_time_budget = s.game_budget;
  time_per_move = s.per_move;
  max_time = s.most;
  search_state = s.state;
  search_aborted = s.aborted;
  for (int i = 0; i < 8; i++) *ITERATE[i] = s.iterate[i];
  search_start_ms = s.started;
  for (int i = 0; i < 2; i++) *TOTALS[i] = s.totals[i];
  for (int i = 0; i < 4; i++) *SUMS[i] = s.sums[i];
  for (int i = 0; i < 5; i++) *COUNTS[i] = s.counts[i];
  set_clock_source(nullptr);
}

}  // namespace

void bench_reset() {
  static bool tables_built = false;
  if (!tables_built) {
    init_tables();
    init_eval_tables();
    tables_built = true;
  }
  // Allocated on the first position only; later calls reuse the memory and clear it below.
  if (!game_history) alloc_game_record();
  if (!thread_state.killer_table) alloc_killer_table(40);
  // The seed has to precede alloc_hash_tables, which draws the keys. Other keys would make other
  // entries collide in the tables and so change the node counts.
  srand(BENCH_SEED);
  alloc_hash_tables();  // clears the tables and draws the same keys again
  clear_pawn_hashtable();
  memset(thread_state.killer_table, 0,
         sizeof(killer_entry) * static_cast<size_t>(thread_state.killer_table_size));
  memset(thread_state.repetition_list, 0,
         sizeof(repetition_entry) * static_cast<size_t>(thread_state.repetition_list_size));
  memset(static_cast<void*>(game_history), 0,
         sizeof(game_history_entry) * static_cast<size_t>(game_history_size));
  clear_move_history();
  clear_history_table();
  ponder_enabled = 0;
  post_enabled = 0;
  multi_pv = 1;
  fixed_time = 0;
  timectrl = 1;
  // Equal clocks keep allocate_time from adjusting for the opponent: its share is 300000 / 40 =
  // 7500 ms a move, whatever control the game had set.
  engine_time = opponent_time = base_time = 300000;
  moves_per_session = 40;
  increment = 0;
  game_time_used = game_time_budget = 0;
  search_aborted = 0;
  set_clock_source(frozen_clock);  // no stop on time: node counts repeat
  engine_clock_start = opponent_clock_start = -1;
}

int64_t bench_position_nodes(const char* fen, int depth, double* seconds, int lines) {
  bench_reset();
  // Set after bench_reset, which puts multi_pv back to 1.
  multi_pv = lines;
  board b;
  memset(&b, 0, sizeof b);
  if (!set_board_from_fen(&b, fen)) return -1;
  root_move_entry* list = nullptr;
  int count = 0;
  build_root_move_list(&b, &list, &count);
  reset_search_statistics();
  int reached = 0;
  int64_t last = 0, earlier = 0;
  // Real time, since now_ms is frozen. Taken after the set-up, so clearing the tables does not
  // count toward the speed.
  const auto start = std::chrono::steady_clock::now();
  iterative_deepening(&b, list, count, depth, MODE_THINK, &reached, &last, &earlier, 0);
  if (seconds)
    *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const int64_t nodes = nodes_all_threads();
  free_root_move_list(list);
  set_clock_source(nullptr);
  multi_pv = 1;
  return nodes;
}

// Reads a depth with blanks allowed around it; blank text gives the default. On refusal *depth
// keeps its value.
bool bench_depth(const char* text, int* depth) {
  while (*text == ' ' || *text == '\t') text++;
  if (*text == '\0') {
    *depth = BENCH_DEPTH;
    return true;
  }
  char* end = nullptr;
  const long d = strtol(text, &end, 10);
  while (*end == ' ' || *end == '\t') end++;
  // "12 " gives 12; "12x" stops at the x and is refused, as are "x" (no digits) and "0". A number
  // too large for long comes back from strtol as LONG_MAX and fails the upper bound.
  if (end == text || *end != '\0' || d < 1 || d > max_depth) return false;
  *depth = static_cast<int>(d);
  return true;
}

int64_t run_bench(int depth, int fd) {
  // The search answers no input and logs nothing meanwhile, and none of the
  // engine's own texts (table sizes, statistics) reach the output.
  const int paused = logging_paused;
  logging_paused = 1;
  const int uci = uci_mode;
  uci_mode = 0;
  const search_poll_hook poll = search_input_poll;
  const depth_report_hook report = search_depth_report;
  search_input_poll = nullptr;
  search_depth_report = nullptr;
  dprintf(fd, "Searching %d positions to depth %d (one thread, default tables, fixed seed)\n",
          BENCH_POSITION_COUNT, depth);
  int64_t total = 0;
  double seconds = 0;
  for (int i = 0; i < BENCH_POSITION_COUNT; i++) {
    double search_seconds = 0;
    int64_t nodes = 0;
    {
      // The inner block ends the muting before the dprintf below, so the line gets through even
      // when fd is standard output itself.
      muted_stdout muted;
      nodes = bench_position_nodes(BENCH_POSITIONS[i], depth, &search_seconds);
    }
    seconds += search_seconds;
    total += nodes;
    dprintf(fd, "position %2d/%d %10lld  %s\n", i + 1, BENCH_POSITION_COUNT,
            static_cast<long long>(nodes), BENCH_POSITIONS[i]);
  }
  // 3000000 nodes in 1.5 s give 2000000 nps; a total time of 0 gives 0 instead of a division by
  // zero.
  const long long nps = seconds > 0 ? static_cast<long long>(total / seconds) : 0;
  dprintf(fd, "time %.0f ms\n", seconds * 1000);
  dprintf(fd, "%lld nodes %lld nps\n", static_cast<long long>(total), nps);
  search_input_poll = poll;
  search_depth_report = report;
  uci_mode = uci;
  logging_paused = paused;
  return total;
}

void bench_command(int depth, int fd) {
  static game_state saved;  // large: kept off the stack
  // The random sequence goes on from the game's, drawn before the bench
  // seeds its own.
  const unsigned next_seed = static_cast<unsigned>(rand());
  // game_state has no place for multi_pv, so it is carried across the bench here.
  const int lines = multi_pv;
  save(saved);
  run_bench(depth, fd);
  restore(saved);
  multi_pv = lines;
  srand(next_seed);
}

bool bench_text_command(const char* depth_text, int fd) {
  int depth = BENCH_DEPTH;
  // A bad depth is refused before save, so the game is not touched.
  if (!bench_depth(depth_text, &depth)) return false;
  bench_command(depth, fd);
  return true;
}

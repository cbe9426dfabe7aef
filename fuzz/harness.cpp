/*
 * Prepares the engine once per process and then brings it back to one known idle state before each
 * input, so that a result depends on that input alone. harness_init must run first, since
 * harness_reset reuses the tables, the clock source and the working directory it sets up. Time
 * comes from a counter that moves only when read, which keeps searches short and repeatable. The
 * remaining functions cut raw bytes into lines or texts and rebuild a board's derived data from
 * its piece sets to compare them.
 */
#include "harness.h"

#include <sys/mman.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/settings.h"
#include "board/fen.h"
#include "board/tables.h"
#include "eval/eval_tables.h"
#include "eval/eval_thread.h"
#include "eval/pawns.h"
#include "game/console_clock.h"
#include "game/poll.h"
#include "game/record.h"
#include "search/hash.h"
#include "search/picker.h"
#include "search/state.h"
#include "search/stats.h"
#include "search/time.h"

namespace {

// A writable array, because mkdtemp replaces the six X's in place; remove_work_dir later needs the
// resulting name.
char work_dir[] = "/tmp/quelmark_fuzz_XXXXXX";
const char* const log_files[] = {"log.info", "log.result", "log.testsuite", "games.pgn"};

// Every reading jumps about 4.7 hours: a search ends within a few time checks
// whatever its budget (up to 10^9 ms), and the 32-bit millisecond clock wraps
// every 256 readings.
int64_t fake_now = 0;
int64_t fake_clock() { return fake_now += 1 << 24; }

// Zero-fills a table; whole pages are handed back to the kernel, which zeroes
// them when they are next touched, so the cost follows what a search wrote.
void zero_table(void* table, size_t bytes) {
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t start = reinterpret_cast<uintptr_t>(table), end = start + bytes;
  // First page boundary at or after start, last one at or before end. With 4096-byte pages, 0x1100
  // to 0x5200 gives 0x2000 and 0x5000: three whole pages, with the ragged ends cleared by memset.
  const uintptr_t first = (start + page - 1) & ~(page - 1), last = end & ~(page - 1);
  // No whole page lies inside. For 0x1100 to 0x1200, first would be 0x2000, and clearing up to it
  // would write past the table.
  if (first >= last) {
    memset(table, 0, bytes);
    return;
  }
  memset(table, 0, first - start);
  memset(reinterpret_cast<void*>(last), 0, end - last);
  if (madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED) != 0)
    memset(reinterpret_cast<void*>(first), 0, last - first);
}

// As the start-up leaves the tables, without drawing new keys.
void reset_hash_tables() {
  zero_table(transposition_table, sizeof(tt_slot) * transposition_entries);
  zero_table(refutation_table, sizeof(refutation_slot) * refutation_entries);
  zero_table(eval_state.pawn_hashtable, sizeof(pawn_info) * PAWN_HASH_ENTRIES);
  refutation_age = 255;
  next_refutation_age();
  hashing_enabled = 1;
}

// The names are relative, so the unlinks must come before chdir, and rmdir needs an empty
// directory. Unlinking a log removes the link, not /dev/null.
void remove_work_dir() {
  for (const char* name : log_files) unlink(name);
  unlink("openings.bok");
  if (chdir("/") == 0) rmdir(work_dir);
}

}  // namespace

void harness_fail(const char* what) {
  fprintf(stderr, "\nFUZZ ORACLE FAILED: %s\n", what);
  abort();
}

void harness_init() {
  static bool done = false;
  if (done) return;
  done = true;
  if (!mkdtemp(work_dir) || chdir(work_dir) != 0) harness_fail("no working directory");
  for (const char* name : log_files)
    if (symlink("/dev/null", name) != 0) harness_fail("cannot link the log files");
  atexit(remove_work_dir);
  if (!freopen("/dev/null", "w", stdout)) harness_fail("cannot discard standard output");

  init_tables();
  init_eval_tables();
  alloc_hash_tables();
  alloc_killer_table(max_depth);
  set_clock_source(fake_clock);
  register_search_hooks();  // as command_loop does
}

void harness_reset(board* b, int xboard) {
  // Entries a search left behind would make the next input behave differently.
  if (thread_state.nodes_searched != 0 || thread_state.quiescence_nodes != 0) {
    reset_hash_tables();
    // These counters also serve as the mark of a used table: once zero, inputs that never search
    // skip the clearing.
    thread_state.nodes_searched = 0;
    thread_state.quiescence_nodes = 0;
  }

  xboard_mode = xboard;
  max_depth = 40;
  ponder_enabled = 1;
  engine_colour = BLACK;
  post_enabled = 0;
  signal(SIGINT, SIG_DFL);

  engine_time = opponent_time = base_time = 300000;
  moves_per_session = 40;
  increment = 0;
  timectrl = 1;
  fixed_time = 0;
  fixed_move_time = 1000;
  console_control = time_control{};
  opponent_flag_ends_search = 0;
  own_move_time = 0;
  // fake_clock adds before it returns, so the first reading after this is 16777216 for every
  // input.
  fake_now = 0;
  stop_engine_clock();
  stop_opponent_clock();
  game_time_used = 0;
  game_time_budget = 0;
  search_state = 0;
  search_aborted = 0;

  game_history_size = 100;
  thread_state.repetition_list_size = 100;
  alloc_game_record();
  *b = board{};
  if (!set_board_from_fen(b, START_FEN)) harness_fail("start position refused");
  clear_move_history();
  // A fixed seed makes rand() repeat its sequence, so a saved input replays alike.
  srand(1);
}

void harness_cap_time() {
  // At 16777216 ms a reading, 10^9 ms pass in about 60 readings.
  if (fixed_move_time > 1000000000) fixed_move_time = 1000000000;
}

std::vector<std::string> harness_lines(const uint8_t* data, size_t size, size_t longest) {
  std::vector<std::string> lines;
  std::string line;
  // Runs one step past the data to flush a last line without a newline. "a\r\n\nb" gives "a", ""
  // and "b"; a final newline adds no extra empty line.
  for (size_t i = 0; i <= size; i++) {
    if (i < size && data[i] != '\n') {
      line.push_back(static_cast<char>(data[i]));
      continue;
    }
    if (i == size && line.empty()) break;
    // Dropped before the length test, so a line of exactly longest characters plus a carriage
    // return is kept.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() <= longest) lines.push_back(line);
    line.clear();
  }
  return lines;
}

bool harness_board_ok(const board* b, bool fresh) {
  // Pawns count 0 here because pawn_material holds them: a full starting side has 13100 in
  // material and 800 in pawn_material.
  static const int value[6] = {0, 300, 300, 500, 900, 10000};
  bitboard seen = 0;
  uint64_t key = 0, pawn_key = 0;
  for (int c = WHITE; c <= BLACK; c++) {
    bitboard all = 0, r90 = 0, a1h8 = 0, a8h1 = 0;
    int material = 0, pieces = 0;
    for (int t = PAWN; t <= KING; t++) {
      const bitboard set = b->piece[c][t];
      // seen runs across both colours, so this catches any two sets sharing a square.
      if (set & seen) return false;
      seen |= set;
      all |= set;
      for (bitboard s = set; s; s &= s - 1) {
        const int sq = __builtin_ctzll(s);
        if (b->boardarr[sq] != t) return false;
        r90 |= 1ULL << rot90_map[sq];
        a1h8 |= 1ULL << rot_a1h8_map[sq];
        a8h1 |= 1ULL << rot_a8h1_map[sq];
        key ^= zobrist_piece[t][c][sq];
        if (t == PAWN) pawn_key ^= zobrist_piece[PAWN][c][sq];
      }
      const int n = __builtin_popcountll(set);
      material += value[t] * n;
      if (t != PAWN && t != KING) pieces += n;
    }
    // Exactly one king is also what lets the fresh branch call __builtin_ctzll, which is undefined
    // for zero.
    if (__builtin_popcountll(b->piece[c][KING]) != 1) return false;
    if (b->all_pieces[c] != all || b->rot90[c] != r90 || b->rot_a1h8[c] != a1h8 ||
        b->rot_a8h1[c] != a8h1)
      return false;
    if (b->material[c] != material ||
        b->pawn_material[c] != 100 * __builtin_popcountll(b->piece[c][PAWN]) ||
        b->piece_count[c] != pieces)
      return false;
  }
  for (int sq = 0; sq < 64; sq++)
    if (!((seen >> sq) & 1) && b->boardarr[sq] != EMPTY) return false;
  // The range of passant must be settled before it indexes zobrist_passant below.
  if (b->passant < 0 || b->passant > 63 || b->side_to_move < WHITE || b->side_to_move > BLACK)
    return false;
  if (fresh) {
    for (int c = WHITE; c <= BLACK; c++) {
      if (b->castling[c] > 3) return false;
      key ^= zobrist_castle[c][b->castling[c]];
      // Each right names a rook of its colour on the back rank, on its side
      // of the king; one off the corner files adds its file's key.
      const int king = __builtin_ctzll(b->piece[c][KING]);
      for (int wing = QUEEN_SIDE; wing <= KING_SIDE; wing++) {
        if (!(b->castling[c] & (wing == KING_SIDE ? CASTLE_KINGSIDE : CASTLE_QUEENSIDE))) continue;
        const int rook = b->castle_rook[c][wing];
        // The range test comes first, as it guards the shift. With White's king on 60, a rook on
        // 63 fits the king side and one on 56 the queen side.
        if (rook < 0 || rook > 63 || !((b->piece[c][ROOK] >> rook) & 1) || rook / 8 != king / 8 ||
            king / 8 != (c == WHITE ? 7 : 0) ||
            (wing == KING_SIDE) != (rook % 8 > king % 8))
          return false;
        key ^= zobrist_castle_file[c][wing][rook % 8];
      }
    }
    key ^= zobrist_passant[b->passant];
    if (b->hash_key != key || b->pawn_hash_key != pawn_key) return false;
  }
  return true;
}

char* harness_text(const uint8_t* data, size_t size) {
  // The caller frees the buffer. A zero byte inside data ends the text early for string functions.
  char* text = static_cast<char*>(malloc(size + 1));
  memcpy(text, data, size);
  text[size] = '\0';
  return text;
}

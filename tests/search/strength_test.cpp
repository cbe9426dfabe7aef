// Weakened levels: the profile of a level, the weighted draw among the best
// root moves, and real searches under a level's limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "board/legal.h"
#include "board/makemove.h"
#include "board/notation.h"
#include "board/tables.h"
#include "search/hash.h"
#include "search/iterate.h"
#include "search/picker.h"
#include "search/pv.h"
#include "search/report.h"
#include "search/root.h"
#include "search/state.h"
#include "search/stats.h"
#include "search/strength.h"
#include "search/thread.h"
#include "search/threads.h"
#include "search/time.h"
#include "support/root_search.h"

namespace {

const char* const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Strength is a global setting; every test leaves it off.
struct Strength : testing::Test {
  void TearDown() override {
    strength_elo = 0;
    strength_search_done();
  }
};

TEST_F(Strength, ProfileGrowsWithTheLevelAndIsNothingAtTheTop) {
  strength_profile last = strength_profile_for(STRENGTH_LOW);
  EXPECT_GT(last.nodes, 0u);
  EXPECT_GT(last.spread, 0);
  EXPECT_GE(last.margin, last.spread);
  EXPECT_GT(last.choices, 1);
  for (int elo = STRENGTH_LOW + 10; elo < STRENGTH_TOP; elo += 10) {
    const strength_profile p = strength_profile_for(elo);
    EXPECT_GE(p.nodes, last.nodes) << elo;
    EXPECT_LE(p.margin, last.margin) << elo;
    EXPECT_LE(p.spread, last.spread) << elo;
    EXPECT_LE(p.choices, last.choices) << elo;
    EXPECT_GT(p.spread, 0) << elo;  // every level below the top is weakened
    last = p;
  }
  for (int elo : {0, STRENGTH_TOP, STRENGTH_LOW - 1, STRENGTH_TOP + 1}) {
    const strength_profile p = strength_profile_for(elo);
    EXPECT_EQ(p.nodes, 0u) << elo;
    EXPECT_EQ(p.margin, 0) << elo;
    EXPECT_EQ(p.spread, 0) << elo;
    EXPECT_EQ(p.choices, 0) << elo;
  }
}

TEST_F(Strength, ReadsAWholeLevelInRangeOnly) {
  const struct {
    const char* text;
    int elo;  // 0: refused
  } cases[] = {
      {"1000", 1000}, {" 1400 ", 1400}, {"\t2000", 2000}, {"999", 0},   {"2001", 0},
      {"", 0},        {"  ", 0},        {"abc", 0},       {"14OO", 0},  {"1400x", 0},
      {"1400 1", 0},  {"-1200", 0},     {"+1200", 0},     {"1400.5", 0},
      {"99999999999999999999", 0},
  };
  for (const auto& c : cases) {
    int elo = -1;
    EXPECT_EQ(read_strength(c.text, &elo), c.elo != 0) << "'" << c.text << "'";
    EXPECT_EQ(elo, c.elo ? c.elo : -1) << c.text;  // untouched when refused
  }
}

// The root list of the start position with scores set by hand: the draw
// takes the four best usable moves within the margin, weighted by score.
TEST_F(Strength, DrawIsWeightedAmongTheBestFewWithinTheMargin) {
  board b = root_board(START);
  root_move_entry* list = nullptr;
  int count = 0;
  build_root_move_list(&b, &list, &count);
  ASSERT_EQ(count, 20);
  for (int i = 0; i < count; i++) list[i].score = -500;
  list[0].score = 30;  // fifth best: never drawn
  list[1].score = 50;
  list[2].score = KING_CAPTURE_SCORE;  // not a legal move
  list[3].score = 45;
  list[4].score = 40;
  list[5].score = 35;
  list[6].score = -200;

  strength_profile p;
  p.margin = 100;
  p.spread = 20;
  p.choices = 4;
  std::srand(7);
  std::map<int, int> drawn;
  for (int n = 0; n < 4000; n++) drawn[strength_draw(list, count, p)]++;
  EXPECT_EQ(drawn.size(), 4u);
  // Weights 1, 0.78, 0.61, 0.47 of 2.86: the better move is always drawn more.
  EXPECT_GT(drawn[1], drawn[3]);
  EXPECT_GT(drawn[3], drawn[4]);
  EXPECT_GT(drawn[4], drawn[5]);
  EXPECT_GT(drawn[5], 400);
  EXPECT_LT(drawn[1], 2000);

  // The same seed, the same draws.
  std::srand(11);
  std::vector<int> first;
  for (int n = 0; n < 50; n++) first.push_back(strength_draw(list, count, p));
  std::srand(11);
  for (int n = 0; n < 50; n++) EXPECT_EQ(strength_draw(list, count, p), first[n]);

  // A narrow margin or two choices leave the two best; no spread, the best alone.
  p.margin = 5;
  std::set<int> narrow;
  for (int n = 0; n < 200; n++) narrow.insert(strength_draw(list, count, p));
  EXPECT_EQ(narrow, (std::set<int>{1, 3}));
  p.margin = 100;
  p.choices = 2;
  std::set<int> two;
  for (int n = 0; n < 200; n++) two.insert(strength_draw(list, count, p));
  EXPECT_EQ(two, (std::set<int>{1, 3}));
  p.spread = 0;
  EXPECT_EQ(strength_draw(list, count, p), 1);

  for (int i = 0; i < count; i++) list[i].score = KING_CAPTURE_SCORE;
  EXPECT_EQ(strength_draw(list, count, p), -1);
  free_root_move_list(list);
}

// A search for a move at a level, as engine_search runs it, with the root
// scores kept: the move drawn, the list and the nodes spent.
struct level_search {
  move chosen{};
  std::vector<root_move_entry> list;
  uint32_t nodes = 0;
};

level_search search_at_level(board* b, int elo, unsigned seed) {
  level_search r;
  strength_elo = elo;
  std::srand(seed);
  root_move_entry* list = nullptr;
  int count = 0;
  build_root_move_list(b, &list, &count);
  fixed_time = 0;
  timectrl = 3;
  engine_time = opponent_time = 1000000;  // the frozen clock never stops it
  testing::internal::CaptureStdout();
  start_engine_clock();
  strength_search_begin(MODE_THINK);
  int depth = 0;
  int64_t last = 0, earlier = 0;
  iterative_deepening(b, list, count, 40, MODE_THINK, &depth, &last, &earlier, 0);
  r.nodes = thread_state.nodes_searched;
  r.list.assign(list, list + count);
  search_report(b, list, count, &r.chosen, 1, last, earlier);
  strength_search_done();
  stop_engine_clock();
  testing::internal::GetCapturedStdout();
  return r;
}

int score_of(const level_search& r, const move& m) {
  for (const root_move_entry& e : r.list)
    if (e.from_bit == square_bit[m.from_square] && e.to_bit == square_bit[m.to_square])
      return e.score;
  return KING_CAPTURE_SCORE;
}

// Depth 40 on a frozen clock ends only by the level's node limit; every move
// drawn is legal and near the best, and the draw does vary the move.
TEST_F(Strength, WeakLevelPlaysANearBestLegalMoveWithinItsNodes) {
  const strength_profile p = strength_profile_for(1000);
  std::set<std::string> moves;
  for (unsigned seed = 1; seed <= 12; seed++) {
    board b = root_board(START);
    const level_search r = search_at_level(&b, 1000, seed);
    move m = r.chosen;
    fill_undo(&b, &m);
    ASSERT_TRUE(is_legal_move(&m, &b)) << seed;
    int best = -MATE_SCORE;
    for (const root_move_entry& e : r.list)
      if (e.score != KING_CAPTURE_SCORE && e.score > best) best = e.score;
    EXPECT_GE(score_of(r, m), best - p.margin) << seed;
    EXPECT_LE(r.nodes, p.nodes + 2000) << seed;
    // The line and the move to predict are read from the part of the tables
    // the level searched.
    move line[8];
    EXPECT_GE(principal_variation(&b, r.chosen, line, 8), 2) << seed;
    char text[8];
    move_to_text(&m, text);
    moves.insert(text);
  }
  EXPECT_GE(moves.size(), 2u);
}

// A queen left en prise is taken at the weakest level too: no other move
// comes near it.
TEST_F(Strength, WeakLevelStillTakesAHangingQueen) {
  for (unsigned seed = 1; seed <= 8; seed++) {
    board b = root_board("rnb1kbnr/pppp1ppp/8/4p3/4P2q/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    const level_search r = search_at_level(&b, STRENGTH_LOW, seed);
    char text[8];
    move_to_text(&r.chosen, text);
    EXPECT_STREQ(text, "f3h4") << seed;
  }
}

// Pondering never stops on time, but a level's node limit ends it.
TEST_F(Strength, PonderingIsLimitedToo) {
  board b = root_board(START);
  strength_elo = 1400;
  strength_search_begin(MODE_PONDER);
  const root_run r = run_root(&b, 40, MODE_PONDER);
  strength_search_done();
  EXPECT_TRUE(r.state & SEARCH_PONDERING);
  EXPECT_FALSE(r.state & SEARCH_COMPLETED);
  EXPECT_GE(r.depth, 2);
  EXPECT_LT(r.depth, 12);
  EXPECT_LE(thread_state.nodes_searched, strength_profile_for(1400).nodes + 1000);
}

// The level's part of the tables and its killers, as bytes.
std::vector<unsigned char> level_memory_bytes() {
  std::vector<unsigned char> bytes;
  const auto add = [&bytes](const void* p, size_t n) {
    const auto* c = static_cast<const unsigned char*>(p);
    bytes.insert(bytes.end(), c, c + n);
  };
  add(transposition_table, sizeof(tt_slot) * STRENGTH_TRANSPOSITIONS);
  add(refutation_table, sizeof(refutation_slot) * (STRENGTH_TRANSPOSITIONS / 8));
  add(thread_state.killer_table, sizeof(killer_entry) * static_cast<size_t>(thread_state.killer_table_size));
  add(thread_state.piece_history_good, sizeof thread_state.piece_history_good);
  return bytes;
}

// A level thinking on the opponent's time leaves what its next search reads
// as it was, unless the pondering became its move.
TEST_F(Strength, PonderingLeavesALevelAsItFoundIt) {
  board b = root_board(START);
  move m = search_at_level(&b, 1500, 3).chosen;
  const std::vector<unsigned char> before = level_memory_bytes();
  // Pondering on the position after the level's move.
  board after = b;
  fill_undo(&after, &m);
  make_move(&after, &m, 0);
  for (bool kept : {false, true}) {
    strength_save_memory();
    strength_search_begin(MODE_PONDER);
    run_root(&after, 40, MODE_PONDER);
    strength_search_done();
    if (kept) strength_keep_memory();
    strength_restore_memory();
    if (kept)
      EXPECT_NE(level_memory_bytes(), before);
    else
      EXPECT_EQ(level_memory_bytes(), before);
  }
}

// Finding the move to predict is limited but never drawn.
TEST_F(Strength, PredictionIsNotDrawn) {
  strength_elo = 1000;
  strength_search_begin(MODE_FIND_PONDER_MOVE);
  EXPECT_EQ(search_strength.spread, 0);
  EXPECT_EQ(search_strength.nodes, strength_profile_for(1000).nodes);
  strength_search_begin(MODE_THINK);
  EXPECT_EQ(search_strength.spread, strength_profile_for(1000).spread);
}

// A game of the engine against itself at a level from the start position,
// each search on a 20 s + 0.1 s clock (a budget of 600 ms) that reads step ms
// later at every look (0: frozen): its moves and the longest search.
struct level_game {
  std::vector<std::string> moves;
  int64_t longest_ms = 0;
};

level_game game_at_level(int elo, int plies, int threads, int hash_mb, int step) {
  level_game g;
  board b = root_board(START);
  EXPECT_TRUE(set_search_threads(threads));
  EXPECT_TRUE(resize_hash_tables(hash_mb));
  root_clock_step(step);
  strength_elo = elo;
  std::srand(5);
  for (int ply = 0; ply < plies; ply++) {
    root_move_entry* list = nullptr;
    int count = 0;
    build_root_move_list(&b, &list, &count);
    timectrl = 2;
    increment = 100;
    engine_time = opponent_time = 20000;
    game_time_used = game_time_budget = 0;
    testing::internal::CaptureStdout();
    start_engine_clock();
    strength_search_begin(MODE_THINK);
    int depth = 0;
    int64_t last = 0, earlier = 0;
    iterative_deepening(&b, list, count, 40, MODE_THINK, &depth, &last, &earlier, 0);
    g.longest_ms = std::max(g.longest_ms, game_time_used);
    move m{};
    search_report(&b, list, count, &m, 1, last, earlier);
    strength_search_done();
    stop_engine_clock();
    testing::internal::GetCapturedStdout();
    char text[8];
    move_to_text(&m, text);
    g.moves.push_back(text);
    fill_undo(&b, &m);
    make_move(&b, &m, 0);
  }
  set_search_threads(1);
  resize_hash_tables(DEFAULT_HASH_MB);
  return g;
}

// A level is its nodes and its choice rule: with the same seed it plays the
// same game on one thread or eight, with the smallest tables or large ones,
// and on a clock that runs fast (a slow machine) as on a frozen one while its
// nodes fit in the budget. When they do not, it moves within the budget.
TEST_F(Strength, LevelPlaysTheSameWhateverThreadsTablesAndSpeed) {
  const int large = sizeof(void*) >= 8 ? 1024 : 256;
  const int plies = 8;
  for (int elo : {1200, 1800}) {
    const double polls = strength_profile_for(elo).nodes / 1000.0 + 12;
    const level_game frozen = game_at_level(elo, plies, 1, DEFAULT_HASH_MB, 0);
    EXPECT_EQ(game_at_level(elo, plies, 8, 1, 0).moves, frozen.moves) << elo;
    EXPECT_EQ(game_at_level(elo, plies, 1, large, 0).moves, frozen.moves) << elo;
    // About 400 ms at the node limit.
    const level_game slow = game_at_level(elo, plies, 1, DEFAULT_HASH_MB, std::max(1, static_cast<int>(400 / polls)));
    EXPECT_EQ(slow.moves, frozen.moves) << elo;
    // Four times the budget at the node limit: stopped at the budget.
    const int step = std::max(2, static_cast<int>(2400 / polls));
    const level_game slower = game_at_level(elo, plies, 1, DEFAULT_HASH_MB, step);
    EXPECT_LE(slower.longest_ms, 600 + 4 * step) << elo;
    EXPECT_GT(slower.longest_ms, 300) << elo;
  }
}

}  // namespace

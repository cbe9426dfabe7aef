// perft against known leaf counts, its cut-offs, and the root order.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <string>
#include <vector>

#include "base/settings.h"
#include "board/attacks.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/selftest.h"
#include "board/tables.h"
#include "game/record.h"
#include "search/hash.h"
#include "search/perft.h"
#include "search/picker.h"
#include "search/root.h"
#include "search/stats.h"
#include "support/board_fixture.h"
#include "support/search_fixture.h"
#include "support/shell_run.h"

namespace {

struct perft_case {
  const char* fen;
  int depth;
  int nodes;
};

// Well-known positions: castling both ways, en passant, promotions (with
// captures and checks), pins and discovered checks.
const perft_case KNOWN[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 1, 20},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 2, 400},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 3, 8902},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 4, 197281},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 5, 4865609},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 4, 4085603},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 5, 674624},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 4, 422333},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 4, 2103487},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 4, 3894594},
    {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", 4, 182838},
    // One pawn on its seventh rank: four promotions and three king moves.
    {"8/P7/8/8/8/8/8/k6K w - - 0 1", 1, 7},
    // Mated and stalemated: no leaves at any depth.
    {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", 3, 0},
    {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 2, 0},
};

int run_perft(const char* fen, int depth) {
  board b = search_position(fen);
  const board before = b;
  testing::internal::CaptureStdout();
  const int nodes = perft(&b, depth);
  const std::string out = testing::internal::GetCapturedStdout();
  char line[100];
  snprintf(line, sizeof line, "Perft to depth %d: %d nodes.\n", depth, nodes);
  EXPECT_EQ(out, line);
  EXPECT_EQ(std::memcmp(&b, &before, sizeof b), 0) << "perft must leave the board as it was";
  return nodes;
}

TEST(Perft, KnownCounts) {
  for (const perft_case& c : KNOWN) EXPECT_EQ(run_perft(c.fen, c.depth), c.nodes) << c.fen << " depth " << c.depth;
}

// Odd positions set-up accepts, against the test's own slow counter (which
// shares no move generation with the picker).
TEST(Perft, AgreesWithTheSlowCounter) {
  const perft_case cases[] = {
      {"k7/8/8/8/8/PPPPPPPP/QQQQQQQQ/QQ2K3 w - - 0 1", 3, 0},
      {"r3k2r/8/8/8/3pPp2/8/8/R3K1RR b Qkq e3 0 1", 3, 0},
      {"8/8/8/2k5/2pP4/8/B7/4K3 b - d3 0 1", 3, 0},
      {"4k3/8/8/K2pP2q/8/8/8/8 w - d6 0 1", 3, 0},
      {"nnnn1nnn/PPPPPPPP/8/8/k7/8/pppppppp/NNNNKNNN w - - 0 1", 3, 0},
  };
  for (const perft_case& c : cases) {
    board b = search_position(c.fen);
    const int64_t expected = static_cast<int64_t>(board_perft(&b, c.depth));
    EXPECT_GT(expected, 0) << c.fen;
    EXPECT_EQ(run_perft(c.fen, c.depth), expected) << c.fen;
  }
}

// What the tables hold before never shortens the count: the second run
// probes entries the first one stored.
TEST(Perft, FilledTablesGiveTheSameCount) {
  const char* fen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
  board b = search_position(fen);
  testing::internal::CaptureStdout();
  const int first = perft(&b, 3);
  const int again = perft(&b, 3);
  const int deeper = perft(&b, 4);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(first, 97862);
  EXPECT_EQ(again, 97862);
  EXPECT_EQ(deeper, 4085603);
}

// Legal moves of the side to move, from the test's own slow generator.
std::vector<move> legal_moves(board* b) {
  std::vector<move> out;
  for (move m : slow_pseudo_moves(*b)) {
    make_move(b, &m, 0);
    if (!in_check(b, 1 - b->side_to_move)) out.push_back(m);
    unmake_move(b, &m, 0);
  }
  return out;
}

// One ply left on the countdown: after a quiet non-pawn move the child
// stands at 0 and is cut off, so only captures and pawn moves lead on.
TEST(Perft, FiftyMoveCountdownOne) {
  const char* fen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 99 1";
  board b = search_position(fen);
  ASSERT_EQ(b.fifty_move_countdown, 1);
  int64_t depth1 = 0;
  int64_t depth2 = 0;
  for (move m : legal_moves(&b)) {
    if (m.moving_piece != PAWN && !(m.move_type & CAPTURE)) continue;
    make_move(&b, &m, 0);
    depth1 += 1;
    depth2 += static_cast<int64_t>(legal_moves(&b).size());
    unmake_move(&b, &m, 0);
  }
  EXPECT_GT(depth1, 0);
  EXPECT_LT(depth1, 48);
  EXPECT_EQ(run_perft(fen, 1), depth1);
  EXPECT_EQ(run_perft(fen, 2), depth2);
  // Any other countdown leaves the full counts.
  EXPECT_EQ(run_perft("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 97 1", 2), 2039);
}

// The start position already stands twice in the game: the 16 knight
// out-and-back lines reach it a third time and are not counted.
TEST(Perft, ThirdRepetitionIsCutOff) {
  board b = search_position(START_FEN);
  const char* line[4][2] = {{"g1", "f3"}, {"g8", "f6"}, {"f3", "g1"}, {"f6", "g8"}};
  for (auto& step : line) {
    move m = make_record(b, step[0], step[1]);
    make_move(&b, &m, 0);
    ASSERT_EQ(check_repetition(&b), 0);
  }
  testing::internal::CaptureStdout();
  const int nodes = perft(&b, 4);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(nodes, 197281 - 16);
}

TEST(Perft, FewerThanOnePlyOrACapturableKingCountNothing) {
  board b = search_position(START_FEN);
  testing::internal::CaptureStdout();
  EXPECT_EQ(perft(&b, 0), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Perft to depth 0: 0 nodes.\n");

  // Black to move with the white king en prise: set-up accepts it.
  board illegal = search_position("4k3/8/8/8/8/8/4r3/4K3 b - - 0 1");
  testing::internal::CaptureStdout();
  EXPECT_EQ(perft(&illegal, 2), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Illegal position: the side to move can capture the king.\n"
            "Perft to depth 2: 0 nodes.\n");
}

// A record that make and unmake cannot restore: castling rights with a
// knight in the rook's corner. Castling two plies down moves a "rook" out of
// h1 and back, and h1 comes back as a rook: the check after unmake stops the
// program with both boards and the move.
TEST(PerftDeathTest, BoardThatUnmakeCannotRestoreIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  board b = search_position("4k3/8/8/8/8/8/8/4K2N w - - 0 1");
  b.castling[WHITE] = CASTLE_KINGSIDE;
  const std::string dir = shell_temp_dir();
  EXPECT_EXIT(
      {
        if (chdir(dir.c_str()) != 0) _exit(2);
        shell_remove_dir_at_exit(dir);
        dup2(2, 1);  // the messages go to standard output
        perft(&b, 3);
      },
      testing::ExitedWithCode(1),
      "aa\n(.|\n)*Makemove/unmakemove error!\nboard1:\n(.|\n)*board2:\n(.|\n)*move e1g1\n");
  shell_remove_dir(dir);
}

TEST(Perft, PickUntried) {
  root_move_entry list[5] = {};
  const int scores[5] = {0, 5, 5, 3, 0};
  for (int i = 0; i < 5; i++) list[i].score = scores[i];
  uint8_t tried[5] = {};
  board b{};
  struct step {
    int mark;  // entry to mark as tried before the pick, -1 none
    int expected;
  };
  // Highest score first, the earlier of equal scores, then the rest in order.
  const step steps[] = {{-1, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 4}, {4, -1}};
  for (const step& s : steps) {
    if (s.mark >= 0) tried[s.mark] = 1;
    EXPECT_EQ(pick_untried(&b, list, 5, tried), s.expected) << "after marking " << s.mark;
  }
  EXPECT_EQ(pick_untried(&b, list, 0, tried), -1);
}

// The root list resets the statistics and perft leaves the count in
// nodes_searched, with fail-high bookkeeping filled on the way.
TEST(Perft, StatisticsOfTheRun) {
  board b = search_position(START_FEN);
  testing::internal::CaptureStdout();
  perft(&b, 3);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(counter_value(thread_state.nodes_searched), 8902);
  // Every node probes once, but leaves no cut-off can reach (here all).
  EXPECT_EQ(thread_state.hash_probes, 20u + 400u);
}

// The node loop of perft written the plain way: one move at a time, a board
// copy before every make. perft itself picks ahead and fetches table entries
// early; whatever it does, it must leave the tables, the ordering data and
// the statistics exactly as this loop does.
constexpr uint8_t UNDER_PROMOTIONS[3] = {PROMOTE_ROOK, PROMOTE_BISHOP, PROMOTE_KNIGHT};

// plain: a leaf below a node whose countdown is 94 or more, which no
// repetition or fifty-move cut can reach; it is only tested and counted.
int sequential_node(board* b, int alpha, int beta, int depth, int ply, bool plain = false) {
  const int side = b->side_to_move;
  if (plain) {
    if (in_check(b, 1 - side)) return KING_CAPTURE_SCORE;
    thread_state.nodes_searched += 1;
    return 0;
  }
  const int check = in_check(b, side) ? 1 : 0;
  if (check_repetition(b)) return 0;
  thread_state.hash_probes += 1;
  uint8_t hash_move[2] = {0, 0};
  uint8_t refutation_move[2] = {0, 0};
  int best = -MATE_SCORE;
  int null_move_ok = 1;
  int score = 0;
  const int alpha_in = alpha, beta_in = beta;
  const int probe = probe_hash(depth, b, hash_move, refutation_move, &alpha, &beta, &best, ply,
                               &score, &null_move_ok, 0);
  const bool hit = (probe & HASH_CUTOFF) != 0;
  if (hit)
    thread_state.hash_cutoffs += 1;
  else if (probe & (HASH_MOVE_FOUND | REFUTATION_MOVE_FOUND))
    thread_state.hash_move_hits += 1;
  else if (alpha != alpha_in || beta != beta_in)
    thread_state.hash_bound_hits += 1;
  else if (!null_move_ok)
    thread_state.hash_null_hints += 1;
  if (in_check(b, 1 - side)) {
    if (!hit) store_hash(depth, b, nullptr, 0, EXACT, ply, KING_CAPTURE_SCORE);
    return KING_CAPTURE_SCORE;
  }
  if (b->fifty_move_countdown <= 0) {
    if (!hit) store_hash(depth, b, nullptr, 0, EXACT, ply, 0);
    return 0;
  }
  if (depth <= 0) {
    thread_state.nodes_searched += 1;
    if (!hit) store_hash(depth, b, nullptr, 0, alpha >= 0 ? UPPER_BOUND : beta > 0 ? EXACT : LOWER_BOUND, ply, 0);
    return 0;
  }
  move_picker_state picker;
  init_picker(&picker);
  const killer_entry* killer = killer_for_ply(ply);
  int legal = 0, handed_out = 0, top = -MATE_SCORE, bound = UPPER_BOUND;
  bool failed_high = false;
  move best_move{};
  move mv;
  while (pick_move(b, &picker, probe, refutation_move, hash_move, killer, &mv, check, depth)) {
    ++handed_out;
    fill_undo(b, &mv);
    const int versions = (mv.move_type & PROMOTE_QUEEN) ? 4 : 1;
    for (int v = 0; v < versions; v++) {
      if (v > 0) mv.move_type = static_cast<uint8_t>((mv.move_type & ~PROMOTION_MASK) | UNDER_PROMOTIONS[v - 1]);
      const board saved = *b;
      make_move(b, &mv, depth);
      const int s = -sequential_node(b, -beta, -alpha, depth - 1, ply + 1,
                                     depth == 1 && saved.fifty_move_countdown >= 94);
      unmake_move(b, &mv, depth);
      EXPECT_EQ(board_compare(&saved, b), 0);
      if (s == KING_CAPTURE_SCORE || s == -KING_CAPTURE_SCORE) continue;
      ++legal;
      if (s > alpha) bound = EXACT;
      if (s > top) {
        top = s;
        best_move = mv;
      }
      if (s > best) best = s;
      if (best > alpha) alpha = best;
      if (!failed_high && best >= beta) {
        failed_high = true;
        thread_state.beta_cutoffs += 1;
        if (handed_out == 1) thread_state.first_move_cutoffs += 1;
        thread_state.history_table[side][mv.from_square][mv.to_square] += 1u << (static_cast<unsigned>(depth) & 31u);
        store_killer(ply, mv.from_square, mv.to_square, s);
        store_refutation(depth, b, &mv, ply, s);
        if (!hit) store_hash(depth, b, &mv, 1, LOWER_BOUND, ply, s);
      }
    }
  }
  if (legal > 0) {
    if (!hit && !failed_high) {
      const int has_move = top > -MATE_SCORE ? 1 : 0;
      store_hash(depth, b, has_move ? &best_move : nullptr, has_move, bound, ply, best);
    }
    return best;
  }
  const int v = check ? ply - MATE_SCORE : 0;
  if (!hit) store_hash(depth, b, nullptr, 0, EXACT, ply, v);
  return v;
}

int sequential_perft(board* b, int depth) {
  root_move_entry* list = nullptr;
  int count = 0;
  build_root_move_list(b, &list, &count);
  clear_history_table();
  std::vector<uint8_t> tried(static_cast<size_t>(count), 0);
  move work{};
  fill_undo(b, &work);
  thread_state.nodes_searched = 0;
  for (int n = 0; n < count; n++) {
    const int i = pick_untried(b, list, count, tried.data());
    work.from_square = static_cast<int8_t>(first_bit(list[i].from_bit));
    work.to_square = static_cast<int8_t>(first_bit(list[i].to_bit));
    work.moving_piece = static_cast<int8_t>(list[i].type);
    const int versions = (list[i].move_type & PROMOTE_QUEEN) ? 4 : 1;
    for (int v = 0; v < versions; v++) {
      if (v > 0) list[i].move_type = (list[i].move_type & ~PROMOTION_MASK) | UNDER_PROMOTIONS[v - 1];
      work.move_type = static_cast<uint8_t>(list[i].move_type);
      make_move(b, &work, depth);
      sequential_node(b, -MATE_SCORE, MATE_SCORE, depth - 1, 1);
      unmake_move(b, &work, depth);
    }
    tried[i] = 1;
  }
  free_root_move_list(list);
  b->capture_bonus[WHITE] = b->capture_bonus[BLACK] = 0;
  return counter_value(thread_state.nodes_searched);
}

// Everything a perft run writes besides its count.
struct run_state {
  std::vector<tt_slot> transposition;
  std::vector<refutation_slot> refutation;
  std::vector<uint32_t> history;
  std::vector<killer_entry> killers;
  std::vector<repetition_entry> repetitions;
  uint32_t counters[7];
  uint64_t cutoffs[2];
  board position;
};

run_state capture_state(const board& b) {
  run_state s;
  s.transposition.assign(transposition_table, transposition_table + transposition_entries);
  s.refutation.assign(refutation_table, refutation_table + refutation_entries);
  s.history.assign(&thread_state.history_table[0][0][0], &thread_state.history_table[0][0][0] + 2 * 64 * 64);
  s.killers.assign(thread_state.killer_table, thread_state.killer_table + thread_state.killer_table_size);
  s.repetitions.assign(thread_state.repetition_list, thread_state.repetition_list + thread_state.repetition_list_size);
  const uint32_t counters[7] = {thread_state.nodes_searched, thread_state.quiescence_nodes, thread_state.hash_probes, thread_state.hash_cutoffs,
                                thread_state.hash_move_hits, thread_state.hash_bound_hits, thread_state.hash_null_hints};
  std::memcpy(s.counters, counters, sizeof counters);
  s.cutoffs[0] = thread_state.beta_cutoffs;
  s.cutoffs[1] = thread_state.first_move_cutoffs;
  s.position = b;
  return s;
}

template <typename T>
bool same_bytes(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

// Two runs each (the second meets the first one's entries, so hits and
// cut-offs are compared too) over castling, en passant, promotions, checks,
// mates, the fifty-move countdown and a third repetition.
TEST(Perft, TablesAndStatisticsMatchTheSequentialLoop) {
  const perft_case cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 4, 197281},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3, 97862},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 97 1", 3, 0},
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4, 43238},
      {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", 3, 9483},
      {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3, 62379},
      {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", 3, 0},
      {"4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", 5, 145232},
  };
  auto run = [](const perft_case& c, bool repeated, bool sequential) {
    board b = search_position(c.fen);
    if (repeated) {
      // Two king out-and-back lines: the position (without castling rights
      // after the first) stands twice, and the same line in the tree reaches
      // it a third time.
      const char* line[4][2] = {{"e1", "d1"}, {"e8", "d8"}, {"d1", "e1"}, {"d8", "e8"}};
      for (int twice = 0; twice < 2; twice++)
        for (auto& step : line) {
          move m = make_record(b, step[0], step[1]);
          fill_undo(&b, &m);
          make_move(&b, &m, 0);
          check_repetition(&b);
        }
    }
    thread_state.beta_cutoffs = thread_state.first_move_cutoffs = 0;
    int counts[2];
    testing::internal::CaptureStdout();
    for (int& n : counts) n = sequential ? sequential_perft(&b, c.depth) : perft(&b, c.depth);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(counts[0], counts[1]);
    if (c.nodes && !repeated) {
      EXPECT_EQ(counts[0], c.nodes) << c.fen;
    }
    return capture_state(b);
  };
  for (const perft_case& c : cases) {
    const board start = search_position(c.fen);
    const bool kings_can_step = start.boardarr[60] == KING && start.boardarr[4] == KING &&
                                start.boardarr[59] == EMPTY && start.boardarr[3] == EMPTY &&
                                start.fifty_move_countdown > 8;
    for (bool repeated : {false, true}) {
      if (repeated && !kings_can_step) continue;
      const run_state expected = run(c, repeated, true);
      const run_state got = run(c, repeated, false);
      EXPECT_TRUE(same_bytes(got.transposition, expected.transposition)) << c.fen;
      EXPECT_TRUE(same_bytes(got.refutation, expected.refutation)) << c.fen;
      EXPECT_TRUE(same_bytes(got.history, expected.history)) << c.fen;
      EXPECT_TRUE(same_bytes(got.killers, expected.killers)) << c.fen;
      EXPECT_TRUE(same_bytes(got.repetitions, expected.repetitions)) << c.fen;
      EXPECT_EQ(std::memcmp(got.counters, expected.counters, sizeof got.counters), 0) << c.fen;
      EXPECT_EQ(got.cutoffs[0], expected.cutoffs[0]) << c.fen;
      EXPECT_EQ(got.cutoffs[1], expected.cutoffs[1]) << c.fen;
      EXPECT_EQ(std::memcmp(&got.position, &expected.position, sizeof(board)), 0) << c.fen;
    }
  }
}

}  // namespace

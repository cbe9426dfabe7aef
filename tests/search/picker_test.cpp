/*
 * Drives the staged move picker over fixed positions and compares what it hands out with
 * independent sources: the plain move generator, the evasion generator and hand-written sequences.
 * Positions come from search_position, table moves are packed into a small struct, and a helper
 * drains the picker into a list of move text, stage and type. History and killer values live in
 * the shared thread_state, so tests write them after setting up the position and before draining.
 * The last tests check the other direction: how a cutoff updates history and killers, and how the
 * killer table is sized.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/evasion.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/tables.h"
#include "search/hash.h"
#include "search/picker.h"
#include "support/search_fixture.h"

namespace {

// Squares count from a8 = 0 along each rank down to h1 = 63; d5 is 3 + 8 * 3 = 27. The name must
// be two characters in lower case, as nothing is checked.
int sq(const char* name) { return (name[0] - 'a') + 8 * ('8' - name[1]); }

// The stage is read from the picker state straight after the call that returned the move, so it
// names the stage that produced it.
struct picked {
  std::string text;
  int stage;
  uint8_t type;
};

// A refutation or hash move counts only when its flag is set in bits. The killer has no flag: zero
// bitboards stand for no killer.
struct table_moves {
  int bits = 0;
  uint8_t refutation[2] = {0, 0};
  uint8_t hash[2] = {0, 0};
  killer_entry killer = {0, 0, 0};
  void set_refutation(const char* f, const char* t) {
    bits |= REFUTATION_MOVE_FOUND;
    refutation[0] = static_cast<uint8_t>(sq(f));
    refutation[1] = static_cast<uint8_t>(sq(t));
  }
  void set_hash(const char* f, const char* t) {
    bits |= HASH_MOVE_FOUND;
    hash[0] = static_cast<uint8_t>(sq(f));
    hash[1] = static_cast<uint8_t>(sq(t));
  }
  void set_killer(const char* f, const char* t) {
    killer.from_bit = square_bit[sq(f)];
    killer.to_bit = square_bit[sq(t)];
  }
};

// Drains the picker for the side to move. The check flag is worked out here from the position, so
// callers choose evasion mode simply by passing a board that is in check.
std::vector<picked> pick_all(board* b, const table_moves& tm, int depth) {
  move_picker_state ps;
  std::memset(&ps, 0x5a, sizeof ps);  // only init_picker may be relied on
  init_picker(&ps);
  const int side = b->side_to_move;
  const bool check = in_check(b, side);
  std::vector<picked> out;
  move m;
  while (pick_move(b, &ps, tm.bits, tm.refutation, tm.hash, &tm.killer, &m, check, depth)) {
    out.push_back({square_pair(m), ps.stage, m.move_type});
    // A picker that repeats moves forever would hang the test; this ends the loop at 301 moves,
    // and the caller's comparison then fails.
    if (out.size() > 300) break;
  }
  return out;
}

// Every pseudo-legal move as generate_moves and classify_move see it.
std::vector<std::string> pseudo_legal(board* b) {
  move_list_entry list[MOVE_LIST_SIZE];
  int count = 0;
  generate_moves(b, list, &count);
  std::vector<std::string> all;
  for (int i = 0; i < count; ++i)
    for (bitboard t = list[i].targets; t; t &= t - 1) {
      move m{};
      m.from_square = static_cast<int8_t>(first_bit(list[i].from_bit));
      m.to_square = static_cast<int8_t>(first_bit(t));
      // The text holds only the two squares, so a promotion counts as one move here, whatever
      // piece it makes.
      all.push_back(square_pair(m));
    }
  std::sort(all.begin(), all.end());
  return all;
}

// Sorting drops the order but keeps duplicates, so a move handed out twice still makes the
// comparison fail.
std::vector<std::string> texts(const std::vector<picked>& p) {
  std::vector<std::string> t;
  for (const picked& x : p) t.push_back(x.text);
  std::sort(t.begin(), t.end());
  return t;
}

// The side to move must not be in check in any of these, because the picker would then give
// evasions only and miss pseudo-legal moves. The set covers castling, en passant on d6 and
// promotion for both colours. Another test uses the entry at index 1, so keep its place.
const char* const positions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "4k3/1P6/8/3pP3/8/8/6p1/4K3 w - d6 0 2",
    "4k3/1P6/8/3pP3/8/8/6p1/4K3 b - - 0 2",
    // 33 attacked enemy pieces: more entries than a normal game can have.
    "bbbbbbbb/QQQQQQQQ/nnnnnnnn/rrrrrrrr/RRRRRRRR/pppppppp/3q4/K4N1k w - - 0 1",
};

}  // namespace

// Whatever the table moves and the history say, a node not in check gets
// every pseudo-legal move exactly once.
TEST(Picker, HandsOutEveryPseudoLegalMoveOnce) {
  std::srand(7);
  for (const char* fen : positions) {
    for (int round = 0; round < 6; ++round) {
      board b = search_position(fen);
      const std::vector<std::string> all = pseudo_legal(&b);
      // About one entry in five gets a value from 0 to 199 and the rest are zero, so moves with
      // and without history mix in one position.
      for (auto& side : thread_state.history_table)
        for (auto& from : side)
          for (auto& h : from) h = static_cast<uint32_t>(std::rand() % 5 == 0 ? std::rand() % 200 : 0);
      table_moves tm;
      auto pick_from = [&](int k) { return all[static_cast<size_t>(k) % all.size()]; };
      const std::string r = pick_from(std::rand()), h = pick_from(std::rand()), k = pick_from(std::rand());
      // Each round varies the table moves: 1 has no refutation, 2 makes hash and refutation equal,
      // 3 has a foreign hash move, 4 has no killer. The other rounds draw all three from the real
      // move list, where they may coincide by chance.
      if (round != 1) tm.set_refutation(r.substr(0, 2).c_str(), r.substr(2, 2).c_str());
      if (round == 2)
        tm.set_hash(r.substr(0, 2).c_str(), r.substr(2, 2).c_str());  // same as the refutation
      else if (round == 3)
        tm.set_hash("a4", "h5");  // not a move of this position
      else
        tm.set_hash(h.substr(0, 2).c_str(), h.substr(2, 2).c_str());
      if (round != 4) tm.set_killer(k.substr(0, 2).c_str(), k.substr(2, 2).c_str());
      // One depth on each side of 4, from where quiet moves are ordered by history.
      for (int depth : {2, 5}) {
        const std::vector<picked> got = pick_all(&b, tm, depth);
        EXPECT_EQ(texts(got), all) << fen << " round " << round << " depth " << depth;
      }
    }
  }
}

// One of each kind of move, in the order of the stages.
TEST(Picker, StageOrder) {
  board b = search_position("7k/1P6/2rp2P1/4b1p1/3N3p/6BQ/8/4K3 w - - 0 1");
  table_moves tm;
  tm.set_refutation("e1", "f1");
  tm.set_hash("h3", "h2");
  tm.set_killer("e1", "d1");
  // Two different values fix the order within the history stage: d4b5 with 50 must precede h3f1
  // with 20.
  thread_state.history_table[WHITE][sq("d4")][sq("b5")] = 50;
  thread_state.history_table[WHITE][sq("h3")][sq("f1")] = 20;
  const std::vector<picked> got = pick_all(&b, tm, 2);
  // Nine head moves plus the two losing captures at the end; the indexing below relies on at least
  // that many.
  ASSERT_GE(got.size(), 11u);
  // The knight wins a rook on c6 at stage 3, while the bishop trade on e5, defended by the d6
  // pawn, waits until stage 11. The pawn step to g7 gets stage 10, ahead of the remaining quiet
  // moves.
  const picked expected_head[] = {
      {"e1f1", 1, QUIET},  {"h3h2", 2, QUIET},  {"d4c6", 3, CAPTURE},
      {"b7b8", 5, QUIET | PROMOTE_QUEEN},      {"e1d1", 7, QUIET},
      {"d4b5", 9, QUIET},  {"h3f1", 9, QUIET},  {"g6g7", 10, QUIET},
      {"g3e5", 11, CAPTURE},
  };
  for (size_t i = 0; i < std::size(expected_head); ++i) {
    EXPECT_EQ(got[i].text, expected_head[i].text) << i;
    EXPECT_EQ(got[i].stage, expected_head[i].stage) << got[i].text;
    EXPECT_EQ(got[i].type, expected_head[i].type) << got[i].text;
  }
  // Losing captures last: the bishop first, then the queen after the refill.
  EXPECT_EQ(got[got.size() - 2].text, "g3h4");
  EXPECT_EQ(got.back().text, "h3h4");
  EXPECT_EQ(got.back().stage, 13);
  // Everything between is a quiet move of stage 12, in generation order.
  move_list_entry list[MOVE_LIST_SIZE];
  int count = 0;
  generate_moves(&b, list, &count);
  // Ranks a move by its piece's place in the generated list, then by target square. Targets stay
  // below 64, so the factor keeps pieces from overlapping: entry 2 to square 5 gives 133.
  auto order = [&](const std::string& t) {
    for (int i = 0; i < count; ++i)
      if (list[i].from_bit == square_bit[sq(t.substr(0, 2).c_str())]) return i * 64 + sq(t.substr(2, 2).c_str());
    return -1;
  };
  for (size_t i = std::size(expected_head); i + 2 < got.size(); ++i) {
    EXPECT_EQ(got[i].stage, 12) << got[i].text;
    // The first quiet move follows a head move of another stage, so the order is compared only
    // from the second one on.
    if (i > std::size(expected_head)) {
      EXPECT_LT(order(got[i - 1].text), order(got[i].text)) << got[i].text;
    }
  }
  EXPECT_EQ(texts(got), pseudo_legal(&b));
}

// From depth 4 on the quiet moves come by descending history.
TEST(Picker, QuietMovesByHistoryFromDepthFour) {
  std::srand(11);
  board b = search_position(positions[1]);
  // Only draws of 901 to 999 pass, about one in ten, so most entries stay zero and many quiet
  // moves tie.
  for (auto& from : thread_state.history_table[WHITE])
    for (auto& h : from) h = static_cast<uint32_t>(std::rand() % 1000 - 900 > 0 ? std::rand() % 1000 : 0);
  const std::vector<picked> got = pick_all(&b, table_moves{}, 4);
  int32_t previous = INT32_MAX;
  int quiet = 0;
  for (const picked& p : got) {
    // Moves from other stages are skipped, since the descending order is claimed for stage 12
    // alone.
    if (p.stage != 12) continue;
    const int32_t h = history_value(WHITE, sq(p.text.substr(0, 2).c_str()), sq(p.text.substr(2, 2).c_str()));
    // Ties are allowed, because the many zero entries compare equal.
    EXPECT_LE(h, previous) << p.text;
    previous = h;
    ++quiet;
  }
  // Guards against passing with hardly any stage 12 moves to compare.
  EXPECT_GT(quiet, 10);
}

TEST(Picker, CaptureRefillAndPromotionPawn) {
  // Undefended queen attacked by a pawn and a rook: both captures are winning.
  board q = search_position("4k3/8/8/3q4/2P5/8/8/3RK3 w - - 0 1");
  std::vector<picked> got = pick_all(&q, table_moves{}, 2);
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got[0].text, "c4d5");
  // Both attackers share one victim, so after the cheaper pawn has been handed out the picker must
  // come back for the rook.
  EXPECT_EQ(got[1].text, "d1d5");
  EXPECT_EQ(got[1].stage, 3);

  // A queen taking a defended pawn comes after every quiet move.
  board p = search_position("4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1");
  got = pick_all(&p, table_moves{}, 2);
  EXPECT_EQ(got.back().text, "d1d5");
  EXPECT_EQ(got.back().stage, 13);

  // The seventh-rank pawn pushes once at stage 5; its capture comes from
  // the capture list.
  board s = search_position("2r1k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
  got = pick_all(&s, table_moves{}, 2);
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got[0].text, "b7c8");
  EXPECT_EQ(got[0].type, CAPTURE | PROMOTE_QUEEN);
  EXPECT_EQ(got[1].text, "b7b8");
  EXPECT_EQ(got[1].stage, 5);
  // Exactly b7c8 and b7b8. A third entry would mean that a later quiet stage pushed the pawn again
  // or that underpromotions were handed out.
  EXPECT_EQ(std::count_if(got.begin(), got.end(), [](const picked& x) { return x.text.substr(0, 2) == "b7"; }), 2);
}

// A killer that captures was handed out with the winning captures already.
TEST(Picker, KillerCaptureIsNotRepeated) {
  board b = search_position("4k3/8/8/3q4/2P5/8/8/3RK3 w - - 0 1");
  table_moves tm;
  tm.set_killer("d1", "d5");
  const std::vector<picked> got = pick_all(&b, tm, 2);
  EXPECT_EQ(std::count_if(got.begin(), got.end(), [](const picked& x) { return x.text == "d1d5"; }), 1);
  tm.set_killer("e1", "f2");
  const std::vector<picked> quiet = pick_all(&b, tm, 2);
  ASSERT_GE(quiet.size(), 3u);
  // Index 2 because the two captures on d5 come first.
  EXPECT_EQ(quiet[2].text, "e1f2");
  EXPECT_EQ(quiet[2].stage, 7);
}

// In check the picker passes the evasion generator's moves through, minus
// the table moves it already handed out, and runs no killer or history stage.
TEST(Picker, InCheckFollowsTheEvasionGenerator) {
  const char* fen = "4k3/8/8/8/1b6/8/2P5/R3K2R w KQ - 0 1";
  board b = search_position(fen);
  // The evasion generator runs on a copy, so the board given to the picker is untouched by it.
  board copy = b;
  std::vector<std::string> evasions;
  capture_entry cands[PICKER_CAPTURES];
  // These carry the generator's progress from call to call and must start at zero.
  int32_t step = 0, count = 0;
  bitboard scratch = 0;
  move m;
  while (next_evasion(&copy, &m, cands, &step, &count, &scratch)) evasions.push_back(square_pair(m));
  ASSERT_GE(evasions.size(), 3u);

  table_moves tm;
  // Choosing the second evasion shows both effects: it moves to the front and is missing from its
  // usual place, giving 1, 0, 2 and so on.
  tm.set_hash(evasions[1].substr(0, 2).c_str(), evasions[1].substr(2, 2).c_str());
  tm.set_killer("a1", "a2");
  // Neither a1a2 nor a1a3 answers the bishop's check on e1, so either one in the result would show
  // that a killer or history stage had run.
  thread_state.history_table[WHITE][sq("a1")][sq("a3")] = 1000;
  const std::vector<picked> got = pick_all(&b, tm, 5);
  std::vector<std::string> expected = {evasions[1]};
  for (size_t i = 0; i < evasions.size(); ++i)
    if (i != 1) expected.push_back(evasions[i]);
  std::vector<std::string> seq;
  for (const picked& p : got) seq.push_back(p.text);
  EXPECT_EQ(seq, expected);
}

TEST(RecordCutoff, HistoryKillerAndPieceHistory) {
  board b = search_position("4k3/8/8/8/8/8/3P4/R3K1N1 w - - 0 1");
  // Takes the moving piece from the board but the type from the caller, so a1a8 can be marked as a
  // capture although a8 is empty.
  auto mk = [&](const char* f, const char* t, uint8_t type) {
    move m{};
    m.from_square = static_cast<int8_t>(sq(f));
    m.to_square = static_cast<int8_t>(sq(t));
    m.moving_piece = b.boardarr[sq(f)];
    m.move_type = type;
    return m;
  };
  const move searched[] = {mk("d2", "d3", QUIET), mk("a1", "a8", CAPTURE), mk("g1", "f3", QUIET)};
  const move cut = mk("e1", "f2", QUIET);

  thread_state.history_table[WHITE][sq("e1")][sq("f2")] = 0x7ffffffeu;
  record_cutoff(&b, &cut, 2, 3, 8, searched, 3);
  // Depth 2 adds 1 << 2 = 4: 0x7ffffffe + 4 = 0x80000002, which reads as INT32_MIN + 2.
  EXPECT_EQ(history_value(WHITE, sq("e1"), sq("f2")), INT32_MIN + 2);  // wraps, no UB
  record_cutoff(&b, &cut, 33, 3, 8, searched, 3);                      // shift taken modulo 32
  // 33 modulo 32 is 1, so this call adds 1 << 1 = 2.
  EXPECT_EQ(history_value(WHITE, sq("e1"), sq("f2")), INT32_MIN + 4);
  // One per call, whatever the depth: two cutoffs give 2. The quiet moves searched earlier are
  // marked bad, while the capture on a8 stays at 0.
  EXPECT_EQ(piece_history_bad_value(WHITE, PAWN, sq("d3")), 2);
  EXPECT_EQ(piece_history_bad_value(WHITE, KNIGHT, sq("f3")), 2);
  EXPECT_EQ(piece_history_bad_value(WHITE, ROOK, sq("a8")), 0);
  EXPECT_EQ(piece_history_good_value(WHITE, KING, sq("f2")), 2);
  EXPECT_EQ(killer_for_ply(3)->from_bit, square_bit[sq("e1")]);
  EXPECT_EQ(killer_for_ply(3)->to_bit, square_bit[sq("f2")]);

  // Moves from the stages up to the killer never become killers.
  const move other = mk("g1", "h3", QUIET);
  // Stage 7 is the killer's own stage, so the e1f2 stored earlier from stage 8 must survive.
  record_cutoff(&b, &other, 2, 3, 7, searched, 0);
  EXPECT_EQ(killer_for_ply(3)->to_bit, square_bit[sq("f2")]);

  // Plies beyond the table have no killer and drop stores.
  record_cutoff(&b, &other, 2, thread_state.killer_table_size + 5, 9, searched, 0);
  EXPECT_EQ(killer_for_ply(thread_state.killer_table_size + 5)->from_bit, 0u);
  EXPECT_EQ(killer_for_ply(-1)->to_bit, 0u);
  // The table size itself is the first ply out of range, so this store must be dropped without
  // writing past the end.
  store_killer(thread_state.killer_table_size, sq("g1"), sq("h3"), 0);

  clear_move_history();
  EXPECT_EQ(piece_history_good_value(WHITE, KING, sq("f2")), 0);
  EXPECT_EQ(piece_history_bad_value(WHITE, PAWN, sq("d3")), 0);
}

TEST(KillerTable, SizedFromMaxDepth) {
  search_test_init();
  alloc_killer_table(10);
  // Two plies per depth plus one: 2 * 10 + 1 = 21, which makes ply 20 the last valid slot.
  EXPECT_EQ(thread_state.killer_table_size, 21);
  store_killer(20, 1, 2, 5);
  EXPECT_EQ(killer_for_ply(20)->score, 5);
  alloc_killer_table(40);
  EXPECT_EQ(thread_state.killer_table_size, 81);
  // Growing to 2 * 40 + 1 = 81 entries must also empty the slot filled above, not carry it over.
  EXPECT_EQ(killer_for_ply(20)->from_bit, 0u);
}

// Transposition and refutation tables: cut-off rules, mate scores, replacement and ageing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "board/tables.h"
#include "board/types.h"
#include "eval/pawns.h"
#include "search/hash.h"
#include "search/state.h"

namespace {

// The tables are global and outlive each test, so the fixture allocates them once and then gives
// each test its own key with both of that key's slots emptied. A test therefore sees only what it
// stored itself.
class HashTables : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Allocation prints the table sizes; the text is kept for the size test instead of cluttering
    // the test output.
    testing::internal::CaptureStdout();
    alloc_hash_tables();
    sizes_printed = testing::internal::GetCapturedStdout();
  }
  void SetUp() override {
    // These switches are globals that tests change and do not restore, so they are set again
    // before each test.
    hashing_enabled = 1;
    search_aborted = 0;
    b = board{};
    b.piece_count[WHITE] = b.piece_count[BLACK] = 7;
    // next_key is shared by the whole suite, and multiplying by an odd constant modulo 2^64 is
    // one-to-one, so no two tests get the same key.
    b.hash_key = 0x9e3779b97f4a7c15ull ^ (next_key++ * 0x100000001b3ull);
    // Both slots of this key start empty for every test.
    tts() = tt_slot{};
    rts() = refutation_slot{};
  }
  // Returns a reference into the live table, so assigning through it changes what the next probe
  // reads.
  tt_slot& tts() { return hash_detail::transposition_slot(b.hash_key); }
  refutation_slot& rts() { return hash_detail::refutation_slot_of(b.hash_key); }
  // Decodes a copy; a changed entry takes effect only when it is written back with save_tt.
  tt_entry tt() { return load_tt(tts()); }
  refutation_entry rt() { return load_refutation(rts()); }
  // Another position's key in this key's slot.
  void spoil_tt_key() {
    tt_entry e = tt();
    // The complement differs from the real key in every bit, while tts() still finds the slot
    // through b.hash_key. The probe thus lands on an occupied slot that belongs to another
    // position.
    e.key = ~b.hash_key;
    save_tt(tts(), e);
  }
  void spoil_rt_key() {
    refutation_entry e = rt();
    e.key = ~b.hash_key;
    save_refutation(rts(), e);
  }

  static move mv(int from, int to) {
    move m{};
    m.from_square = static_cast<int8_t>(from);
    m.to_square = static_cast<int8_t>(to);
    return m;
  }

  struct probe_out {
    int result;
    int alpha, beta, best, score, null_move_ok;
    uint8_t hash_move[2], refutation_move[2];
  };
  probe_out probe(int depth, int alpha, int beta, int ply = 0, int pv = 0) {
    // 12345 and 99 are marks: 99 is no square, and no test stores 12345, so a field still holding
    // its mark was not written by the probe. The window is copied in, since probe_hash may narrow
    // it through the pointers.
    probe_out o{0, alpha, beta, -MATE_SCORE, 12345, 1, {99, 99}, {99, 99}};
    o.result = probe_hash(depth, &b, o.hash_move, o.refutation_move, &o.alpha, &o.beta, &o.best,
                          ply, &o.score, &o.null_move_ok, pv);
    return o;
  }

  board b;
  static inline uint64_t next_key = 1;
  static inline std::string sizes_printed;
};

TEST_F(HashTables, SizeLinesOfThisBuild) {
  // Only the pointer size changes the figures. The default table has 32 << 16 transposition
  // entries of 16 bytes, and an eighth as many refutation entries of 24 bytes with 8-byte pointers
  // or 20 with 4-byte ones.
  const bool wide = sizeof(void*) == 8;
  EXPECT_EQ(sizes_printed, std::string("size of refutation table = ") + (wide ? "6144" : "5120") +
                               " kb\nsize of transposition table = 32768 kb\n"
                               "size of pawn hashtable = " + (wide ? "960" : "928") + " kb\n");
}

TEST_F(HashTables, MateScoresAreStoredRelativeToTheNode) {
  const move m = mv(12, 28);
  // A mate 3 plies below a node at ply 4 scores 1000000 - 7 there.
  store_hash(5, &b, &m, 1, EXACT, 4, MATE_SCORE - 7);
  // Storing adds the ply, 999993 + 4 = 999997, and probing at ply 2 subtracts that ply, giving
  // 999995. The same entry is thus right wherever in the tree the position turns up.
  EXPECT_EQ(tt().score, MATE_SCORE - 3);
  probe_out o = probe(5, -100, 100, 2);
  EXPECT_EQ(o.result, HASH_CUTOFF);
  EXPECT_EQ(o.score, MATE_SCORE - 5);

  store_hash(5, &b, &m, 1, EXACT, 4, -MATE_SCORE + 7);
  // For the losing side the signs turn round: -999993 - 4 = -999997 when stored, and -999995 when
  // read at ply 2.
  EXPECT_EQ(tt().score, -MATE_SCORE + 3);
  EXPECT_EQ(probe(5, -100, 100, 2).score, -MATE_SCORE + 5);

  // Scores inside the mate bound are kept as they are.
  store_hash(5, &b, &m, 1, EXACT, 4, MATE_BOUND);
  // The bound itself still counts as an ordinary score; only values beyond it are shifted.
  EXPECT_EQ(tt().score, MATE_BOUND);
  EXPECT_EQ(probe(5, -100, 100, 2).score, MATE_BOUND);

  store_refutation(5, &b, &m, 4, MATE_SCORE - 7);
  EXPECT_EQ(rt().score, MATE_SCORE - 3);
}

TEST_F(HashTables, BoundsAndDepth) {
  const move m = mv(52, 36);
  struct bound_case {
    uint8_t bound;
    int stored, alpha, beta;
    int result;  // HASH_MOVE_FOUND when no cut-off
    int alpha_after, beta_after, best_after;
  };
  // An exact score cuts off at once. An upper bound cuts at or below alpha and otherwise lowers
  // beta; a lower bound cuts at or above beta and otherwise raises alpha and best. In the last row
  // -70 is below alpha, so alpha stays at -50 but best still rises to -70.
  const bound_case cases[] = {
      {EXACT, 30, -50, 50, HASH_CUTOFF, -50, 50, -MATE_SCORE},
      {UPPER_BOUND, -60, -50, 50, HASH_CUTOFF, -50, 50, -MATE_SCORE},
      {UPPER_BOUND, -50, -50, 50, HASH_CUTOFF, -50, 50, -MATE_SCORE},
      {UPPER_BOUND, 20, -50, 50, HASH_MOVE_FOUND, -50, 20, -MATE_SCORE},
      {LOWER_BOUND, 50, -50, 50, HASH_CUTOFF, -50, 50, -MATE_SCORE},
      {LOWER_BOUND, 20, -50, 50, HASH_MOVE_FOUND, 20, 50, 20},
      {LOWER_BOUND, -70, -50, 50, HASH_MOVE_FOUND, -50, 50, -70},
  };
  for (const auto& c : cases) {
    // The cast matters: a uint8_t would be streamed as a character.
    SCOPED_TRACE(testing::Message() << "bound " << int(c.bound) << " stored " << c.stored);
    store_hash(5, &b, &m, 1, c.bound, 0, c.stored);
    probe_out o = probe(5, c.alpha, c.beta);
    EXPECT_EQ(o.result, c.result);
    if (c.result == HASH_CUTOFF) {
      EXPECT_EQ(o.score, c.stored);
    } else {
      EXPECT_EQ(o.hash_move[0], 52);
      EXPECT_EQ(o.hash_move[1], 36);
      EXPECT_EQ(o.alpha, c.alpha_after);
      EXPECT_EQ(o.beta, c.beta_after);
      EXPECT_EQ(o.best, c.best_after);
    }
    // One ply deeper the entry is too shallow for any cut-off or bound.
    o = probe(6, c.alpha, c.beta);
    EXPECT_EQ(o.result, HASH_MOVE_FOUND);
    EXPECT_EQ(o.alpha, c.alpha);
    EXPECT_EQ(o.beta, c.beta);
    EXPECT_EQ(o.best, -MATE_SCORE);
  }
}

TEST_F(HashTables, StoredZeroNeverCutsButKeepsItsMove) {
  const move m = mv(6, 21);
  for (uint8_t bound : {EXACT, UPPER_BOUND, LOWER_BOUND}) {
    store_hash(9, &b, &m, 1, bound, 0, 0);
    // With alpha and beta both 0, each of the three bounds would cut off by the usual rules, and
    // depth 9 is ample for a probe at 3. Only the special treatment of a stored zero prevents it.
    probe_out o = probe(3, 0, 0);
    EXPECT_EQ(o.result, HASH_MOVE_FOUND);
    EXPECT_EQ(o.alpha, 0);
    EXPECT_EQ(o.beta, 0);
    EXPECT_EQ(o.best, -MATE_SCORE);
    EXPECT_EQ(o.hash_move[0], 6);
  }
  store_refutation(9, &b, &m, 0, 0);
  // As a lower bound, 0 is above beta -5 and would cut off if it were used; alpha staying at -10
  // shows that it does not narrow the window either.
  probe_out o = probe(3, -10, -5);
  EXPECT_EQ(o.result, HASH_MOVE_FOUND | REFUTATION_MOVE_FOUND);
  EXPECT_EQ(o.alpha, -10);
  EXPECT_EQ(o.best, -MATE_SCORE);
}

TEST_F(HashTables, PvNodeNeverCutsButGetsMovesAndHint) {
  // Two different moves show which table filled which output.
  const move m = mv(1, 18), r = mv(57, 42);
  store_hash(8, &b, &m, 1, EXACT, 0, 40);
  store_refutation(8, &b, &r, 0, 300);
  probe_out o = probe(4, -50, 50, 0, 1);
  EXPECT_EQ(o.result, HASH_MOVE_FOUND | REFUTATION_MOVE_FOUND);
  EXPECT_EQ(o.hash_move[0], 1);
  EXPECT_EQ(o.hash_move[1], 18);
  EXPECT_EQ(o.refutation_move[0], 57);
  EXPECT_EQ(o.refutation_move[1], 42);
  // The hint is still worked out on the PV: the entry is deep enough and its 40 is below beta 50,
  // so a null move is not expected to fail high.
  EXPECT_EQ(o.null_move_ok, 0);
  EXPECT_EQ(o.alpha, -50);
  EXPECT_EQ(o.beta, 50);
  // The same probe off the PV cuts off.
  EXPECT_EQ(probe(4, -50, 50).result, HASH_CUTOFF);
}

TEST_F(HashTables, NullMoveHint) {
  const move m = mv(0, 1);
  struct hint_case {
    uint8_t bound;
    int stored_depth, probe_depth, pieces, score, beta;
    int null_move_ok;
  };
  // The hint forbids the null move when the stored depth is at least the probe depth minus r and
  // an exact or upper-bound score is below beta. At probe depth 9 with r = 3 the limit is 6, so 7
  // forbids and 5 does not. At depth 7 the limit is 4 with r = 3 but 5 with r = 2, so a stored 4
  // forbids only in the first case.
  const hint_case cases[] = {
      {EXACT, 7, 9, 7, 10, 50, 0},        // r = 3 above depth 8
      {EXACT, 5, 9, 7, 10, 50, 1},
      {UPPER_BOUND, 4, 7, 3, 10, 50, 0},  // r = 3 above 6 with pieces on both sides
      {UPPER_BOUND, 4, 7, 2, 10, 50, 1},  // r = 2 otherwise
      {EXACT, 7, 9, 7, 50, 50, 1},        // not below beta
      {LOWER_BOUND, 7, 9, 7, 10, 50, 1},  // a lower bound says nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.stored_depth << " " << c.probe_depth << " " << c.pieces);
    // White keeps its 7 pieces, so a low count on one side alone is enough for the smaller r.
    b.piece_count[BLACK] = c.pieces;
    store_hash(c.stored_depth, &b, &m, 1, c.bound, 0, c.score);
    EXPECT_EQ(probe(c.probe_depth, -100, c.beta).null_move_ok, c.null_move_ok);
  }
}

TEST_F(HashTables, RefutationTableOnTranspositionMiss) {
  const move r = mv(10, 26);
  store_refutation(6, &b, &r, 0, 120);
  spoil_tt_key();
  // Refutation scores act as lower bounds: 120 reaches beta 100 and cuts off. Under beta 200 it
  // only raises alpha and best to 120, and at depth 7 the entry is too shallow for either, yet
  // still supplies its move.
  probe_out o = probe(6, -50, 100);
  EXPECT_EQ(o.result, HASH_CUTOFF);
  EXPECT_EQ(o.score, 120);
  o = probe(6, -50, 200);
  EXPECT_EQ(o.result, REFUTATION_MOVE_FOUND);
  EXPECT_EQ(o.refutation_move[0], 10);
  EXPECT_EQ(o.alpha, 120);
  EXPECT_EQ(o.best, 120);
  o = probe(7, -50, 100);
  EXPECT_EQ(o.result, REFUTATION_MOVE_FOUND);
  EXPECT_EQ(o.alpha, -50);
  spoil_rt_key();
  EXPECT_EQ(probe(6, -50, 100).result, 0);
}

TEST_F(HashTables, StoreWithoutMoveKeepsTheOldMove) {
  const move m = mv(20, 30);
  store_hash(3, &b, &m, 1, LOWER_BOUND, 0, 10);
  // The old squares stay in the entry, but HAS_MOVE is not set. A probe therefore does not offer
  // the move, and its result is 0 although the key matches.
  store_hash(4, &b, nullptr, 0, UPPER_BOUND, 0, -10);
  EXPECT_EQ(tt().flags, UPPER_BOUND);
  EXPECT_EQ(tt().move_from, 20);
  EXPECT_EQ(probe(1, -100, 100).result, 0);
  store_hash(4, &b, nullptr, 0, 0, 0, -10);
  EXPECT_EQ(tt().flags, 0);
}

TEST_F(HashTables, RefutationReplacement) {
  const move first = mv(1, 2), second = mv(3, 4);
  store_refutation(6, &b, &first, 0, 100);
  // Shallower, same search: kept.
  store_refutation(5, &b, &second, 0, 200);
  EXPECT_EQ(rt().move_from, 1);
  EXPECT_EQ(rt().depth, 6);
  // Equal depth replaces.
  store_refutation(6, &b, &second, 0, 200);
  EXPECT_EQ(rt().move_from, 3);
  // Shallower over an entry of an older search replaces.
  refutation_entry older = rt();
  // Any age other than the current one marks the entry as left over, which lets a store at depth 2
  // displace depth 6.
  older.age = static_cast<uint8_t>(refutation_age - 1);
  save_refutation(rts(), older);
  store_refutation(2, &b, &first, 0, 50);
  EXPECT_EQ(rt().move_from, 1);
  EXPECT_EQ(rt().depth, 2);
  EXPECT_EQ(rt().age, refutation_age);
  EXPECT_EQ(rt().flags, LOWER_BOUND);
}

TEST_F(HashTables, NothingStoredWhileAbortedOrDisabled) {
  const move m = mv(5, 6);
  store_hash(4, &b, &m, 1, EXACT, 0, 77);
  store_refutation(4, &b, &m, 0, 77);
  // Raw slots are copied so that memcmp catches a change in any byte, not just in the decoded
  // fields.
  const tt_slot t = tts();
  const refutation_slot r = rts();
  const move other = mv(7, 8);
  for (int aborted : {1, 0}) {
    search_aborted = aborted;
    // The first pass has the search aborted with hashing on, the second a running search with
    // hashing off. The attempted stores are deeper than what is there, so depth cannot be what
    // stops them.
    hashing_enabled = aborted;  // each switch alone must block the stores
    store_hash(9, &b, &other, 1, LOWER_BOUND, 0, 500);
    store_refutation(9, &b, &other, 0, 500);
    EXPECT_EQ(memcmp(&t, &tts(), sizeof t), 0);
    EXPECT_EQ(memcmp(&r, &rts(), sizeof r), 0);
  }
  search_aborted = 0;
  hashing_enabled = 0;
  // The exact 77 at depth 4 would cut off here if hashing were on; instead all outputs keep their
  // starting values.
  probe_out o = probe(1, -10, 10);
  EXPECT_EQ(o.result, 0);
  EXPECT_EQ(o.alpha, -10);
  EXPECT_EQ(o.beta, 10);
  EXPECT_EQ(o.best, -MATE_SCORE);
  EXPECT_EQ(o.score, 12345);
  EXPECT_EQ(o.null_move_ok, 1);
  EXPECT_EQ(o.hash_move[0], 99);
  EXPECT_EQ(o.refutation_move[0], 99);
}

TEST_F(HashTables, AgeWrapsAfter255SearchesAndClearsTheTable) {
  const move m = mv(9, 10);
  // The age is a global left over from earlier tests, so the count needs a fixed start. The 254
  // steps of the loop then take it from 1 to 255 without a wrap.
  refutation_age = 1;
  store_refutation(6, &b, &m, 0, 100);
  for (int search = 1; search < 255; search++) next_refutation_age();
  EXPECT_EQ(refutation_age, 255);
  EXPECT_EQ(rt().key, b.hash_key);
  next_refutation_age();
  // The age skips 0, which is what cleared entries carry, so they never look current. Without the
  // clear, an entry of age 1 from 255 searches ago would pass for one of this search.
  EXPECT_EQ(refutation_age, 1);
  EXPECT_EQ(rt().key, 0u);
  EXPECT_EQ(rt().age, 0);
  EXPECT_EQ(rt().flags, LOWER_BOUND);  // flags survive the clear
  EXPECT_EQ(probe(1, -10, 10).result, 0);
  // A shallower store now replaces the stale entry.
  store_refutation(1, &b, &m, 0, 5);
  EXPECT_EQ(rt().key, b.hash_key);
  EXPECT_EQ(rt().depth, 1);
}

}  // namespace

namespace {

// Two threads' stores met in one slot: the words of one entry with those of
// another (a race, or a read while a store was under way). Such a slot must
// match neither position.
TEST(HashSlots, AMixOfTwoStoresMatchesNoKey) {
  const tt_entry a{0x0123456789abcdefull, 250, 7, EXACT | HAS_MOVE, 12, 28};
  // The keys differ in two bits only, as a near miss would, while the contents differ throughout.
  const tt_entry b{0x0123456789abcdefull ^ (0x5ull << 40), -40, 3, LOWER_BOUND | HAS_MOVE, 52, 36};
  tt_slot sa{}, sb{};
  save_tt(sa, a);
  save_tt(sb, b);
  EXPECT_EQ(load_tt(sa).key, a.key);
  EXPECT_EQ(load_tt(sa).score, 250);
  EXPECT_EQ(load_tt(sb).move_to, 36);
  tt_slot mixed = sa;
  // The key word comes from one store and the data from the other. The loaded key depends on both
  // words, so the mismatch shows up as a key that fits neither position.
  mixed.data = sb.data;
  EXPECT_NE(load_tt(mixed).key, a.key);
  EXPECT_NE(load_tt(mixed).key, b.key);
  // On i386 each 64-bit word is two: half a word from the other store too.
  if (sizeof(uintptr_t) < 8) {
    mixed = sa;
    mixed.data.part[0] = sb.data.part[0];
    EXPECT_NE(load_tt(mixed).key, a.key);
  }

  const refutation_entry r{0x0fedcba987654321ull, 90, 5, 3, LOWER_BOUND, 8, 16};
  const refutation_entry q{0x0fedcba987654321ull ^ (0x9ull << 44), 90, 5, 3, LOWER_BOUND, 8, 24};
  refutation_slot sr{}, sq{};
  save_refutation(sr, r);
  save_refutation(sq, q);
  const refutation_entry back = load_refutation(sr);
  EXPECT_EQ(back.key, r.key);
  EXPECT_EQ(back.age, 3);
  EXPECT_EQ(back.move_to, 16);
  refutation_slot torn = sr;
  // The to-square is kept apart from the other data, so it has to take part in the key check as
  // well; otherwise this slot would return a wrong move under a valid key.
  torn.to = sq.to;  // only the to-square differs
  EXPECT_NE(load_refutation(torn).key, r.key);
  EXPECT_NE(load_refutation(torn).key, q.key);
}

// The Hash setting: the megabytes asked for, a refutation table of an eighth
// of the entries, a working table at every size, the default back at the end.
TEST(HashSlots, ResizeKeepsTheTablesWorking) {
  testing::internal::CaptureStdout();
  alloc_hash_tables();
  testing::internal::GetCapturedStdout();
  const uint64_t zobrist = zobrist_side;
  for (int mb : {1, 3, 100, 64, DEFAULT_HASH_MB}) {
    SCOPED_TRACE(mb);
    ASSERT_EQ(resize_hash_tables(mb), 1);
    EXPECT_EQ(hash_megabytes(), mb);
    EXPECT_EQ(transposition_entries, static_cast<uint32_t>(mb) << 16);
    EXPECT_EQ(refutation_entries, transposition_entries / 8);
    EXPECT_EQ(hash_full_permille(), 0);
    board b{};
    b.hash_key = 0xfeedfacecafebeefull;
    const move m{};
    store_hash(4, &b, &m, 1, EXACT, 0, 33);
    uint8_t from = 99, to = 99;
    EXPECT_EQ(table_move(&b, &from, &to), 1);
    clear_hash_tables();
    EXPECT_EQ(table_move(&b, &from, &to), 0);
  }
  EXPECT_EQ(zobrist_side, zobrist);  // positions keep their keys
  EXPECT_EQ(transposition_entries, TRANSPOSITION_ENTRIES);
  EXPECT_EQ(refutation_entries, REFUTATION_ENTRIES);
}

// Keys fill a table of any size to its last slot and never beyond; a power of
// two indexes by the low bits of the key, as the signature needs.
TEST(HashSlots, EverySizeIsFilledEvenly) {
  uint64_t state = 0x9e3779b97f4a7c15ull;
  auto next_key = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  for (uint32_t mb : {1u, 3u, 100u, 32u}) {
    SCOPED_TRACE(mb);
    set_table_entries(mb << 16);
    for (const table_shape* t : {&transposition_shape, &refutation_shape}) {
      std::vector<uint32_t> per_eighth(8);
      for (int i = 0; i < 80000; i++) {
        const uint64_t key = next_key();
        const uint32_t at = hash_detail::slot_index(key, *t);
        ASSERT_LT(at, t->entries);
        per_eighth[static_cast<uint64_t>(at) * 8 / t->entries]++;
        if (mb == 32) {
          ASSERT_EQ(at, static_cast<uint32_t>(key) & (t->entries - 1));
        }
      }
      for (uint32_t n : per_eighth) EXPECT_NEAR(n, 10000, 600);
    }
  }
  set_table_entries(TRANSPOSITION_ENTRIES);
}

// xboard's "memory" counts every table: the transposition table takes what
// the refutation table and each thread's pawn table leave, so all of them
// together come within a tenth of what was asked (the 128 MB of a GUI
// arrive as "memory 132"), never above it.
TEST(HashSlots, MemoryForAllTables) {
  const double pawns_mb = PAWN_HASH_ENTRIES * sizeof(pawn_info) / 1048576.0;
  for (const auto& [memory, threads] : {std::pair{64, 1}, {132, 1}, {132, 4}, {256, 4}, {1000, 8}}) {
    SCOPED_TRACE(memory);
    const int mb = hash_megabytes_for_memory(memory, threads);
    const double all = mb * (1.0 + sizeof(refutation_slot) / (8.0 * sizeof(tt_slot))) + threads * pawns_mb;
    EXPECT_LE(all, memory);
    EXPECT_GE(all, 0.9 * memory);
  }
  EXPECT_EQ(hash_megabytes_for_memory(1, 1), 1);
  EXPECT_EQ(hash_megabytes_for_memory(1 << 20, 1), MAX_HASH_MB);
}

}  // namespace

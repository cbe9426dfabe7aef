// Pawn structure scores worked out by hand, the record's sets, the shelter
// index and the pawn hash table.
#include <gtest/gtest.h>

#include "board/tables.h"
#include "eval/eval_thread.h"
#include "eval/evaluate.h"
#include "eval/pawns.h"
#include "search/hash.h"
#include "support/board_fixture.h"
#include "support/eval_fixture.h"

namespace {

// Squares are numbered from a8 = 0 along each rank down to h1 = 63, so c4 is 4 x 8 + 2 = 34 and
// gives bit 34.
bitboard sq(const char* name) { return bitboard{1} << sq_of(name); }
// The constant holds bits 0, 8, ... 56, the a-file. The shift must stay within 0 to 7, so f has to
// be a lower-case letter from a to h: 'c' shifts by 2, which moves a8 to c8 and wraps no bit onto
// the next rank.
bitboard file(char f) { return 0x0101010101010101ull << (f - 'a'); }

// Goes field by field rather than over raw memory, so padding cannot decide the result. A field
// added to pawn_info has to be added here too, or HitEqualsFreshComputation will not notice when
// it differs.
bool same_record(const pawn_info& a, const pawn_info& b) {
  bool same = a.key == b.key && a.open_files == b.open_files && a.center_state == b.center_state;
  for (int c = 0; c < 2; c++)
    same = same && a.pawn_score[c] == b.pawn_score[c] && a.passed_files[c] == b.passed_files[c] &&
           a.backward_files[c] == b.backward_files[c] &&
           a.outpost_squares[c] == b.outpost_squares[c] &&
           a.half_open_files[c] == b.half_open_files[c] &&
           a.doubled_isolated[c] == b.doubled_isolated[c];
  // Eight entries are four king zones times two colours, laid out as PawnShelter.Values checks.
  for (int i = 0; i < 8; i++) same = same && a.shelter[i] == b.shelter[i];
  return same;
}

// The expected scores are kept per colour and never as a difference; `why` is printed on failure
// so the broken term can be found from the sum.
struct pawn_case {
  const char* fen;
  int white;
  int black;
  const char* why;
};

// Each total is the sum of the terms of every pawn, listed in `why`.
const pawn_case pawn_cases[] = {
    {"4k3/8/8/8/2P5/2P5/8/4K3 w - - 0 1", -12, 0,
     "c4: 3 +10 doubled isolated; c3: 1 +10 +20 rearmost passed; isolated n=2 -40, m=2 -16"},
    {"4k3/8/8/8/8/4p3/4P3/4K3 w - - 0 1", -42, 10,
     "W: -12 blocked e2, -10 square, -20 isolated (m=0: blocked); B: e3 30 -20"},
    {"4k3/8/8/8/8/3pp3/3PP3/4K3 w - - 0 1", -28, 64,
     "W: -12 once for two blocked pawns, -10 +2 duo each; B: 30 +2 each, no partner"},
    {"4k3/2p5/2P5/1P6/8/8/8/4K3 w - - 0 1", 50, -20,
     "c6: 10 +40 breakthrough with partner b5; b5: 6 -6 weak; B: c7 isolated -20"},
    {"4k3/4r3/4P3/8/8/8/8/4K3 w - - 0 1", 60, 0,
     "e6: 30 +120 passed -60 blockaded by the rook, -20 isolated, -10 open"},
    {"4k3/8/4P3/8/8/8/8/4K2r w - - 0 1", 120, 0, "e6 not blockaded"},
    {"4k3/8/5P2/4P3/8/8/8/4K3 w - - 0 1", 252, 0,
     "f6: 10 +120 sound; e5: 16 -6 weak +72; e-f pair +40 at rank 5"},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", -24, -24,
     "-10 d2, -10 e2, +2 duo x8, -20 pawn on every file"},
    {"4k3/8/8/2p5/2P1p3/3P4/8/4K3 w - - 0 1", -7, -31,
     "c4: 3; d3: 10 -20 backward; B: c5 3, e4 16, n=2 -40, m=1 -10"},
    {"4k3/8/8/8/2P1p3/3P4/8/4K3 w - - 0 1", 55, -14,
     "c4: 3 +48 passed; d3: 10 -6 (stop square relieves backward); B: e4 16 -20 -10"},
    {"4k3/8/2p5/4p3/3P4/8/1PP5/4K3 w - - 0 1", 5, -42,
     "d4: 13 -6 (partner c2 relieves backward); b2: -6 +2; c2: +2; B: 1 +13 -40 -16"},
    {"4k3/8/2p5/4p3/3P4/8/2P5/4K3 w - - 0 1", -7, -42,
     "d4: 13 -20 backward (c3 unguarded, so c2 does not relieve)"},
    {"4k3/8/8/8/8/P1P1P1P1/P1P1P1P1/4K3 w - - 0 1", 27, 0,
     "eight isolated pawns: 3 squares +80 doubled +48 passed, -80 (n=8) -24 (m=8)"},
    {"4k3/8/8/8/8/2P5/1PP5/4K3 w - - 0 1", 9, 0,
     "doubled, not isolated: c3: 1 -4 (b2 defends it); b2: -6 weak +2 duo +12 passed; "
     "c2: -6 -4 +2 +12 rearmost passed"},
    {"4k3/8/8/8/2P5/2P5/1PP5/4K3 w - - 0 1", -7, 0,
     "tripled, not isolated: c4: 3 -6 weak -7; c3: 1 -7; b2: 8 as above; c2: -6 -7 +2 +12"},
};

TEST(PawnStructure, ScoresWorkedByHand) {
  for (const auto& c : pawn_cases) {
    board b = eval_board(c.fen);
    // The table has two positions with the same pawns and different pieces (e6 blockaded by a
    // rook, e6 free), which share a pawn key. A plain probe could answer the second with the first
    // one's 60 instead of 120, so each score needs a new computation.
    pawn_info p = fresh_pawn_info(b);
    EXPECT_EQ(p.pawn_score[WHITE], c.white) << c.fen << "  " << c.why;
    EXPECT_EQ(p.pawn_score[BLACK], c.black) << c.fen << "  " << c.why;
    // The colour-swapped structure scores the same for the other colour.
    board m = eval_board(mirror_fen(c.fen).c_str());
    pawn_info q = fresh_pawn_info(m);
    EXPECT_EQ(q.pawn_score[BLACK], c.white) << "mirrored " << c.fen;
    EXPECT_EQ(q.pawn_score[WHITE], c.black) << "mirrored " << c.fen;
  }
}

TEST(PawnStructure, RecordSets) {
  pawn_info p = fresh_pawn_info(eval_board("4k3/8/8/8/2P5/2P5/8/4K3 w - - 0 1"));
  EXPECT_EQ(p.doubled_isolated[WHITE], sq("c4") | sq("c3"));
  EXPECT_EQ(p.passed_files[WHITE], file('c'));
  // Open means without pawns of either colour, so one occupied file leaves the other seven.
  EXPECT_EQ(p.open_files, ~file('c'));
  // Half-open for a side means it has no pawn there while the opponent has. The c-file therefore
  // counts for black alone, and the empty files count for neither side.
  EXPECT_EQ(p.half_open_files[BLACK], file('c'));
  EXPECT_EQ(p.half_open_files[WHITE], 0u);

  // With four doubled isolated files the last one met (in square order) stays.
  p = fresh_pawn_info(eval_board("4k3/8/8/8/8/P1P1P1P1/P1P1P1P1/4K3 w - - 0 1"));
  EXPECT_EQ(p.doubled_isolated[WHITE], sq("g3") | sq("g2"));

  p = fresh_pawn_info(eval_board("4k3/8/8/2p5/2P1p3/3P4/8/4K3 w - - 0 1"));
  // d3 is backward because its stop square d4 is covered by the c5 pawn, while c4 has already gone
  // past the point where it could guard d4.
  EXPECT_EQ(p.backward_files[WHITE], file('d'));
  EXPECT_EQ(p.outpost_squares[BLACK], sq("d4"));  // black's set is filled by white's weakness
  EXPECT_EQ(p.outpost_squares[WHITE], 0u);
  EXPECT_EQ(p.backward_files[BLACK], 0u);
  // The c-file holds pawns of both colours and appears in neither set; e has only black's pawn and
  // d only white's.
  EXPECT_EQ(p.half_open_files[WHITE], file('e'));
  EXPECT_EQ(p.half_open_files[BLACK], file('d'));
}

struct centre_case {
  const char* fen;
  int state;
};

TEST(PawnStructure, CentreState) {
  // State 2 needs at most one pawn on the d- and e-files together. State 0 needs white's d- and
  // e-pawns both blocked and on different ranks, as with d4 against d5 and e5 against e6. The rest
  // give 1.
  const centre_case cases[] = {
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 2},
      {"4k3/8/8/8/3P4/8/8/4K3 w - - 0 1", 2},  // one pawn on d and e together
      {"4k3/8/4p3/3pP3/3P4/8/8/4K3 w - - 0 1", 0},  // French chain: closed
      {"4k3/8/8/3pp3/3PP3/8/8/4K3 w - - 0 1", 1},  // both blocked but on one rank
      {"4k3/8/8/3pP3/3P4/8/8/4K3 w - - 0 1", 1},  // e5 not blocked
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fresh_pawn_info(eval_board(c.fen)).center_state, c.state) << c.fen;
}

// `file` is the middle file of the king's zone, counted from a = 0, and `colour` is the side whose
// king is sheltered.
struct shelter_case {
  const char* fen;
  int file;
  int colour;
  int expected;
};

TEST(PawnShelter, Values) {
  // With f2, g2 and h2 at home, cover costs nothing and the absent enemy pawns cost 1 + 2 + 2 = 5.
  // A black g-pawn replaces the middle 2: on g5 it gives 1 + 1 + 2 = 4, on g3 1 + 3 + 2 = 6.
  // Black's storm ranks are counted from its own side.
  const shelter_case cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 6, WHITE, 0},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 1, BLACK, 0},
      {"4k3/8/8/8/8/8/5PPP/6K1 w - - 0 1", 6, WHITE, 5},     // storm halves 1+2+2
      {"4k3/8/8/8/8/6P1/5P1P/6K1 w - - 0 1", 6, WHITE, 6},   // g3 covers for 1
      {"4k3/8/8/8/6p1/8/5PPP/6K1 w - - 0 1", 6, WHITE, 5},   // storm on rank 4 counts 2
      {"4k3/8/8/6p1/8/8/5PPP/6K1 w - - 0 1", 6, WHITE, 4},   // rank 5 counts 1
      {"4k3/8/8/8/8/6p1/5PPP/6K1 w - - 0 1", 6, WHITE, 6},   // rank 3 counts 3
      {"4k3/8/8/8/8/8/8/6K1 w - - 0 1", 6, WHITE, 15},       // 4+5+6 capped at 15
      {"4k3/6pp/8/8/8/8/8/6K1 w - - 0 1", 6, WHITE, 12},     // 4 + (0+4) + (0+4)
      {"6k1/5ppp/8/6P1/8/8/8/4K3 w - - 0 1", 6, BLACK, 5},   // white g5: rank 4 for black
      {"6k1/5ppp/8/8/8/8/6P1/4K3 w - - 0 1", 6, BLACK, 3},   // white g2: rank 7 storms for 0
  };
  for (const auto& c : cases) {
    board b = eval_board(c.fen);
    EXPECT_EQ(pawn_shelter(&b, c.file, c.colour), c.expected) << c.fen;
  }
  // The record keeps the zones in the order b, g, e, d, white before black.
  board b = eval_board("4k3/8/8/8/8/8/5PPP/6K1 w - - 0 1");
  pawn_info p = fresh_pawn_info(b);
  for (int c = WHITE; c <= BLACK; c++) {
    // Each SHELTER_ constant is the white slot of its zone and adding the colour reaches the black
    // one, so WHITE and BLACK must stay 0 and 1.
    EXPECT_EQ(p.shelter[SHELTER_B + c], pawn_shelter(&b, 1, c));
    EXPECT_EQ(p.shelter[SHELTER_G + c], pawn_shelter(&b, 6, c));
    EXPECT_EQ(p.shelter[SHELTER_E + c], pawn_shelter(&b, 4, c));
    EXPECT_EQ(p.shelter[SHELTER_D + c], pawn_shelter(&b, 3, c));
  }
  // The loop only shows that record and function agree; this ties them to a hand-worked value.
  EXPECT_EQ(p.shelter[SHELTER_G + WHITE], 5);
}

TEST(PawnHash, EntryIsSharedByTheSamePawns) {
  // Same pawns, rook on e7 (blockade) or e1: the second answer is the first
  // one's record, blockade included, until the entry is recomputed.
  board blockaded = eval_board("4k3/4r3/4P3/8/8/8/8/4K3 w - - 0 1");
  board free_pawn = eval_board("4k3/8/4P3/8/8/8/8/4K2r w - - 0 1");
  // If the keys differed, the second probe would miss and the checks below would mean nothing, so
  // the test stops here.
  ASSERT_EQ(blockaded.pawn_hash_key, free_pawn.pawn_hash_key);
  EXPECT_EQ(fresh_pawn_info(blockaded).pawn_score[WHITE], 60);
  // The counters run on across tests, so only differences are checked. They are read after the
  // fresh computation, which does its own work on the table.
  const uint32_t probes = eval_state.pawn_hash_probes, hits = eval_state.pawn_hash_hits;
  int w = 0, bl = 0;
  evaluate_pawns(&free_pawn, &w, &bl);
  // The free pawn is worth 120; 60 shows that the blockade penalty of the stored record was
  // returned unchanged.
  EXPECT_EQ(w, 60);
  EXPECT_EQ(eval_state.pawn_hash_probes, probes + 1);
  EXPECT_EQ(eval_state.pawn_hash_hits, hits + 1);
  EXPECT_EQ(fresh_pawn_info(free_pawn).pawn_score[WHITE], 120);
}

TEST(PawnHash, HitEqualsFreshComputation) {
  const char* fens[] = {
      "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/P4PPP/R2QKB1R w KQ - 0 9",
      "4k3/8/2p5/4p3/3P4/8/1PP5/4K3 w - - 0 1",
      "8/5k2/8/8/8/8/2K5/8 w - - 0 1",
  };
  for (const char* fen : fens) {
    board b = eval_board(fen);
    pawn_info fresh = fresh_pawn_info(b);
    // The full-width window keeps evaluate clear of its lazy exits, so the two scores compared are
    // complete ones.
    const int first = evaluate(&b, -1000000, 1000000);
    // Read between the two calls, so only the second evaluation's single probe is counted.
    const uint32_t hits = eval_state.pawn_hash_hits;
    const int second = evaluate(&b, -1000000, 1000000);
    EXPECT_EQ(eval_state.pawn_hash_hits, hits + 1) << fen;
    EXPECT_EQ(first, second) << fen;
    EXPECT_TRUE(same_record(fresh, *eval_state.current_pawn_info)) << fen;
  }
}

TEST(PawnHash, NeverWrittenEntryMatchesNoKey) {
  // A position without pawns has key 0, the key of zero-filled memory.
  board b = eval_board("8/5k2/8/8/8/8/2K5/8 w - - 0 1");
  ASSERT_EQ(b.pawn_hash_key, 0u);
  // Other tests evaluate this same pawnless position and may have left a valid record under key 0,
  // which would turn the expected miss into a hit.
  clear_pawn_hashtable();
  const uint32_t hits = eval_state.pawn_hash_hits;
  int w = 0, bl = 0;
  evaluate_pawns(&b, &w, &bl);
  EXPECT_EQ(eval_state.pawn_hash_hits, hits);  // a miss, computed
  // A zero-filled record taken for a hit would show 0 in all three fields, so 2, 15 and the full
  // set of files prove that the values were computed.
  EXPECT_EQ(eval_state.current_pawn_info->center_state, 2);
  EXPECT_EQ(eval_state.current_pawn_info->shelter[SHELTER_G + WHITE], 15);
  EXPECT_EQ(eval_state.current_pawn_info->open_files, ~bitboard{0});
  // Key 0 is an ordinary key once its record has been written, so the same call must now hit.
  evaluate_pawns(&b, &w, &bl);
  EXPECT_EQ(eval_state.pawn_hash_hits, hits + 1);  // now stored
}

}  // namespace

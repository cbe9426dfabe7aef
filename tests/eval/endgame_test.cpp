// Endgame classification and terms on small positions worked out by hand.
// Totals start from material + pawn material, as in the driver; the pawn
// record comes from the real pawn evaluation (its score is kept apart).
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "board/board.h"
#include "board/fen.h"
#include "board/tables.h"
#include "eval/endgame.h"
#include "eval/eval_thread.h"
#include "eval/evaluate.h"
#include "eval/pawns.h"
#include "search/hash.h"
#include "support/board_fixture.h"

namespace {

struct outcome {
  int kind;
  int white;
  int black;
};

bool operator==(const outcome& a, const outcome& b) {
  return a.kind == b.kind && a.white == b.white && a.black == b.black;
}

std::ostream& operator<<(std::ostream& os, const outcome& o) {
  return os << "{kind " << o.kind << ", white " << o.white << ", black " << o.black << "}";
}

void endgame_test_init() {
  board_test_init();
  if (eval_state.pawn_hashtable == nullptr) alloc_hash_tables();
}

board position(const char* fen) {
  endgame_test_init();
  board b{};
  EXPECT_TRUE(set_board_from_fen(&b, fen)) << fen;
  return b;
}

outcome endgame_totals(const std::string& fen) {
  board b = position(fen.c_str());
  int pawn_white = 0, pawn_black = 0;
  evaluate_pawns(&b, &pawn_white, &pawn_black);
  int white = b.material[WHITE] + b.pawn_material[WHITE];
  int black = b.material[BLACK] + b.pawn_material[BLACK];
  eval_state.endgame_kind = -1;
  evaluate_endgame(&b, &white, &black);
  return {eval_state.endgame_kind, white, black};
}

// The same position with colours swapped: ranks mirrored, piece colours,
// side to move, castling rights and the en-passant rank exchanged.
std::string mirrored_fen(const std::string& fen) {
  char placement[100] = "", castle[8] = "-", ep[4] = "-";
  char side = 'w';
  int clock = 0, number = 1;
  sscanf(fen.c_str(), "%99s %c %7s %3s %d %d", placement, &side, castle, ep, &clock, &number);
  const char* rank_start[8];
  int rank_length[8] = {};
  int r = 0;
  rank_start[0] = placement;
  for (const char* p = placement; *p && r < 8; p++) {
    if (*p == '/') {
      rank_start[++r] = p + 1;
      continue;
    }
    rank_length[r]++;
  }
  char out[100];
  int n = 0;
  for (int i = 7; i >= 0; i--) {
    for (int k = 0; k < rank_length[i]; k++) {
      const char c = rank_start[i][k];
      out[n++] = static_cast<char>(isupper(c) ? tolower(c) : toupper(c));
    }
    if (i) out[n++] = '/';
  }
  out[n] = 0;
  char rights[5] = "";
  int m = 0;
  for (const char* k = "KQkq"; *k; k++) {
    const char want = static_cast<char>(isupper(*k) ? tolower(*k) : toupper(*k));
    if (strchr(castle, want)) rights[m++] = *k;
  }
  if (m == 0) rights[m++] = '-';
  rights[m] = 0;
  char passant[3] = "-";
  if (ep[0] != '-') {
    passant[0] = ep[0];
    passant[1] = static_cast<char>('9' - (ep[1] - '0'));
  }
  char text[160];
  snprintf(text, sizeof text, "%s %c %s %s %d %d", out, side == 'w' ? 'b' : 'w', rights,
           passant, clock, number);
  return text;
}

struct totals_case {
  const char* what;
  const char* fen;
  outcome expected;
};

// Every one of these is symmetric: the mirrored position gives the colours'
// totals swapped.
const totals_case symmetric_cases[] = {
    // Classification boundaries; no term applies.
    {"initial position", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
     {ENDGAME_NONE, 13900, 13900}},
    {"two rooks each: 22000 > 21800", "rr4k1/8/8/8/8/8/8/RR4K1 w - - 0 1",
     {ENDGAME_NONE, 11000, 11000}},
    {"rooks against rook and bishop: exactly 21800", "rb4k1/8/8/8/8/8/8/RR4K1 w - - 0 1",
     {ENDGAME_GENERAL, 11000, 10800}},
    {"queen against queen", "3qk3/8/8/8/8/8/8/3QK3 w - - 0 1", {ENDGAME_GENERAL, 10900, 10900}},
    {"queen against rook is not a lone queen", "3rk3/8/8/8/8/8/8/3QK3 w - - 0 1",
     {ENDGAME_GENERAL, 10900, 10500}},

    // Lone rook without pawns: cornered king two squares away, penned by the
    // rook on a1 into seven files by seven ranks: 400 - 60 x 2 + edge 2 of f6 - 3 x 49.
    {"KRK, king in the corner", "7k/8/5K2/8/8/8/8/R7 w - - 0 1",
     {ENDGAME_LONE_ROOK, 10635, 10000}},
    // Weak king d5 (edge 3), kings 4 apart, strong king g1 on the edge.
    {"KR against king and pawns", "8/p6p/8/3k4/8/8/8/R5K1 w - - 0 1",
     {ENDGAME_LONE_ROOK, 10560, 10200}},
    {"KQ and pawn against king", "8/8/8/3k4/8/8/4P3/Q3K3 b - - 0 1",
     {ENDGAME_LONE_QUEEN, 11060, 10000}},

    // General: king and bishop against king; both kings count as nearly bare.
    // White gains 130 - 0 - 20 + 3, black gains 130 - 120 - 20 + 0.
    {"KBK", "7k/8/8/8/4K3/8/8/2B5 w - - 0 1", {ENDGAME_GENERAL, 10413, 9990}},
    {"KNP(blocked) against KP", "7k/8/8/p7/P3K3/8/8/2N5 w - - 0 1",
     {ENDGAME_GENERAL, 10513, 10090}},
    // A passed pawn spares its own side the mating drive.
    {"KNP(passed) against K", "7k/8/8/8/P3K3/8/8/2N5 w - - 0 1",
     {ENDGAME_GENERAL, 10513, 10000}},
    {"two knights are not nearly bare", "7k/8/8/8/4K3/8/8/2NN4 b - - 0 1",
     {ENDGAME_GENERAL, 10600 + 113, 10000}},

    // Bishop and knight: kings two apart; light bishop d5 with the king on
    // a8 costs only the distance, a dark bishop e5 costs 150 more.
    {"KBNK light bishop, king a8", "k7/8/2K5/3B4/4N3/8/8/8 b - - 0 1",
     {ENDGAME_KBNK, 10598, 10000}},
    {"KBNK dark bishop, king a8", "k7/8/2K5/4B3/4N3/8/8/8 b - - 0 1",
     {ENDGAME_KBNK, 10448, 10000}},
    {"KBNK light bishop, king h1", "8/8/8/8/4N3/3B4/5K2/7k b - - 0 1",
     {ENDGAME_KBNK, 10598, 10000}},
    {"KBNK dark bishop c1, king in its corner h8", "7k/8/8/8/4K3/8/8/2BN4 b - - 0 1",
     {ENDGAME_KBNK, 10600 - 4 - 0, 10000}},
    {"KBNK light bishop, king e5", "8/8/8/4k3/8/3B4/3NK3/8 b - - 0 1",
     {ENDGAME_KBNK, 10600 - 3 - 250, 10000}},
    {"bishop and knight with a pawn are general", "k7/8/2K5/3B4/4N3/8/7P/8 b - - 0 1",
     {ENDGAME_GENERAL, 10700 + 130 - 0 - 10 + 2, 10000}},

    // King and pawn against king with the defender in opposition.
    {"opposition, white to move", "8/8/4k3/8/4P3/4K3/8/8 w - - 0 1", {ENDGAME_PAWNS, 0, 0}},
    {"opposition, kings on neighbouring files", "8/8/5k2/8/4P3/3K4/8/8 w - - 0 1",
     {ENDGAME_PAWNS, 0, 0}},
    {"opposition, black to move: no draw", "8/8/4k3/8/4P3/4K3/8/8 b - - 0 1",
     {ENDGAME_PAWNS, 10100, 10000}},
    {"opposition with the king on rank 8 does not count", "4k3/8/4P3/4K3/8/8/8/8 w - - 0 1",
     {ENDGAME_PAWNS, 10100, 10000}},

    // Pawn count: c2 and c3 are a doubled isolated pair and count as one.
    {"doubled isolated pawns count once", "8/2k4p/p7/8/8/2P5/2P2PK1/8 w - - 0 1",
     {ENDGAME_PAWNS, 10400, 10300}},

    // Races. a2 needs 6 - 1 moves against the king's 6; without the double
    // step it would be caught.
    {"double step makes a2 unstoppable", "6k1/7p/8/8/8/8/P7/7K w - - 0 1",
     {ENDGAME_PAWNS, 10100, 9500}},
    // Its own king on a7 costs the a5 pawn a move: 4 against the king's 4.
    {"own king in front slows the pawn", "8/K7/8/P3k3/8/8/8/8 w - - 0 1",
     {ENDGAME_PAWNS, 10100, 10000}},
    {"nobody unstoppable with black to move", "6k1/7p/8/8/8/8/P7/7K b - - 0 1",
     {ENDGAME_PAWNS, 10100, 10100}},
    {"black's pawn is two moves faster", "8/8/8/8/7p/P7/6k1/K7 w - - 0 1",
     {ENDGAME_PAWNS, 9500, 10100}},
    // Both queen in three; white first on a8 and black on h1.
    {"corner race, diagonal b7-h1 empty", "4K3/8/8/P7/7p/8/8/4k3 w - - 0 1",
     {ENDGAME_PAWNS, 10100, 9500}},
    {"corner race, black king beside h1", "4K3/8/8/P7/7p/8/8/6k1 w - - 0 1",
     {ENDGAME_PAWNS, 10100, 10100}},
    {"corner race, diagonal blocked by c6", "8/8/2K5/P7/7p/8/8/4k3 w - - 0 1",
     {ENDGAME_PAWNS, 10100, 10100}},
    {"corner race, blocked but queening with check", "7k/8/2K5/P7/7p/8/8/8 w - - 0 1",
     {ENDGAME_PAWNS, 10100, 9500}},
    // b8 and g1: not corners, so only a check decides.
    {"race, white queens first with check", "7k/8/8/1P6/6p1/8/8/K7 w - - 0 1",
     {ENDGAME_PAWNS, 10100, 9500}},
    {"race, white queens first without check", "8/7k/8/1P6/6p1/8/8/K7 w - - 0 1",
     {ENDGAME_PAWNS, 10100, 10100}},
    {"race, black queens first with check", "8/7k/8/1P6/6p1/8/8/K7 b - - 0 1",
     {ENDGAME_PAWNS, 9500, 10100}},
};

class EndgameTotals : public ::testing::TestWithParam<totals_case> {};

TEST_P(EndgameTotals, MatchesHandWorkedTotals) {
  const totals_case& c = GetParam();
  EXPECT_EQ(endgame_totals(c.fen), c.expected) << c.what << ": " << c.fen;
}

TEST_P(EndgameTotals, MirroredPositionSwapsTheTotals) {
  const totals_case& c = GetParam();
  const std::string mirror = mirrored_fen(c.fen);
  const outcome swapped = {c.expected.kind, c.expected.black, c.expected.white};
  EXPECT_EQ(endgame_totals(mirror), swapped) << c.what << ": " << mirror;
}

INSTANTIATE_TEST_SUITE_P(Cases, EndgameTotals, ::testing::ValuesIn(symmetric_cases));

// Positions whose mirror image scores differently, each listed with both
// colours.
struct asymmetric_case {
  const char* what;
  const char* fen;
  outcome expected;
  outcome mirrored;
};

const asymmetric_case asymmetric_cases[] = {
    // The drawn rook endings: 24 - 3 row and 48 - 6 row for a white pawn,
    // 3 row and 6 row for a black one, so black scores 3 and 6 less.
    {"KRPKR, defender in front on the file", "7r/4k3/8/4P3/8/8/8/R3K3 w - - 0 1",
     {ENDGAME_KRPKR, 15, 0}, {ENDGAME_KRPKR, 0, 12}},
    {"KRPKR, pawn on its third rank", "4k2r/8/8/8/8/4P3/8/R3K3 w - - 0 1",
     {ENDGAME_KRPKR, 9, 0}, {ENDGAME_KRPKR, 0, 6}},
    {"KRPKR, defender in front on the next file", "7r/8/3k4/4P3/8/8/8/R3K3 w - - 0 1",
     {ENDGAME_KRPKR, 30, 0}, {ENDGAME_KRPKR, 0, 24}},
    {"KRPKR, pawn on its seventh rank", "1k5r/P7/8/8/8/8/8/R3K3 b - - 0 1",
     {ENDGAME_KRPKR, 48 - 6, 0}, {ENDGAME_KRPKR, 0, 36}},
    {"KRPKR, defender behind the pawn", "7r/8/8/4P3/4k3/8/8/R3K3 w - - 0 1",
     {ENDGAME_KRPKR, 10600, 10500}, {ENDGAME_KRPKR, 10500, 10600}},
    {"KRPKR, defender two files away", "7r/2k5/8/4P3/8/8/8/R3K3 w - - 0 1",
     {ENDGAME_KRPKR, 10600, 10500}, {ENDGAME_KRPKR, 10500, 10600}},
    // Equal runners are taken in square order: white's h3 (nearer rank 8)
    // before a2, black's a7 before h6, so the mirrored race looks at the
    // other corner and loses the check from h8 along the long diagonal.
    {"tie between runners follows square order", "6K1/8/3p4/8/8/7P/Pk6/8 w - - 0 1",
     {ENDGAME_PAWNS, 10300, 9500}, {ENDGAME_PAWNS, 10100, 10300}},
};

TEST(EndgameAsymmetries, BothColoursAsWorkedOut) {
  for (const asymmetric_case& c : asymmetric_cases) {
    EXPECT_EQ(endgame_totals(c.fen), c.expected) << c.what << ": " << c.fen;
    const std::string mirror = mirrored_fen(c.fen);
    EXPECT_EQ(endgame_totals(mirror), c.mirrored) << c.what << " mirrored: " << mirror;
  }
}

// The printed tables are mirror images of each other; a mistyped entry
// breaks the pattern.
TEST(EndgameTables, CornerAndKingTablesKeepTheirSymmetry) {
  for (int s = 0; s < 64; s++) {
    EXPECT_EQ(kbnk_dark_bishop_table[s], kbnk_light_bishop_table[s ^ 56]) << s;
    EXPECT_EQ(kbnk_dark_bishop_table[s], kbnk_light_bishop_table[s ^ 7]) << s;
    EXPECT_EQ(endgame_king_both_wings[s], endgame_king_both_wings[s ^ 7]) << s;
    EXPECT_EQ(endgame_king_kingside[s], endgame_king_queenside[s ^ 7]) << s;
  }
  // Corners of the bishop's colour are 0, the others 150 (a8 is light).
  EXPECT_EQ(kbnk_light_bishop_table[0], 0);
  EXPECT_EQ(kbnk_light_bishop_table[63], 0);
  EXPECT_EQ(kbnk_light_bishop_table[7], 150);
  EXPECT_EQ(kbnk_light_bishop_table[56], 150);
  EXPECT_EQ(endgame_king_both_wings[27], 60);  // d5
  EXPECT_EQ(endgame_king_kingside[60], -20);   // e1
  EXPECT_EQ(endgame_king_queenside[38], -40);  // g4
}

TEST(EndgameKingPlacement, TableFollowsThePawns) {
  struct placement_case {
    const char* fen;
    const int* table;
    int white;
    int black;
  } cases[] = {
      {"8/8/4k3/8/4P3/4K3/8/8 w - - 0 1", endgame_king_kingside, 20, 20},
      {"8/8/4k3/8/3P4/4K3/8/8 w - - 0 1", endgame_king_queenside, 20, 20},
      {"8/p7/8/8/7P/2k1K3/8/8 w - - 0 1", endgame_king_both_wings, 20, 60},
      {"k7/8/2K5/3B4/4N3/8/8/8 b - - 0 1", nullptr, 0, 0},
  };
  for (const placement_case& c : cases) {
    const board b = position(c.fen);
    EXPECT_EQ(endgame_king_table(&b), c.table) << c.fen;
    int white = 0, black = 0;
    add_endgame_king_placement(&b, &white, &black);
    EXPECT_EQ(white, c.white) << c.fen;
    EXPECT_EQ(black, c.black) << c.fen;
  }
}

// Through the whole evaluation: the drawn king-and-pawn ending keeps only
// the two kings' 20 each and comes out as the one-point preference for
// white; the won corner race keeps its 600 (pawn terms 48 a side, kings -20).
TEST(EndgameInEvaluate, DrawAndRaceReachTheScore) {
  struct score_case {
    const char* fen;
    int score;
  } cases[] = {
      {"8/8/4k3/8/4P3/4K3/8/8 w - - 0 1", 1},
      {"8/8/4k3/4p3/8/4K3/8/8 b - - 0 1", -1},
      {"4K3/8/8/P7/7p/8/8/4k3 w - - 0 1", 600},
      {"4k3/8/8/7P/p7/8/8/4K3 b - - 0 1", 600},
  };
  for (const score_case& c : cases) {
    board b = position(c.fen);
    EXPECT_EQ(evaluate(&b, -1000000, 1000000), c.score) << c.fen;
  }
}

}  // namespace

// Set-up from FEN: accepted and refused texts, the fields they give, and the diagram.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

#include "base/settings.h"
#include "board/fen.h"
#include "board/tables.h"
#include "game/record.h"
#include "support/board_fixture.h"

namespace {

// A board filled with a pattern, so any write by a refused set-up shows.
board sentinel_board() {
  board b;
  memset(&b, 0x5a, sizeof b);
  return b;
}

// Fixture for the tests below. SetUp runs before each of them, because a set-up from FEN also
// writes the position into the repetition list of the game record, not just into the board.
class FenSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    board_test_init();
    alloc_game_record();
  }
  // Sets up text on b; answers what was printed.
  std::string set_up(board* b, const std::string& text, bool* ok = nullptr) {
    // Googletest allows one stdout capture at a time, and this one ends at the return below. A
    // test that captures output itself must therefore call set_up before it starts its own
    // capture.
    testing::internal::CaptureStdout();
    bool result = set_board_from_fen(b, text.c_str());
    if (ok) *ok = result;
    return testing::internal::GetCapturedStdout();
  }
};

// One accepted text with the fields it must give. The castling masks hold 1 for the queen side and
// 2 for the king side, so "Kq" gives White 2 and Black 1.
struct accepted_case {
  const char* fen;
  int side;
  int white_castling, black_castling;
  // Squares count from a8 = 0 along each rank down to h1 = 63, so e3 is (8 - 3) * 8 + 4 = 44. 0
  // stands for no target.
  int passant;
  // 100 minus the half-move clock of the text: a clock of 5 gives 95, the highest accepted clock,
  // 99, gives 1.
  int countdown;
  // Half-moves since move 1 with White to move: 2 * (move - 1), plus 1 for Black. Black at move 7
  // gives 13, White at move 10000 gives 19998.
  int half_move_number;
};

TEST_F(FenSetup, AcceptedTextsGiveTheirFields) {
  // Several rows sit exactly on a limit whose next value is in the refused table further down: ten
  // queens against eleven, clock 99 against 100, move 10000 against 10001. Change such a limit in
  // both tables.
  const accepted_case cases[] = {
      {START_FEN, WHITE, 3, 3, 0, 100, 0},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", BLACK, 3, 3, 44, 100, 1},
      // Castling order and stray characters do not matter.
      {"r3k2r/8/8/8/8/8/8/R3K2R w qkXQK - 5 10", WHITE, 1 | 2, 1 | 2, 0, 95, 18},
      {"r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1", WHITE, 2, 1, 0, 100, 0},
      // "-" accepts the king anywhere.
      {"rnbq1bnr/pppppppp/3k4/8/8/8/PPPPPPPP/RNBQ1KNR w - - 0 1", WHITE, 0, 0, 0, 100, 0},
      // A target no double step can have produced is accepted.
      {"4k3/8/8/8/8/8/8/4K3 w - a5 0 1", WHITE, 0, 0, 24, 100, 0},
      {"4k3/8/8/8/8/8/8/4K3 w - h1 0 1", WHITE, 0, 0, 63, 100, 0},
      // Anything but "w" is black.
      {"4k3/8/8/8/8/8/8/4K3 b - - 99 7", BLACK, 0, 0, 0, 1, 13},
      {"4k3/8/8/8/8/8/8/4K3 x - - 0 3", BLACK, 0, 0, 0, 100, 5},
      {"4k3/8/8/8/8/8/8/4K3 white - - 0 3", BLACK, 0, 0, 0, 100, 5},
      // Without the counters (as in EPD), or the move number: 0 and 1.
      {"4k3/8/8/8/8/8/8/4K3 b - -", BLACK, 0, 0, 0, 100, 1},
      {"4k3/8/8/8/8/8/8/4K3 w - - 7", WHITE, 0, 0, 0, 93, 0},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 2  ", WHITE, 0, 0, 0, 100, 2},  // blanks at the end
      // Ten queens and the side not to move in check pass.
      {"QQQQQQQQ/QQ6/8/8/8/8/8/K6k w - - 0 1", WHITE, 0, 0, 0, 100, 0},
      {"4k3/8/8/8/8/8/4r3/4K3 b - - 0 1", BLACK, 0, 0, 0, 100, 1},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 10000", WHITE, 0, 0, 0, 100, 19998},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fen);
    // Starting from the pattern instead of zeros shows a field that the set-up forgets to write: a
    // right, target or bonus expected to be 0 would still hold 0x5a bytes.
    board b = sentinel_board();
    bool ok = false;
    // An accepted text prints nothing; output is kept for refusals.
    EXPECT_EQ(set_up(&b, c.fen, &ok), "");
    ASSERT_TRUE(ok);
    EXPECT_EQ(b.side_to_move, c.side);
    EXPECT_EQ(b.castling[WHITE], c.white_castling);
    EXPECT_EQ(b.castling[BLACK], c.black_castling);
    EXPECT_EQ(b.passant, c.passant);
    EXPECT_EQ(b.fifty_move_countdown, c.countdown);
    EXPECT_EQ(b.half_move_number, c.half_move_number);
    // No FEN field carries this value, so the set-up has to clear it itself.
    EXPECT_EQ(b.capture_bonus[WHITE], 0);
    EXPECT_EQ(b.capture_bonus[BLACK], 0);
    // The new position is in the repetition list at its index.
    EXPECT_EQ(thread_state.repetition_list[c.half_move_number].key, b.hash_key);
    EXPECT_EQ(thread_state.repetition_list[c.half_move_number].countdown, c.countdown);
  }
}

// Rights in X-FEN (KQkq: the outermost rook of that side) and Shredder-FEN
// (the rook's file), with the rook squares they give.
TEST_F(FenSetup, CastlingFieldsInBothForms) {
  struct fields_case {
    const char* fen;
    int white, black;
    // A side without the right keeps its corner square: "w C" gives White's king side 63 although
    // no rook stands on h1.
    int rooks[4];  // white queen, white king, black queen, black king side
    // 0 when the king stands on the e-file and the rooks with rights on the corners, else 1. The
    // last two rows share a placement: the right for the c1 rook gives 1, the one for the a1 rook
    // 0.
    int chess960;
  };
  // The HFhf and KQkq rows describe one position in the two notations and must agree in all
  // fields. With the king on g1, the rook on f1 (61) is the queen side one and h1 (63) the king
  // side one.
  const fields_case cases[] = {
      {START_FEN, 3, 3, {56, 63, 0, 7}, 0},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1", 3, 3, {56, 63, 0, 7}, 0},
      {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", 3, 3, {61, 63, 5, 7}, 1},
      {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w KQkq - 2 9", 3, 3, {61, 63, 5, 7}, 1},
      // The king on e1 with rooks off the corners; one rook left.
      {"1r2k1r1/8/8/8/8/8/8/1R2K1R1 w KQkq - 0 1", 3, 3, {57, 62, 1, 6}, 1},
      {"6kr/8/8/8/8/8/8/R5K1 w Ah - 0 1", 1, 2, {56, 63, 0, 7}, 1},
      // An inner rook by its file; Q is the outermost one.
      {"4k3/8/8/8/8/8/8/R1R1K3 w C - 0 1", 1, 0, {58, 63, 0, 7}, 1},
      {"4k3/8/8/8/8/8/8/R1R1K3 w Q - 0 1", 1, 0, {56, 63, 0, 7}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fen);
    board b{};
    bool ok = false;
    EXPECT_EQ(set_up(&b, c.fen, &ok), "");
    ASSERT_TRUE(ok);
    EXPECT_EQ(b.castling[WHITE], c.white);
    EXPECT_EQ(b.castling[BLACK], c.black);
    EXPECT_EQ(b.castle_rook[WHITE][QUEEN_SIDE], c.rooks[0]);
    EXPECT_EQ(b.castle_rook[WHITE][KING_SIDE], c.rooks[1]);
    EXPECT_EQ(b.castle_rook[BLACK][QUEEN_SIDE], c.rooks[2]);
    EXPECT_EQ(b.castle_rook[BLACK][KING_SIDE], c.rooks[3]);
    EXPECT_EQ(b.castle_960, c.chess960);
  }
  // The same placement and rights with another rook are another position.
  board inner{}, outer{};
  set_up(&inner, "4k3/8/8/8/8/8/8/R1R1K3 w C - 0 1");
  set_up(&outer, "4k3/8/8/8/8/8/8/R1R1K3 w A - 0 1");
  // Both boards have castling mask 1 for White and differ only in castle_rook, 58 against 56. A
  // key built from the mask alone would be equal here, so the rook's square must enter it as well.
  EXPECT_NE(inner.hash_key, outer.hash_key);
}

TEST_F(FenSetup, InitialPosition) {
  board b{};
  set_up(&b, START_FEN);
  // Bit numbers follow the square numbers, so White's ranks 2 and 1 are squares 48 to 63, the top
  // 16 bits, and Black's ranks 8 and 7 the lowest 16.
  EXPECT_EQ(b.all_pieces[WHITE], 0xffff000000000000ull);
  EXPECT_EQ(b.all_pieces[BLACK], 0x000000000000ffffull);
  for (int c = 0; c < 2; c++) {
    EXPECT_EQ(b.material[c], 13100);
    EXPECT_EQ(b.pawn_material[c], 800);
    // Two rooks, two knights, two bishops and a queen; neither the pawns nor the king are in this
    // count.
    EXPECT_EQ(b.piece_count[c], 7);
  }
  // boardarr holds the kind of piece without its colour: the black king on e8 (4) and the white
  // queen on d1 (59) compare equal to the plain constants.
  EXPECT_EQ(b.boardarr[4], KING);
  EXPECT_EQ(b.boardarr[59], QUEEN);
  EXPECT_EQ(b.boardarr[36], EMPTY);
}

// Compares the set-up with a second way of building the same board, so that the bitboards, their
// rotated forms, the material sums and the pawn key are checked together. A new field derived from
// the placement needs its own comparison here.
TEST_F(FenSetup, PieceFieldsAgreeWithPiecewiseBuild) {
  const char* fens[] = {
      START_FEN,
      "r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 3 9",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "1k6/8/8/8/8/8/8/6BK b - - 0 1",
  };
  for (const char* fen : fens) {
    SCOPED_TRACE(fen);
    board b{};
    set_up(&b, fen);
    board ref = board_from_fen(fen);
    EXPECT_EQ(memcmp(b.piece, ref.piece, sizeof b.piece), 0);
    for (int c = 0; c < 2; c++) {
      EXPECT_EQ(b.all_pieces[c], ref.all_pieces[c]);
      EXPECT_EQ(b.rot90[c], ref.rot90[c]);
      EXPECT_EQ(b.rot_a1h8[c], ref.rot_a1h8[c]);
      EXPECT_EQ(b.rot_a8h1[c], ref.rot_a8h1[c]);
      EXPECT_EQ(b.material[c], ref.material[c]);
      EXPECT_EQ(b.pawn_material[c], ref.pawn_material[c]);
    }
    EXPECT_EQ(memcmp(b.boardarr, ref.boardarr, sizeof b.boardarr), 0);
    EXPECT_EQ(b.pawn_hash_key, ref.pawn_hash_key);
  }
  // Kings are not counted as pieces.
  board b{};
  set_up(&b, "1k6/8/8/8/8/8/8/6BK b - - 0 1");
  // The white bishop on g1 is the one piece counted; Black has a bare king and gets 0.
  EXPECT_EQ(b.piece_count[WHITE], 1);
  EXPECT_EQ(b.piece_count[BLACK], 0);
}

TEST_F(FenSetup, HashKeyCoversPiecesCastlingAndPassantButNotSide) {
  auto key = [&](const char* fen) {
    board b{};
    set_up(&b, fen);
    return b.hash_key;
  };
  const uint64_t base = key("r3k2r/8/8/8/4P3/8/8/R3K2R w KQkq - 0 1");
  // The side to move is not part of hash_key, so code that must tell the two positions apart has
  // to take the side into account separately.
  EXPECT_EQ(base, key("r3k2r/8/8/8/4P3/8/8/R3K2R b KQkq - 0 1"));
  // The castling keys are indexed by the whole mask, not by single rights. Losing Q takes White
  // from 3 to 2, so the old entry is XORed out and the new one in.
  EXPECT_EQ(base ^ zobrist_castle[WHITE][3] ^ zobrist_castle[WHITE][2],
            key("r3k2r/8/8/8/4P3/8/8/R3K2R w Kkq - 0 1"));
  // "No target" has a key of its own at index 0. Code that updates the key step by step must
  // remove that entry when it adds the one for e3 (44), and the reverse when the target goes.
  EXPECT_EQ(base ^ zobrist_passant[0] ^ zobrist_passant[44],
            key("r3k2r/8/8/8/4P3/8/8/R3K2R w KQkq e3 0 1"));
  // The pawn moves from e4 (36) to d4 (35); pieces are keyed by kind, colour and square.
  EXPECT_EQ(base ^ zobrist_piece[PAWN][WHITE][36] ^ zobrist_piece[PAWN][WHITE][35],
            key("r3k2r/8/8/8/3P4/8/8/R3K2R w KQkq - 0 1"));
}

TEST_F(FenSetup, RankOverrunFillsTheNextRank) {
  board b{};
  bool ok = false;
  // Nine letters stand before the first slash, so the last rook lands on square 8 (a7) and the
  // seven pawns fill 9 to 15. The total is still 64 squares, which is why the text passes.
  set_up(&b, "rnbqkbnrr/ppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(b.boardarr[8], ROOK);
  EXPECT_TRUE(b.piece[BLACK][ROOK] & square_bit[8]);
  // The usual seven pieces and the extra rook.
  EXPECT_EQ(b.piece_count[BLACK], 8);
}

TEST_F(FenSetup, RefusedTextsLeaveBoardAndListUnchanged) {
  const std::string prefix = "4k3/8/8/8/8/8/8/4K3 w - - 0 ";
  // The prefix has 28 characters; 66 zeros and the final 1 bring the text to exactly 95. The zeros
  // only lead the move number, which still reads as 1.
  const std::string max_text = prefix + std::string(95 - prefix.size() - 1, '0') + "1";
  ASSERT_EQ(max_text.size(), 95u);
  // The reasons are compared character for character, so a message reworded in the FEN code must
  // be reworded here too.
  const char* const placement = "Placement field: it ends before the last square.";
  const char* const letter =
      "Placement field: a character that is no piece letter (PNBRQK, pnbrqk) nor 1 to 8.";
  const char* const rank = "Placement field: a pawn on the first or last rank.";
  const char* const passant = "En passant field: no square (a square such as e3, or -).";
  const char* const clock = "Half-move clock field: not a number from 0 to 99.";
  const char* const number = "Move number field: not a number from 1 to 10000.";
  const char* const extra = "More than six fields: text after the move number, or two blanks in a row.";
  const char* const fields = "It needs the placement, side to move, castling and en passant fields.";
  // Each text with the one reason it must be refused for. Where a text could fail in several ways,
  // the row also fixes which check speaks first: with the black king on e7, "KQkq" is refused at
  // k, since K and Q hold for White. Two blanks in a row make an empty field, so that text has
  // seven fields and counts as too many.
  const std::pair<std::string, const char*> refused[] = {
      {"8/8/8/8/8/8/8/8 w - - 0 1", "Placement field: White needs exactly one king."},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq", fields},  // three fields
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 2 extra words", extra},
      {"4k3/8/8/8/8/8/8/4K3 w  - - 0 1", extra},  // two spaces: an empty field
      {"", fields},
      {"4k3/8/8", fields},
      {"4k3/8/8 w - -", placement},
      {"4k3/8/8/8/8/8/8 w - - 0 1", placement},  // 56 squares
      {"9/4k3/8/8/8/8/8/4K3 w - - 0 1", letter},  // skip above 8
      {"4k3/0/8/8/8/8/8/4K3 w - - 0 1", letter},  // skip below 1
      {"4k3/8/8/8/8/8/8/4K2x w - - 0 1", letter},
      {"4k3/8/8/8/8/8/8/4K11 w - - 0 1", letter},  // 11 read as one number
      {"4kk2/8/8/8/8/8/8/4K3 w - - 0 1", "Placement field: Black needs exactly one king."},
      {"4k3/8/8/8/8/8/8/8 w - - 0 1", "Placement field: White needs exactly one king."},
      {"4k3/8/8/8/8/PPPPPPPP/P7/4K3 w - - 0 1", "Placement field: White has more than 8 pawns."},
      {"QQQQQQQQ/QQQ5/8/8/8/8/8/K6k w - - 0 1",
       "Placement field: more than 10 pieces of one kind for one side."},
      {"P3k3/8/8/8/8/8/8/4K3 w - - 0 1", rank},
      {"4k3/8/8/8/8/8/8/4K2P w - - 0 1", rank},
      {"4k2p/8/8/8/8/8/8/4K3 b - - 0 1", rank},
      {"4k3/8/8/8/8/8/8/p3K3 b - - 0 1", rank},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/1NBQKBNR w Q - 0 1",
       "Castling field: Q needs the white king on rank 1 and a white rook on the a1 side of it."},
      {"rnbqkbn1/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w k - 0 1",
       "Castling field: k needs the black king on rank 8 and a black rook on the h8 side of it."},
      {"rnbq1bnr/ppppkppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1",
       "Castling field: k needs the black king on rank 8 and a black rook on the h8 side of it."},
      {"4k3/8/8/8/8/8/8/R3K3 w B - 0 1",
       "Castling field: B needs the white king on rank 1 and a white rook on b1."},
      {"4k3/8/8/8/8/8/8/R1R1K3 w AC - 0 1", "Castling field: two rooks for one side of one king."},
      {"4k3/8/8/8/8/8/8/4K3 w - e9 0 1", passant},  // target off the board
      {"4k3/8/8/8/8/8/8/4K3 w - e 0 1", passant},
      {"4k3/8/8/8/8/8/8/4K3 w - i1 0 1", passant},
      {"4k3/8/8/8/8/8/8/4K3 w - - 100 1", clock},
      {"4k3/8/8/8/8/8/8/4K3 w - - -1 1", clock},
      {"4k3/8/8/8/8/8/8/4K3 w - - x 1", clock},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 0", number},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 x", number},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 10001", number},  // beyond any game
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 99999999999999999999999", number},
      {prefix + std::string(95 - prefix.size(), '0') + "1", "The text is longer than 95 characters."},
      {std::string(300, 'K'), "The text is longer than 95 characters."},
  };
  // The longest accepted text, for contrast with the 96-character one above.
  board accepted{};
  bool ok = false;
  set_up(&accepted, max_text, &ok);
  EXPECT_TRUE(ok);

  for (const auto& [text, reason] : refused) {
    SCOPED_TRACE(text);
    board b = sentinel_board();
    const board before = b;
    // Four entries are enough to catch a stray write for small move numbers: White at move 2 would
    // be stored at index 2.
    repetition_entry list_before[4];
    memcpy(list_before, thread_state.repetition_list, sizeof list_before);
    // Starts as true, so the check below fails unless the set-up really answered false.
    bool ok = true;
    // The whole output is compared: the heading line, then the reason on a line of its own, and
    // nothing else.
    EXPECT_EQ(set_up(&b, text, &ok), std::string("Illegal position.\n") + reason + "\n");
    EXPECT_FALSE(ok);
    // Byte for byte against the pattern: a refused text must not leave a half-built board behind,
    // so all checks have to come before the first write to it.
    EXPECT_EQ(memcmp(&b, &before, sizeof b), 0);
    EXPECT_EQ(memcmp(list_before, thread_state.repetition_list, sizeof list_before), 0);
  }
}

TEST_F(FenSetup, RefusalInXboardModeTellsTheInterface) {
  board b = sentinel_board();
  // A global setting, cleared again right after the call and before the check, so that the tests
  // that follow see the console messages even if this one fails.
  xboard_mode = 1;
  std::string printed = set_up(&b, "8/8/8/8/8/8/8/8 w - - 0 1");
  xboard_mode = 0;
  // In this mode the refusal is a single line in the form the interface shows to its user, without
  // the reason given at the console.
  EXPECT_EQ(printed, "tellusererror Illegal position\n");
}

TEST_F(FenSetup, PositionsBeforeASetUpPositionNeverCount) {
  board b{};
  set_up(&b, "4k3/8/8/8/8/8/8/4K3 w - - 0 3");
  // Stale entries below the set-up position that hold the same key...
  for (int i = 0; i < b.half_move_number - 1; i++) thread_state.repetition_list[i] = {b.hash_key, 100};
  // ...are cut off by the entry just below it.
  EXPECT_EQ(check_repetition(&b), 0);
}

TEST_F(FenSetup, DiagramOfInitialPosition) {
  board b{};
  set_up(&b, START_FEN);
  // Started after set_up, whose own capture has ended by then.
  testing::internal::CaptureStdout();
  print_board(&b);
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string sep = "  |---+---+---+---+---+---+---+---|\n";
  const std::string empty_row = "|   |   |   |   |   |   |   |   |\n";
  // Rank 8 comes first, White's pieces are capitals and Black's small letters. The separator
  // stands between ranks, not after the last one, where the closing border follows.
  const std::string expected =
      "  ---------------------------------\n"
      "8 | r | n | b | q | k | b | n | r |\n" + sep +
      "7 | p | p | p | p | p | p | p | p |\n" + sep +
      "6 " + empty_row + sep + "5 " + empty_row + sep + "4 " + empty_row + sep + "3 " + empty_row + sep +
      "2 | P | P | P | P | P | P | P | P |\n" + sep +
      "1 | R | N | B | Q | K | B | N | R |\n"
      "  ---------------------------------\n"
      "    A   B   C   D   E   F   G   H\n";
  EXPECT_EQ(out, expected);
}

TEST_F(FenSetup, DiagramReadsOnlyThePieceBitboards) {
  board b{};
  set_up(&b, "4k3/8/8/8/8/8/8/4K3 w - - 0 1");
  // Every square now claims a queen, so a diagram drawn from boardarr would be full of them.
  for (auto& t : b.boardarr) t = QUEEN;  // ignored by the diagram
  testing::internal::CaptureStdout();
  print_board(&b);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("8 |   |   |   |   | k |   |   |   |\n"), std::string::npos);
  EXPECT_NE(out.find("1 |   |   |   |   | K |   |   |   |\n"), std::string::npos);
  // The file letters under the diagram run from A to H, so a Q could come only from a drawn piece.
  EXPECT_EQ(out.find('Q'), std::string::npos);
}

}  // namespace

// The FEN written for a position reads back as the same position, and is the
// text it was read from when that text was in the usual form.
TEST_F(FenSetup, WrittenFenReadsBack) {
  // The texts cover a target square, partial and missing rights, and both counters. In the third,
  // Black at move 40 with clock 17 is held as half-move 79 and countdown 83, which the writer must
  // turn back into 40 and 17.
  const char* const fens[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b Kq - 17 40",
      "8/8/8/8/8/8/6k1/4K3 w - - 99 300",
      "4k3/8/8/8/8/8/8/4K2R w K - 0 1",
  };
  for (const char* fen : fens) {
    // Zeroed, like the second board below, so that bytes the set-up does not write are equal in
    // the comparison.
    board b{};
    ASSERT_EQ(set_up(&b, fen), "") << fen;
    // board_to_fen gets no size, so the buffer must have FEN_TEXT_SIZE characters.
    char text[FEN_TEXT_SIZE];
    board_to_fen(&b, text);
    EXPECT_STREQ(text, fen);
    board again{};
    ASSERT_EQ(set_up(&again, text), "") << text;
    // Compares the fields laid out before king_attack_on; that member and those after it are left
    // out. A field added to board is covered here only if it is declared before it.
    EXPECT_EQ(memcmp(&again, &b, offsetof(board, king_attack_on)), 0) << text;
  }
}

/*
 * Checks two board diagnostics by what they print and return: board_compare names the fields in
 * which two boards differ, and consistent_board names contradictions inside one board. Each table
 * row builds a board from FEN, may damage it, captures stdout around one call and compares the
 * text exactly. The results run opposite ways: board_compare gives 0 for equal boards, while
 * consistent_board gives 1 for a sound one.
 */
#include <gtest/gtest.h>

#include <string>

#include "board/selftest.h"
#include "board/tables.h"
#include "support/board_fixture.h"

namespace {

const char* const kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

TEST(BoardCompare, EqualRecordsAndScratchPrintNothing) {
  const board a = board_from_fen(kStart);
  board b = a;
  // The values are arbitrary: board_compare leaves these three fields out, so boards that differ
  // only here still count as equal.
  b.king_attack_on[BLACK] = 9;
  b.king_tropism[WHITE] = -40;
  b.king_shelter[BLACK] = 77;
  testing::internal::CaptureStdout();
  EXPECT_EQ(board_compare(&a, &a), 0);
  EXPECT_EQ(board_compare(&a, &b), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(BoardCompare, EachFieldHasItsLetter) {
  struct Case {
    void (*change)(board*);
    const char* printed;
  };
  // Output follows a fixed field order, not the order of the changes: the last row alters
  // castling, then pawns, then square 63, yet expects a, l, aa. A letter repeats for each
  // differing piece type or square, as the two a lines of the first row show, and k adds both
  // values, the first board's before the second's.
  const Case cases[] = {
      {[](board* b) { b->piece[WHITE][KNIGHT] = 0; b->piece[WHITE][KING] = 1; }, "a\na\n"},
      {[](board* b) { b->piece[BLACK][PAWN] ^= 1; }, "b\n"},
      {[](board* b) { b->all_pieces[WHITE] = 0; }, "c\n"},
      {[](board* b) { b->all_pieces[BLACK] = 0; }, "d\n"},
      {[](board* b) { b->rot90[WHITE] = 0; b->rot90[BLACK] = 0; }, "e\nf\n"},
      {[](board* b) { b->rot_a1h8[WHITE] = 0; b->rot_a1h8[BLACK] = 0; }, "g\nh\n"},
      {[](board* b) { b->rot_a8h1[WHITE] = 0; b->rot_a8h1[BLACK] = 0; }, "i\nj\n"},
      {[](board* b) { b->castling[WHITE] = 4; }, "k (3, 4)\n"},
      {[](board* b) { b->castling[BLACK] = 1; }, "l\n"},
      {[](board* b) { b->passant = 44; }, "m\n"},
      {[](board* b) { b->capture_bonus[WHITE] = 1; b->capture_bonus[BLACK] = 2; }, "n\no\n"},
      {[](board* b) { b->fifty_move_countdown = 3; }, "p\n"},
      {[](board* b) { b->half_move_number = 3; }, "q\n"},
      {[](board* b) { b->side_to_move = BLACK; }, "r\n"},
      {[](board* b) { b->hash_key ^= 1; }, "s\n"},
      {[](board* b) { b->pawn_hash_key ^= 1; }, "t\n"},
      {[](board* b) { b->material[WHITE] = 0; b->material[BLACK] = 0; }, "u\nv\n"},
      {[](board* b) { b->pawn_material[WHITE] = 0; b->pawn_material[BLACK] = 0; }, "w\nx\n"},
      {[](board* b) { b->piece_count[WHITE] = 0; b->piece_count[BLACK] = 0; }, "y\nz\n"},
      {[](board* b) { b->boardarr[0] = EMPTY; b->boardarr[40] = KING; }, "aa\naa\n"},
      {[](board* b) { b->castling[BLACK] = 0; b->piece[WHITE][PAWN] = 0; b->boardarr[63] = 6; },
       "a\nl\naa\n"},
  };
  const board a = board_from_fen(kStart);
  for (const Case& c : cases) {
    board b = a;
    c.change(&b);
    testing::internal::CaptureStdout();
    const int differ = board_compare(&a, &b);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
    // The result is a flag, not a count: rows that print two or three lines still expect 1.
    EXPECT_EQ(differ, 1) << c.printed;
  }
}

TEST(ConsistentBoard, SoundPositionsPassAndFaultsAreNamed) {
  struct Case {
    const char* fen;
    // Null when the FEN alone gives the wanted position; otherwise it damages the finished board,
    // for states that disagree with the FEN, such as a mailbox entry without its bitboard bit.
    void (*corrupt)(board*);
    const char* printed;
  };
  // Squares count from a8 = 0 to h1 = 63, so passant e4 is 36, a wrong rank, while e3 is 44, a
  // proper rank that still needs a pawn. One fault can print several lines: a rook put only in
  // boardarr[0] is absent from both piece and all_pieces. Clearing all_pieces[BLACK] prints one
  // line, since piece still holds the king on 4.
  const Case cases[] = {
      {kStart, nullptr, ""},
      {"rnbqkbnr/pppp1ppp/8/8/4Pp2/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", nullptr, ""},
      {"4k3/8/8/8/8/8/8/NNNK4 w - - 0 1", nullptr, "nbr white knights: 3\n"},
      {"4k3/8/8/8/8/8/8/3K4 w - e4 0 1", nullptr,
       "passant on a faulty rank (passant = 36)\nNo pawn causing passant found.\n"},
      {"4k3/8/8/8/8/8/8/3K4 w - e3 0 1", nullptr, "No pawn causing passant found.\n"},
      {"4k3/8/8/8/8/8/8/3KK3 w - - 0 1", nullptr, "nbr white kings: 2\n"},
      {"3k4/8/qqqqqqqq/qq6/8/8/8/3K4 w - - 0 1", nullptr, "nbr black queens: 10\n"},
      {"3kP3/8/8/8/8/8/8/3K4 w - - 0 1", nullptr, "Pawn found on square 4\n"},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", [](board* b) { b->boardarr[0] = ROOK; },
       "boardarr.ROOK.piece: i = 0\nboardarr.ROOK.all_pieces: i = 0\n"},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", [](board* b) { b->boardarr[60] = EMPTY; },
       "boardarr.EMPTY.piece: i = 60, j = 0, k = 5\nboardarr.EMPTY.all_pieces: i = 60, j = 0\n"},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", [](board* b) { b->all_pieces[BLACK] = 0; },
       "boardarr.KING.all_pieces: i = 4\n"},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", [](board* b) { b->boardarr[9] = 6; },
       "boardarr.unknown_value = 6 (i = 9)\n"},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", [](board* b) { b->passant = 3; },
       "passant on a faulty rank (passant = 3)\nNo pawn causing passant found.\n"},
  };
  for (const Case& c : cases) {
    board b = board_from_fen(c.fen);
    if (c.corrupt) c.corrupt(&b);
    testing::internal::CaptureStdout();
    const int ok = consistent_board(&b);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed) << c.fen;
    EXPECT_EQ(ok, c.printed[0] == '\0') << c.fen;
  }
}

}  // namespace

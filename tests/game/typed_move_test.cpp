// Moves as people type them at the console: accepted, refused as illegal, or
// no move at all; never a word printed, never the board changed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/notation.h"
#include "game/typed_move.h"
#include "game_fixture.h"

namespace {

const char* const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// Kings and rooks stand at home with empty squares between them and all four rights, so both
// castlings are open; from START the same texts are refused because pieces stand in between.
const char* const CASTLES = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
// The a7 pawn can push to a8 or take the knight on b8, so the destination tells the two apart and
// only the promotion piece is left to the text; without one the queen is expected.
const char* const PROMOTES = "1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1";
// The target square d6 is empty: the pawn captured by e5d6 stands on d5.
const char* const PASSANT = "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2";
const char* const BLACK_TO_MOVE = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";
const char* const QUEEN_TAKES = "4k3/8/8/3p4/8/8/8/3QK3 w - - 0 1";
// White is to move with its rook already attacking the king on e8, so even the harmless-looking
// Kg2 must be refused.
const char* const KING_EXPOSED = "4k3/8/8/8/8/8/8/4R1K1 w - - 0 1";  // Black is in check

}  // namespace

TEST(TypedMove, AcceptedRefusedAndNoMove) {
  game_test_reset();
  struct Case {
    const char* fen;
    const char* text;
    int kind;
    // Written as move_to_text gives it, with the promotion letter last; empty for the other two
    // kinds.
    const char* move;  // coordinates of an accepted move
  };
  // TYPED_ILLEGAL is for text that has the form of a move but cannot be played here, such as e2e5;
  // TYPED_NO_MOVE is for text that names no move at all, such as e9e4 with its rank 9.
  const Case cases[] = {
      {START, "e2e4", TYPED_LEGAL, "e2e4"},
      {START, "E2E4", TYPED_LEGAL, "e2e4"},
      {START, "e2-e4", TYPED_LEGAL, "e2e4"},
      {START, "e2xe4", TYPED_LEGAL, "e2e4"},
      {START, " e2e4 ", TYPED_LEGAL, "e2e4"},
      {START, "e4", TYPED_LEGAL, "e2e4"},
      {START, "e4!?", TYPED_LEGAL, "e2e4"},
      {START, "Nf3", TYPED_LEGAL, "g1f3"},
      {START, "nf3", TYPED_LEGAL, "g1f3"},
      {START, "Ng1f3", TYPED_LEGAL, "g1f3"},
      {START, "Ng1-f3", TYPED_LEGAL, "g1f3"},
      {START, "G1F3", TYPED_LEGAL, "g1f3"},
      {START, "e5", TYPED_ILLEGAL, ""},
      {START, "Nf6", TYPED_ILLEGAL, ""},
      {START, "e2e5", TYPED_ILLEGAL, ""},
      {START, "e7e5", TYPED_ILLEGAL, ""},  // Black's pawn
      {START, "e3e4", TYPED_ILLEGAL, ""},  // an empty square
      {START, "O-O", TYPED_ILLEGAL, ""},
      {START, "0-0-0", TYPED_ILLEGAL, ""},
      {START, "ke2", TYPED_ILLEGAL, ""},
      {START, "b", TYPED_NO_MOVE, ""},
      {START, "bc3", TYPED_NO_MOVE, ""},  // b is a file, never a bishop
      {START, "hello", TYPED_NO_MOVE, ""},
      {START, "e9e4", TYPED_NO_MOVE, ""},
      {START, "e2e4e5", TYPED_NO_MOVE, ""},
      {START, "Zf3", TYPED_NO_MOVE, ""},
      {START, "", TYPED_NO_MOVE, ""},
      {CASTLES, "O-O", TYPED_LEGAL, "e1g1"},
      {CASTLES, "0-0", TYPED_LEGAL, "e1g1"},
      {CASTLES, "0-0-0+", TYPED_LEGAL, "e1c1"},
      {CASTLES, "o-o-o", TYPED_LEGAL, "e1c1"},
      {CASTLES, "E1G1", TYPED_LEGAL, "e1g1"},
      {PROMOTES, "a7a8", TYPED_LEGAL, "a7a8q"},
      {PROMOTES, "A7A8", TYPED_LEGAL, "a7a8q"},
      {PROMOTES, "a8", TYPED_LEGAL, "a7a8q"},
      {PROMOTES, "a7a8=Q", TYPED_LEGAL, "a7a8q"},
      {PROMOTES, "a7a8N", TYPED_LEGAL, "a7a8n"},
      {PROMOTES, "a8=N", TYPED_LEGAL, "a7a8n"},
      {PROMOTES, "a8n", TYPED_LEGAL, "a7a8n"},
      {PROMOTES, "axb8", TYPED_LEGAL, "a7b8q"},
      {PROMOTES, "axb8=R", TYPED_LEGAL, "a7b8r"},
      {PROMOTES, "a7xb8r", TYPED_LEGAL, "a7b8r"},
      {PROMOTES, "a7a8k", TYPED_NO_MOVE, ""},
      {PASSANT, "exd6", TYPED_LEGAL, "e5d6"},
      {PASSANT, "exd6e.p.", TYPED_LEGAL, "e5d6"},
      {PASSANT, "e5d6", TYPED_LEGAL, "e5d6"},
      {BLACK_TO_MOVE, "e5", TYPED_LEGAL, "e7e5"},
      {BLACK_TO_MOVE, "nc6", TYPED_LEGAL, "b8c6"},
      {BLACK_TO_MOVE, "e2e4", TYPED_ILLEGAL, ""},
      {QUEEN_TAKES, "qxd5", TYPED_LEGAL, "d1d5"},
      {QUEEN_TAKES, "Qd5", TYPED_ILLEGAL, ""},  // a capture written without its x
      {KING_EXPOSED, "e1e8", TYPED_ILLEGAL, ""},
      {KING_EXPOSED, "Kg2", TYPED_ILLEGAL, ""},
  };
  for (const Case& c : cases) {
    board b = game_board(c.fen);
    const board before = b;
    move m{};
    int kind = -1;
    const std::string printed = captured([&] { kind = read_typed_move(c.text, &b, &m); });
    EXPECT_EQ(kind, c.kind) << c.fen << " " << c.text;
    EXPECT_EQ(printed, "") << c.text;
    // Only the bytes ahead of king_attack_on are compared, so a change in that member or those
    // after it does not fail the test.
    EXPECT_EQ(memcmp(&before, &b, offsetof(board, king_attack_on)), 0) << c.text;
    // The test is on the kind returned, not the one expected: a text wrongly accepted also has its
    // move compared with "", which shows in the failure what was read.
    if (kind == TYPED_LEGAL) {
      // The longest text expected here, such as a7a8q, takes five characters and the terminator.
      char text[8];
      move_to_text(&m, text);
      EXPECT_STREQ(text, c.move) << c.text;
    }
  }
}

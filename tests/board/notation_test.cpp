// Moves as text: coordinate notation both ways with its messages, and SAN.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/board.h"
#include "board/notation.h"
#include "board/san.h"
#include "support/board_fixture.h"
#include "support/movegen_oracle.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Drives the coordinate reader and writer and the SAN reader and writer from tables of positions
// and texts. The coordinate reader takes the piece and move type from the board without testing
// legality or side to move, while the SAN reader accepts only a legal move of the side to move.
// The SAN writer's cases get their move from the coordinate reader, so they depend on it working.
// The table tests build a new board for each case and compare it with a copy afterwards, because
// reading or writing a move must leave the position as it was.
const char* const kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// The e7 pawn can step to the empty e8 or take the rook on d8, which gives both quiet and
// capturing promotions from one position.
const char* const kPromotion = "3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1";

// The longest coordinate text is five letters, such as e7e8q, so eight bytes hold it with its
// terminator.
std::string text_of(const move& m) {
  char t[8];
  move_to_text(&m, t);
  return t;
}

// Compares only the bytes in front of king_attack_on; a change in that field or after it is not
// seen.
bool same_record(const board& a, const board& b) {
  return memcmp(&a, &b, offsetof(board, king_attack_on)) == 0;
}

TEST(CoordinateMove, ReadsAndWritesBack) {
  struct Case {
    const char* fen;
    const char* text;
    int piece;
    uint8_t type;
    const char* written;
  };
  // The expected type follows from the board: e7d8r lands on a rook, so it is CAPTURE with
  // PROMOTE_ROOK, while a king going two files, as in e1g1, is CASTLE.
  const Case cases[] = {
      {kStart, "e2e4", PAWN, QUIET, "e2e4"},
      {kStart, "e2e4q", PAWN, QUIET, "e2e4"},  // a fifth letter off the last rank is ignored
      {kStart, "g1f3", KNIGHT, QUIET, "g1f3"},
      {kPromotion, "e7e8q", PAWN, QUIET | PROMOTE_QUEEN, "e7e8q"},
      {kPromotion, "e7d8r", PAWN, CAPTURE | PROMOTE_ROOK, "e7d8r"},
      {kPromotion, "e7e8b", PAWN, QUIET | PROMOTE_BISHOP, "e7e8b"},
      {kPromotion, "e7e8n", PAWN, QUIET | PROMOTE_KNIGHT, "e7e8n"},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", PAWN, EN_PASSANT | CAPTURE, "e5d6"},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "e1g1", KING, CASTLE, "e1g1"},  // even without rights
      {"r3k3/8/8/8/8/8/8/4K3 b q - 0 1", "e8c8", KING, CASTLE, "e8c8"},
      {"4k3/8/8/8/8/8/8/3nK3 w - - 0 1", "e1d1", KING, CAPTURE, "e1d1"},
      {"4k3/8/8/8/8/8/8/3nK3 w - - 0 1", "e8d8", KING, QUIET, "e8d8"},  // colour not tested
  };
  for (const Case& c : cases) {
    board b = movegen_board(c.fen);
    const board before = b;
    move m{};
    // A fatal check, since the fields compared below mean nothing if the text was refused.
    ASSERT_EQ(parse_coordinate_move(c.text, &b, &m), 1) << c.text;
    EXPECT_EQ(m.from_square, sq_of(c.text));
    EXPECT_EQ(m.to_square, sq_of(c.text + 2));
    EXPECT_EQ(m.moving_piece, c.piece) << c.text;
    EXPECT_EQ(m.move_type, c.type) << c.text;
    EXPECT_EQ(text_of(m), c.written);
    EXPECT_TRUE(same_record(before, b));
  }
}

TEST(CoordinateMove, RejectsWithTheMessages) {
  struct Case {
    const char* fen;
    const char* text;
    const char* message;  // first line printed and logged, "" for none
    bool board_printed;
  };
  // There are three kinds of refusal. Text of the wrong shape (length, file, rank or upper case)
  // fails silently. An empty from-square, like e3 here, gives a message and a board print. A
  // missing or unknown promotion letter gives a message alone, and the letter must be lower case.
  const Case cases[] = {
      {kStart, "e2", "", false},
      {kStart, "e2e4e5", "", false},
      {kStart, "i2e4", "", false},
      {kStart, "e2e9", "", false},
      {kStart, "E2E4", "", false},
      {kStart, "e3e4", "Error (invalid move format): e3e4", true},
      {kPromotion, "e7e8", "Error (invalid move format): e7e8", false},
      {kPromotion, "e7e8k", "Error (invalid piece): e7e8k", false},
      {kPromotion, "e7e8N", "Error (invalid piece): e7e8N", false},
  };
  for (const Case& c : cases) {
    // Created anew for each case, because the log is later compared with exactly one line and must
    // hold nothing from the case before.
    movegen_temp_cwd cwd;
    board b = movegen_board(c.fen);
    const board before = b;
    move m{};
    // Capture starts after the board is built, so only the parser's own output is collected.
    CaptureStdout();
    // Not a fatal check: leaving the test here would skip GetCapturedStdout and leave the capture
    // open.
    EXPECT_EQ(parse_coordinate_move(c.text, &b, &m), 0) << c.text;
    const std::string out = GetCapturedStdout();
    EXPECT_TRUE(same_record(before, b));
    if (!*c.message) {
      EXPECT_EQ(out, "") << c.text;
      EXPECT_EQ(cwd.read("log.info"), "") << c.text;
      continue;
    }
    const std::string line = std::string(c.message) + "\n";
    // Only the start of the output is compared, since a board may follow the message. The log must
    // hold the message line and nothing else, even when the board is printed.
    EXPECT_EQ(out.substr(0, line.size()), line) << c.text;
    EXPECT_EQ(cwd.read("log.info"), line) << c.text;
    if (c.board_printed) {
      EXPECT_NE(out.find("    A   B   C   D   E   F   G   H\n"), std::string::npos) << out;
    } else {
      EXPECT_EQ(out, line);
    }
  }
}

TEST(CoordinateMove, PrintMove) {
  board b = movegen_board(kPromotion);
  move m{};
  ASSERT_EQ(parse_coordinate_move("e7d8n", &b, &m), 1);
  CaptureStdout();
  print_move(&m);
  EXPECT_EQ(GetCapturedStdout(), "move e7d8n\n");
}

TEST(San, ReadsTheForms) {
  struct Case {
    const char* fen;
    const char* san;
    const char* coordinate;
    uint8_t type;
  };
  const char* const castles = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
  // The from-square may be given by file, by rank, by both or not at all. Trailing marks such as +
  // # and !? do not affect the result, and a pawn reaching the last rank without a named piece
  // becomes a queen.
  const Case cases[] = {
      {kStart, "Nf3", "g1f3", QUIET},
      {kStart, "Ngf3", "g1f3", QUIET},
      {kStart, "N1f3", "g1f3", QUIET},
      {kStart, "Ng1f3", "g1f3", QUIET},
      {kStart, "e4", "e2e4", QUIET},
      {kStart, "e4!?", "e2e4", QUIET},
      {"rnbqkbnr/pppp1ppp/8/4p3/8/5N2/PPPPPPPP/RNBQKB1R w KQkq - 0 2", "Nxe5", "f3e5", CAPTURE},
      {"rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2", "exd5", "e4d5", CAPTURE},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "exd6", "e5d6", EN_PASSANT | CAPTURE},
      {"7k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8=N", "e7e8n", QUIET | PROMOTE_KNIGHT},
      {"7k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8", "e7e8q", QUIET | PROMOTE_QUEEN},
      {"3rk3/4P3/8/8/8/8/8/4K3 w - - 0 1", "exd8=R+", "e7d8r", CAPTURE | PROMOTE_ROOK},
      {castles, "O-O", "e1g1", CASTLE},
      {castles, "O-O-O", "e1c1", CASTLE},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "O-O-O", "e8c8", CASTLE},
      {"rnbqkbnr/ppppp1pp/8/5p2/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2", "Qh5+", "d1h5", QUIET},
      {"4r1k1/5ppp/8/8/8/8/8/4R1K1 w - - 0 1", "Rxe8#", "e1e8", CAPTURE},
      // No ambiguity check: the knight on the lower square (f3 before b1).
      {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "Nd2", "f3d2", QUIET},
      // ...but only among legal moves: the pinned knight on b3 is passed over.
      {"4k3/8/8/8/b7/1N6/8/3K1N2 w - - 0 1", "Nd2", "f1d2", QUIET},
  };
  for (const Case& c : cases) {
    board b = movegen_board(c.fen);
    const board before = b;
    // parse_san shortens the text it is given, so it needs a writable copy and not the string
    // literal from the table.
    char text[16];
    snprintf(text, sizeof text, "%s", c.san);
    move m{};
    ASSERT_EQ(parse_san(text, &b, &m), 1) << c.fen << " " << c.san;
    EXPECT_EQ(text_of(m), c.coordinate) << c.san;
    EXPECT_EQ(m.move_type, c.type) << c.san;
    EXPECT_TRUE(same_record(before, b)) << c.san;
  }
}

TEST(San, CutsTheTextInPlace) {
  board b = movegen_board("rnbqkbnr/ppppp1pp/8/5p2/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2");
  char text[] = "Qh5+!";
  move m{};
  EXPECT_EQ(parse_san(text, &b, &m), 1);
  // The text is cut at the +, so a caller that still needs the original must keep its own copy.
  EXPECT_STREQ(text, "Qh5");
}

TEST(San, Failures) {
  struct Case {
    const char* fen;
    const char* san;
  };
  // White's e4 pawn can take on d5 and no pawn can advance there, so ed5 and d5 fail only because
  // the x is missing.
  const char* const exd5 = "rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2";
  // In the last two cases a knight does reach c3, but the rook on a1 would then attack the king on
  // e1 along the first rank, so geometry alone is not enough for a match.
  const Case cases[] = {
      {kStart, "Nf3x"},
      {kStart, "Zf3"},
      {kStart, "N"},         // too short
      {kStart, "Ng1xf3e4"},  // too long
      {kStart, "Nf4"},       // no knight reaches it
      {kStart, "Nhf3"},      // wrong from-file
      {kStart, "N2f3"},      // wrong from-rank
      {kStart, "Nf9"},       // off the board
      {kStart, "Nj3"},
      {kStart, "Ni1f3"},
      {kStart, "e5"},
      {kStart, "O-O"},       // not allowed here
      {kStart, "O-O-O-O"},
      {kStart, "Oxf3"},
      {"rnbqkbnr/ppp1pppp/8/3p4/8/4P3/PPPP1PPP/RNBQKBNR w KQkq - 0 2", "exd5"},  // no e-pawn reaches d5
      {exd5, "ed5"},         // a capture written without its x
      {exd5, "d5"},
      {exd5, "Nxf3"},        // an x where nothing is taken
      {"7k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8=K"},
      {"7k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8="},
      {"4k3/8/8/8/8/8/4N3/r3K3 w - - 0 1", "Nc3"},  // not out of check
      {"4k3/8/8/8/8/8/8/r2NK3 w - - 0 1", "Nc3"},   // pinned
  };
  for (const Case& c : cases) {
    board b = movegen_board(c.fen);
    const board before = b;
    char text[16];
    snprintf(text, sizeof text, "%s", c.san);
    move m{};
    EXPECT_EQ(parse_san(text, &b, &m), 0) << c.fen << " " << c.san;
    // Failure must also leave the board intact, including when a candidate was found but turned
    // out to be illegal.
    EXPECT_TRUE(same_record(before, b)) << c.san;
  }
}

}  // namespace

// The SAN writer, on the cases a reader stumbles over; every other move of
// the known trees is checked against the oracle's writer (oracle_test).
TEST(San, WritesWhatPeopleRead) {
  struct Case {
    const char* fen;
    const char* coordinates;
    const char* san;
  };
  // The from-square is written only as far as needed. The file tells the knights on b1 and f3
  // apart, while the rooks on a1 and a5 share a file and need the rank. The queen on a1 shares its
  // file with a3 and its rank with c1, so it needs both.
  const Case cases[] = {
      {kStart, "g1f3", "Nf3"},
      {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "b1d2", "Nbd2"},
      {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "a1a3", "R1a3"},
      {"4k3/8/8/8/8/Q1Q5/8/Q1Q1K3 w - - 0 1", "a1b2", "Qa1b2"},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2", "e5d6", "exd6"},
      {"3k4/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8q", "e8=Q+"},
      {"1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7b8n", "axb8=N"},
      {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "a1a8", "Ra8#"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "O-O"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", "O-O-O"},
  };
  for (const Case& c : cases) {
    board b = movegen_board(c.fen);
    const board before = b;
    move m{};
    ASSERT_TRUE(parse_coordinate_move(c.coordinates, &b, &m)) << c.coordinates;
    char text[SAN_TEXT_SIZE];
    // The writer gets the board as it stands before the move, although + and # describe the
    // position after it; the comparison below checks that the board is back in its first state.
    move_to_san(&b, m, text);
    EXPECT_STREQ(text, c.san) << c.fen;
    EXPECT_TRUE(same_record(before, b)) << c.fen;
  }
}

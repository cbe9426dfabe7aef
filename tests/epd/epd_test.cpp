// EPD lines: the position fields, the operations grammar and its messages.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/movegen.h"
#include "board/selftest.h"
#include "epd/epd.h"
#include "game/record.h"
#include "support/paths.h"
#include "support/search_fixture.h"

namespace {

// The four position fields that open an EPD line: placement, side to move, castling rights and en
// passant square. FEN's two clocks are left out, and callers add a space before the operations.
const char* const START_FIELDS = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

// What one parse left behind. The record is null when the text was rejected; otherwise the caller
// owns it and must pass it to free_epd.
struct parsed {
  epd_record* record;
  std::string out;
};

// Parser messages go to standard output, so the capture has to begin before the call. Reading it
// back also ends the capture, which lets the next case start its own.
parsed parse_ops(const std::string& ops) {
  testing::internal::CaptureStdout();
  epd_record* r = parse_epd_operations(ops.c_str());
  return {r, testing::internal::GetCapturedStdout()};
}

// Operations as "code:operand|operand;code;..." for compact expectations.
std::string describe(const epd_record* r) {
  std::string s;
  for (const epd_operation& op : r->operations) {
    s += op.op_code;
    // The count is stored apart from the vector, so both are checked to agree on each operation.
    EXPECT_EQ(op.operand_count, static_cast<int>(op.operands.size()));
    // A colon precedes the first operand and a bar each later one: "bm Nf3 e4 d4" becomes
    // "bm:Nf3|e4|d4;". Without operands there is no colon, as in "noop;".
    for (size_t i = 0; i < op.operands.size(); i++) s += (i ? "|" : ":") + op.operands[i];
    s += ";";
  }
  EXPECT_EQ(r->count, static_cast<int>(r->operations.size()));
  return s;
}

TEST(EpdOperations, Accepted) {
  struct accepted_case {
    const char* text;
    const char* expected;
  };
  // One empty operation at the very start is skipped, while two in a row are rejected in the next
  // test. The 15-letter code in the last row is the longest accepted; 16 letters fail there.
  const accepted_case cases[] = {
      {" bm e4; id \"start\";\n", "bm:e4;id:start;"},
      {" bm e4; id \"start\";", "bm:e4;id:start;"},  // last byte of the file
      {" bm e4;\r\n", "bm:e4;"},
      {" noop;", "noop;"},
      {" ; bm Nf3 e4 d4;", "bm:Nf3|e4|d4;"},
      {"   bm e4;   id x;  ", "bm:e4;id:x;"},
      {" id \"a quoted text\";", "id:a quoted text;"},
      {" D1 20; D2 400; D3 8902;\n", "D1:20;D2:400;D3:8902;"},
      {" bm e4; x", "bm:e4;"},  // one character after the last semicolon is no operation
      {" abcdefghijklmno 1;", "abcdefghijklmno:1;"},
  };
  for (const accepted_case& c : cases) {
    parsed p = parse_ops(c.text);
    // Stops the test on null, because describe reads through the pointer.
    ASSERT_NE(p.record, nullptr) << c.text << " printed " << p.out;
    EXPECT_EQ(p.out, "");
    EXPECT_EQ(describe(p.record), c.expected) << c.text;
    free_epd(p.record);
  }
}

TEST(EpdOperations, RejectedWithTheirMessages) {
  struct rejected_case {
    std::string text;
    std::string message;
  };
  // One character over the limit. It is used bare and in quotes, so the quotes do not change the
  // limit.
  const std::string long_operand(256, 'x');
  // Each message is compared whole, so its wording is part of the contract. In " bm e4; 1x e5;"
  // the reported op_pos counts from zero: the blank is 0, the first semicolon 6, and the "1" that
  // cannot start a code 8.
  const std::vector<rejected_case> cases = {
      {"", "No operations for EPD entry.\n"},
      {"\n", "No operations for EPD entry.\n"},
      {"  ;  ", "No operations for EPD entry.\n"},
      {" ;; bm e4;", "No operations for EPD entry.\n"},
      {" bm e4\n", "EPD operation not ended with semicolon.\n"},
      {" bm e4; id x", "EPD operation not ended with semicolon.\n"},
      {" id \"a;b\";", "Malformed EPD entry.\n"},
      {" bm e4; id \"a;b\";", "Malformed EPD entry.\n"},
      {" bm \"e4\" d5;", "Malformed EPD entry.\n"},
      {" bm e4  d5;", "Malformed EPD entry.\n"},
      {" id \"\";", "Malformed EPD entry.\n"},
      {" id \"open;", "Malformed EPD entry.\n"},
      {" bm e4 ;", "Malformed EPD entry.\n"},
      {" bm e4;; id x;", "Malformed EPD entry.\n"},
      {" bm e4;\n id x;", "Malformed EPD entry.\n"},
      {" abcdefghijklmnop 1;", "EPD op_code to large.\n"},
      {" bm e4; 1x e5;", "Malformed EPD entry (op_pos = 8, row = 1x e5;).\n"},
      {" id " + long_operand + ";", "EPD format error: Operand too long.\n"},
      {" id \"" + long_operand + "\";", "EPD format error: Operand too long.\n"},
  };
  for (const rejected_case& c : cases) {
    parsed p = parse_ops(c.text);
    EXPECT_EQ(p.record, nullptr) << c.text;
    EXPECT_EQ(p.out, c.message) << c.text;
    // The record is null here whenever the case behaves as expected, so free_epd has to accept
    // null.
    free_epd(p.record);
  }
  // 255 characters still fit.
  parsed p = parse_ops(" id " + std::string(255, 'y') + ";");
  ASSERT_NE(p.record, nullptr);
  EXPECT_EQ(p.record->operations[0].operands[0].size(), 255u);
  free_epd(p.record);
}

TEST(EpdLine, PositionAndOperations) {
  search_test_init();
  board b{};
  // The board first holds a different position, so the later comparison can pass only if parse_epd
  // replaces it.
  ASSERT_TRUE(set_board_from_fen(&b, "8/8/8/4k3/8/8/8/4K3 w - - 0 30"));
  board fen{};
  set_board_from_fen(&fen, START_FEN);

  const std::string line = std::string(START_FIELDS) + " bm e4; id \"start\";\n";
  epd_record* r = parse_epd(&b, line.c_str());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(describe(r), "bm:e4;id:start;");
  free_epd(r);

  // The same position as FEN set-up gives, with no clocks: countdown 100,
  // first half move.
  EXPECT_EQ(b.half_move_number, 0);
  // The countdown is 100 less the halfmove clock, and an EPD line has no clock to subtract.
  EXPECT_EQ(b.fifty_move_countdown, 100);
  testing::internal::CaptureStdout();
  EXPECT_EQ(board_compare(&b, &fen), 0);
  EXPECT_EQ(consistent_board(&b), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // The game history restarts with the new position: its key must stand in the first slot.
  EXPECT_EQ(thread_state.repetition_list[0].key, b.hash_key);

  // En passant square and black to move.
  r = parse_epd(&b, "4k3/8/8/3pP3/8/8/8/4K3 w - d6 bm exd6;");
  ASSERT_NE(r, nullptr);
  // Squares count from a8 = 0 along each rank down to h1 = 63, so d6 is 2 * 8 + 3 = 19.
  EXPECT_EQ(b.passant, 19);
  EXPECT_EQ(b.side_to_move, WHITE);
  free_epd(r);
  r = parse_epd(&b, "4k3/8/8/8/8/8/8/4K3 b - - noop;");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(b.side_to_move, BLACK);
  free_epd(r);
}

TEST(EpdLine, RejectedPositionLeavesTheBoard) {
  search_test_init();
  board b{};
  ASSERT_TRUE(set_board_from_fen(&b, "8/8/8/4k3/8/8/8/4K3 w - - 0 30"));
  const board before = b;
  const std::string long_field(95, '8');
  const std::vector<std::string> lines = {
      "4k3/8/8/8/8/8/8/4KK2 w - - bm Kd2;",          // two white kings
      "8/8/8/8/8/8/8/8 w - - bm e4;",                  // no kings
      "4k3/8/8/8/8/8/8/4K3 w K - noop;",              // right without the rook
      "4k2P/8/8/8/8/8/8/4K3 w - - noop;",             // pawn on the last rank
      "4k3/8/8/8/8/8/8/p3K3 b - - noop;",             // pawn on the first rank
      "4k3/8/8/8/8/8/8/4K3 w - e9 noop;",             // square off the board
      "4k3/8/8/8/8/8/8/4K3 w -",                      // three fields only
      "4k3/8/8/8/8/8/8/4K3 w - ",                     // the fourth never begins
      "4k3/8/8/8/9/8/8/4K3 w - - noop;",              // nine empty squares
      "4k3/8/8 w - - noop;",                          // placement too short
      long_field + " w - - noop;",                    // field of 95 characters
      "",
  };
  for (const std::string& line : lines) {
    // A rejected position is silent, unlike rejected operations, which print a message.
    testing::internal::CaptureStdout();
    epd_record* r = parse_epd(&b, line.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << line;
    EXPECT_EQ(r, nullptr) << line;
    // Comparing all bytes catches a field written before the line was found to be bad.
    EXPECT_EQ(std::memcmp(&b, &before, sizeof b), 0) << line;
  }

  // Good position, bad operations: the board takes the position anyway.
  testing::internal::CaptureStdout();
  // The position is taken over before the operations are read, so a null result alone does not
  // mean that the board is unchanged.
  epd_record* r = parse_epd(&b, "4k3/8/8/8/8/8/8/R3K3 w Q -\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "No operations for EPD entry.\n");
  EXPECT_EQ(r, nullptr);
  EXPECT_EQ(b.castling[WHITE], CASTLE_QUEENSIDE);
  // Square 56 is a1: seven full ranks of eight come before it.
  EXPECT_EQ(b.boardarr[56], ROOK);
}

TEST(EpdLine, SameMoveIgnoresTheType) {
  move a{};
  // Squares 12 and 4 are e7 and e8, a white pawn promoting.
  a.from_square = 12;
  a.to_square = 4;
  a.moving_piece = PAWN;
  a.move_type = QUIET | PROMOTE_QUEEN;
  move b = a;
  b.move_type = QUIET | PROMOTE_KNIGHT;
  // The undo data differs as well and must not count. Only the two squares and the moving piece
  // decide.
  b.old_fifty = 7;
  EXPECT_TRUE(same_move(&a, &b));
  b.moving_piece = KING;
  EXPECT_FALSE(same_move(&a, &b));
  // Starting again from a copy leaves one difference per check, so each compared field is proved
  // on its own.
  b = a;
  b.to_square = 5;
  EXPECT_FALSE(same_move(&a, &b));
  b = a;
  b.from_square = 13;
  EXPECT_FALSE(same_move(&a, &b));
}

// Every line of the public suites reads without a message.
TEST(EpdLine, PublicSuitesParse) {
  search_test_init();
  for (const char* name : {"perft.epd", "wac.epd"}) {
    std::ifstream in(suites_dir() + "/" + name);
    ASSERT_TRUE(in.good()) << name;
    std::string line;
    int lines = 0;
    board b{};
    set_board_from_fen(&b, START_FEN);
    while (std::getline(in, line)) {
      // getline drops the line end; it is put back so that the parser sees the line as it stands
      // in the file.
      line += "\n";
      testing::internal::CaptureStdout();
      epd_record* r = parse_epd(&b, line.c_str());
      EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << line;
      ASSERT_NE(r, nullptr) << line;
      EXPECT_GE(r->count, 1);
      free_epd(r);
      lines++;
    }
    // The exact line count keeps a truncated or empty file from passing unnoticed.
    EXPECT_EQ(lines, std::string(name) == "perft.epd" ? 126 : 299);
  }
}

// Bytes of every kind, at every length: reads stay in bounds (run under the
// sanitizers) and every record answered keeps the grammar's limits.
void check_limits(const epd_record* r, const std::string& line) {
  // Null is a valid answer for random input; the limits apply only to accepted lines.
  if (!r) return;
  // A failed ASSERT returns from this helper only, so the caller still frees the record.
  ASSERT_GE(r->count, 1) << line;
  for (const epd_operation& op : r->operations) {
    const size_t len = strlen(op.op_code);
    // The cast matters because isalpha is undefined for negative char values.
    EXPECT_TRUE(len >= 1 && len <= 15 && isalpha(static_cast<unsigned char>(op.op_code[0]))) << line;
    for (const std::string& operand : op.operands) {
      EXPECT_TRUE(!operand.empty() && operand.size() <= 255) << line;
      EXPECT_EQ(operand.find(';'), std::string::npos) << line;
    }
  }
}

TEST(EpdLine, ArbitraryBytes) {
  search_test_init();
  board b{};
  set_board_from_fen(&b, START_FEN);
  // A fixed seed repeats the same lines on each run with the same C library, so a failure can be
  // reproduced.
  srand(7);
  const char alphabet[] = " ;\"\r\nabkKqQ-w12345678/ ";
  // Messages are expected here and thrown away, so one capture spans the whole loop.
  testing::internal::CaptureStdout();
  for (int round = 0; round < 3000; round++) {
    // Valid position fields let the random tail reach the operations grammar.
    std::string line = std::string(START_FIELDS) + " ";
    const int len = rand() % 40;
    // Subtracting one leaves out the terminating zero byte, which would otherwise cut the line
    // short.
    for (int i = 0; i < len; i++) line += alphabet[rand() % (sizeof alphabet - 1)];
    epd_record* r = parse_epd(&b, line.c_str());
    check_limits(r, line);
    free_epd(r);
    std::string raw;
    // Here the position fields are random too, over 8 to 47 characters.
    for (int i = 0; i < len + 8; i++) raw += alphabet[rand() % (sizeof alphabet - 1)];
    r = parse_epd(&b, raw.c_str());
    check_limits(r, raw);
    free_epd(r);
  }
  testing::internal::GetCapturedStdout();
}

}  // namespace

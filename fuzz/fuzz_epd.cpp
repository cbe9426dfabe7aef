// One EPD line as the test-suite runner reads it: the record keeps its
// limits, the board stays whole, and the move operands parse safely.
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "board/attacks.h"
#include "board/notation.h"
#include "board/selftest.h"
#include "epd/epd.h"
#include "harness.h"

namespace {

// The input goes through parse_epd as one line, and the board is checked whether or not a record
// comes back. A record is first checked for its structure, then its move operands are parsed on
// the board the line has set up, and then it is freed.
void check_record(const epd_record* r) {
  if (r->count < 1 || static_cast<size_t>(r->count) != r->operations.size())
    harness_fail("operation count");
  for (const epd_operation& op : r->operations) {
    // strnlen stops at the end of the array, so a code without a terminator cannot carry the read
    // past it.
    const size_t len = strnlen(op.op_code, sizeof op.op_code);
    if (len < 1 || len > static_cast<size_t>(EPD_OP_CODE_MAX) || !isalpha(op.op_code[0]))
      harness_fail("op_code");
    if (op.operand_count < 0 || static_cast<size_t>(op.operand_count) != op.operands.size())
      harness_fail("operand count");
    // A semicolon ends an operation in EPD, so one inside an operand means the line was split in
    // the wrong place.
    for (const std::string& operand : op.operands)
      if (operand.empty() || operand.size() > static_cast<size_t>(EPD_OPERAND_MAX) ||
          operand.find(';') != std::string::npos)
        harness_fail("operand");
  }
}

// As the runner does with "bm" and "am": SAN first, then coordinates.
void parse_moves(board* b, const epd_record* r) {
  // With the side not to move in check, the king could be taken, and moves are not parsed in such
  // a position.
  if (in_check(b, 1 - b->side_to_move)) return;
  const board before = *b;
  for (const epd_operation& op : r->operations) {
    if (strcmp(op.op_code, "bm") != 0 && strcmp(op.op_code, "am") != 0) continue;
    for (const std::string& operand : op.operands) {
      char* text = harness_text(reinterpret_cast<const uint8_t*>(operand.data()), operand.size());
      move m{};
      // Coordinates are tried when SAN fails. Both may refuse, since an operand can be any text;
      // what counts is the unchanged board.
      if (!parse_san(text, b, &m)) parse_coordinate_move(operand.c_str(), b, &m);
      free(text);
      if (board_compare(&before, b)) harness_fail("move parsing changed the board");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  harness_init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static board b;
  harness_reset(&b, 0);
  const board before = b;
  char* line = harness_text(data, size);
  epd_record* r = parse_epd(&b, line);
  // Freed before the record is used, so a record still pointing into the text would show up as a
  // use after free under the sanitizers.
  free(line);
  // An unchanged board passes at once, which covers a refused line as well as one that sets up the
  // same position again.
  if (board_compare(&before, &b) && !harness_board_ok(&b, true))
    harness_fail("EPD position gives an inconsistent board");
  if (r) {
    check_record(r);
    parse_moves(&b, r);
    free_epd(r);
  }
  return 0;
}

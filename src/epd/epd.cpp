#include "epd/epd.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/fen.h"
#include "search/repetition.h"

namespace {

constexpr size_t FIELD_LIMIT = 95;  // each position field is shorter

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// At most one character left: nothing that could hold an operation.
bool nearly_done(const char* p) { return p[0] == '\0' || p[1] == '\0'; }

const char* skip_blanks(const char* p) {
  while (*p == ' ') p++;
  return p;
}

// Operands of the operation whose text starts at p (just after the op_code's
// blank): one or more words or a final quoted text, ending at its semicolon.
// Counts them without copying when out is null. Sets *end past the
// semicolon. false when the structure is broken.
bool scan_operands(const char* p, std::vector<std::string>* out, int* count, const char** end,
                   bool* too_long) {
  *count = 0;
  *too_long = false;
  for (;;) {
    size_t len;
    const char* text;
    const char* after;
    if (*p == '"') {
      // A quoted text runs to the next quote, which the semicolon follows.
      text = p + 1;
      len = strcspn(text, "\";");
      if (text[len] != '"' || len == 0 || text[len + 1] != ';') return false;
      after = text + len + 1;
    } else {
      text = p;
      len = strcspn(text, " ;");
      if (len == 0 || text[len] == '\0') return false;
      after = text + len;
    }
    if (out) {
      if (len > static_cast<size_t>(EPD_OPERAND_MAX)) {
        *too_long = true;
        return false;
      }
      out->emplace_back(text, len);
    }
    ++*count;
    if (*after == ';') {
      *end = after + 1;
      return true;
    }
    p = after + 1;  // the single blank between operands
  }
}

}  // namespace

epd_record* parse_epd_operations(const char* text) {
  // 1. Leading blanks, and one semicolon with its blanks.
  const char* start = skip_blanks(text);
  if (*start == ';') start = skip_blanks(start + 1);
  if (nearly_done(start)) {
    printf("No operations for EPD entry.\n");
    return nullptr;
  }

  // 2. Count the operations.
  int operations = 0;
  for (const char* p = start;;) {
    if (*p == ';') break;
    const char* semicolon = strchr(p, ';');
    if (!semicolon) {
      printf("EPD operation not ended with semicolon.\n");
      return nullptr;
    }
    operations++;
    p = skip_blanks(semicolon + 1);
    if (*p == '\n' || *p == '\r' || nearly_done(p)) break;
  }
  if (operations == 0) {
    printf("No operations for EPD entry.\n");
    return nullptr;
  }

  // 3. No operand may hold a semicolon.
  int semicolons = 0;
  for (const char* p = start; *p; p++) semicolons += *p == ';';
  if (semicolons != operations) {
    printf("Malformed EPD entry.\n");
    return nullptr;
  }

  epd_record* record = new epd_record;
  record->count = operations;
  record->operations.resize(static_cast<size_t>(operations));
  const char* p = start;
  for (epd_operation& op : record->operations) {
    // 4. The op_code.
    p = skip_blanks(p);
    const size_t len = strcspn(p, " ;");
    if (len > static_cast<size_t>(EPD_OP_CODE_MAX)) {
      printf("EPD op_code to large.\n");
      free_epd(record);
      return nullptr;
    }
    if (len == 0 || p[len] == '\0') {
      printf("Malformed EPD entry.\n");
      free_epd(record);
      return nullptr;
    }
    if (!is_letter(p[0])) {
      printf("Malformed EPD entry (op_pos = %d, row = %s).\n", static_cast<int>(p - text), p);
      free_epd(record);
      return nullptr;
    }
    memcpy(op.op_code, p, len);
    op.op_code[len] = '\0';
    p += len;

    // 5. Operands: counted, then copied.
    op.operand_count = 0;
    if (*p == ';') {
      p++;
      continue;
    }
    int counted = 0;
    const char* end = nullptr;
    bool too_long = false;
    if (!scan_operands(p + 1, nullptr, &counted, &end, &too_long)) {
      printf("Malformed EPD entry.\n");
      free_epd(record);
      return nullptr;
    }
    op.operands.reserve(static_cast<size_t>(counted));
    if (!scan_operands(p + 1, &op.operands, &counted, &end, &too_long)) {
      printf("EPD format error: Operand too long.\n");
      free_epd(record);
      return nullptr;
    }
    op.operand_count = counted;
    p = end;
  }

  // 6.
  return record;
}

epd_record* parse_epd(board* b, const char* line) {
  // 1. Keep the whole board for a rejected position.
  board nb = *b;

  // 2. Four fields at single blanks.
  char fields[4][FIELD_LIMIT + 1] = {};
  const char* p = line;
  for (int i = 0; i < 4; i++) {
    const size_t len = strcspn(p, " ");
    if (len >= FIELD_LIMIT) return nullptr;
    memcpy(fields[i], p, len);
    p += len;
    if (i < 3) {
      if (p[0] != ' ' || p[1] == '\0') return nullptr;
      p++;
    }
  }
  const char* field[4] = {fields[0], fields[1], fields[2], fields[3]};

  // 3., 4. The position, or the board as it was. An EPD record has no clocks.
  if (!read_position_fields(&nb, field[0], field[1], field[2], field[3])) return nullptr;
  nb.fifty_move_countdown = 100;
  nb.half_move_number = 0;
  *b = nb;

  // 5. The new position enters the repetition list; then the operations.
  check_repetition(b);
  return parse_epd_operations(p);
}

void free_epd(epd_record* record) { delete record; }

bool same_move(const move* a, const move* b) {
  return a->from_square == b->from_square && a->to_square == b->to_square &&
         a->moving_piece == b->moving_piece;
}

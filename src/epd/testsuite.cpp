#include "epd/testsuite.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "base/log.h"
#include "base/settings.h"
#include "board/attacks.h"
#include "board/fen.h"
#include "board/legal.h"
#include "board/notation.h"
#include "board/tables.h"
#include "epd/epd.h"
#include "search/iterate.h"
#include "search/perft.h"
#include "search/picker.h"
#include "search/report.h"
#include "search/root.h"
#include "search/time.h"

namespace {

constexpr int LINE_BUFFER = 1050;
constexpr int LINE_ROOM = 1024;  // 1023 characters and the terminator
constexpr int TEXT_BUFFER = 200;
constexpr int DEEPEST_PERFT = 3;

struct suite_counters {
  int positions = 0;
  int solved = 0;
  int unsolved = 0;
  int parse_errors = 0;
};

// Reads a decimal integer at the start of text as "%d" would, but refuses
// a value outside int instead of leaving it undefined.
bool read_int(const char* text, int* value) {
  char* end;
  errno = 0;
  const long v = strtol(text, &end, 10);
  if (end == text || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
  *value = static_cast<int>(v);
  return true;
}

// The depth of a perft operation: "D" and a number.
bool perft_depth(const char* op_code, int* depth) {
  return op_code[0] == 'D' && read_int(op_code + 1, depth);
}

// "%s: " for the first operand of every "id" operation.
void log_ids(const epd_record* record) {
  for (const epd_operation& op : record->operations) {
    if (strcmp(op.op_code, "id") != 0 || op.operand_count < 1) continue;
    char text[EPD_OPERAND_MAX + 8];
    snprintf(text, sizeof text, "%s: ", op.operands[0].c_str());
    log_testsuite(text);
  }
}

// Reads the next line into line; false at the end of the file. A line with
// more characters than the buffer holds is consumed whole and reported
// through *overlong.
bool read_line(FILE* f, char* line, bool* overlong) {
  *overlong = false;
  if (!fgets(line, LINE_ROOM, f)) return false;
  const size_t len = strlen(line);
  if (len == 0 || line[len - 1] == '\n') return true;
  int c = fgetc(f);
  if (c == EOF || c == '\n') return true;
  *overlong = true;
  while (c != EOF && c != '\n') c = fgetc(f);
  return true;
}

// A perft position: every operation is "D<depth> <count>".
void run_perft_position(board* b, const epd_record* record, suite_counters* n) {
  print_board(b);
  log_ids(record);
  for (const epd_operation& op : record->operations) {
    // 1. Depth and expected count.
    int depth = 0;
    int expected = 0;
    if (!perft_depth(op.op_code, &depth)) {
      log_testsuite("Unparsable operation.\n");
      n->parse_errors++;
      return;
    }
    if (op.operand_count < 1) {
      log_testsuite("No operands.\n");
      n->parse_errors++;
      return;
    }
    if (!read_int(op.operands[0].c_str(), &expected)) {
      log_testsuite("Unparsable operand.\n");
      n->parse_errors++;
      return;
    }
    // perft needs at least one ply: such an operation is a faulty one.
    if (depth < 1) {
      printf("Faulty depth specified.\n");
      log_testsuite("Unparsable operation.\n");
      n->parse_errors++;
      return;
    }

    // 2. Run the shallow ones.
    printf("Perft to depth %d ...", depth);
    if (depth > DEEPEST_PERFT) {
      printf("skipped (limited depth).\n");
      continue;
    }
    const int nodes = perft(b, depth);
    printf("done.\n");
    if (nodes != expected) {
      log_testsuite("Unsolved.\n");
      n->unsolved++;
      return;
    }
  }
  // 3.
  log_testsuite("Solved.\n");
  n->solved++;
}

// Parses operand as a move in b (SAN first, then coordinates).
bool read_move(board* b, const std::string& operand, move* m) {
  char text[EPD_OPERAND_MAX + 1];
  snprintf(text, sizeof text, "%s", operand.c_str());
  *m = move{};
  if (parse_san(text, b, m)) return true;
  *m = move{};
  return parse_coordinate_move(operand.c_str(), b, m) != 0;
}

// Any legal move at all, and no king en prise: what the search needs.
bool searchable(board* b, const root_move_entry* list, int count) {
  for (int i = 0; i < count; i++) {
    move m{};
    m.from_square = static_cast<int8_t>(first_bit(list[i].from_bit));
    m.to_square = static_cast<int8_t>(first_bit(list[i].to_bit));
    m.moving_piece = static_cast<int8_t>(list[i].type);
    m.move_type = static_cast<uint8_t>(list[i].move_type);
    if (is_legal_move(&m, b)) return true;
  }
  return false;
}

// A best-move position: search, then the first "bm" or "am" decides.
void run_search_position(board* b, const epd_record* record, suite_counters* n) {
  print_board(b);
  printf("Thinking...\n");

  // The root list refuses a capturable king fatally, and the report a
  // position without a legal move: both are faults of the line.
  const int side = b->side_to_move;
  const bool king_en_prise =
      (attackers_of(b, first_bit(b->piece[1 - side][KING])) & b->all_pieces[side]) != 0;
  root_move_entry* list = nullptr;
  int count = 0;
  if (!king_en_prise) build_root_move_list(b, &list, &count);
  if (king_en_prise || !searchable(b, list, count)) {
    free_root_move_list(list);
    printf("No legal move to search in this position.\n");
    log_testsuite("No legal move to search.\n");
    n->parse_errors++;
    return;
  }

  int depth_reached = 0;
  int64_t nodes_last = 0;
  int64_t nodes_earlier = 0;
  start_engine_clock();
  iterative_deepening(b, list, count, max_depth, MODE_THINK, &depth_reached, &nodes_last,
                      &nodes_earlier, 0);
  stop_engine_clock();
  move found{};
  search_report(b, list, count, &found, 0, nodes_last, nodes_earlier);
  char text[TEXT_BUFFER];
  move_to_text(&found, text);
  printf("Best move according to search: %s\n", text);
  log_ids(record);

  const epd_operation* decider = nullptr;
  for (const epd_operation& op : record->operations) {
    if (strcmp(op.op_code, "bm") == 0 || strcmp(op.op_code, "am") == 0) {
      decider = &op;
      break;
    }
  }
  if (!decider) {
    log_testsuite("No move operations found.\n");
    return;
  }

  const bool best_move = strcmp(decider->op_code, "bm") == 0;
  for (const std::string& operand : decider->operands) {
    move m;
    if (!read_move(b, operand, &m)) {
      log_testsuite("Unparsable move.\n");
      n->parse_errors++;
      return;
    }
    move_to_text(&m, text);
    if (best_move) {
      printf("Best move according to epd: %s\n", text);
      if (same_move(&m, &found)) {
        log_testsuite("Solved.\n");
        n->solved++;
        return;
      }
    } else {
      printf("Avoid move according to epd: %s\n", text);
      if (same_move(&m, &found)) {
        log_testsuite("Unsolved.\n");
        n->unsolved++;
        return;
      }
    }
  }
  if (best_move) {
    log_testsuite("Unsolved.\n");
    n->unsolved++;
  } else {
    log_testsuite("Solved.\n");
    n->solved++;
  }
}

}  // namespace

void log_testsuite(const char* text) {
  FILE* f = open_log("log.testsuite");
  if (!f) return;
  fputs(text, f);
  fclose(f);
}

void run_testsuite(board* b, const char* line) {
  // 1. No pondering; ten seconds a position, kept after the run.
  const int saved_ponder = ponder_enabled;
  ponder_enabled = 0;
  fixed_time = 1;
  fixed_move_time = 10000;

  // 2.
  const char* name = strlen(line) >= 10 ? line + 10 : "";
  char text[TEXT_BUFFER];
  printf("Opening file %s\n", name);
  snprintf(text, sizeof text, "Testsuite: %s (%s)\n", name, "0.80 ZQ");
  log_testsuite(text);

  // 3., 4. Position by position.
  suite_counters n;
  FILE* f = fopen(name, "r");
  if (!f) {
    printf("File could not be opened.\n");
    log_testsuite("File could not be opened.\n");
  } else {
    char buffer[LINE_BUFFER];
    bool overlong = false;
    while (read_line(f, buffer, &overlong)) {
      if (strlen(buffer) <= 5 && !overlong) continue;
      n.positions++;
      if (overlong) {
        // Its parts are no lines of their own: the whole line is refused.
        printf("EPD entry not parsable (line longer than %d characters).\n", LINE_ROOM - 1);
        log_testsuite("EPD entry not parsable.\n");
        write_log(buffer);
        n.parse_errors++;
        continue;
      }

      // 4.1
      epd_record* record = parse_epd(b, buffer);
      clear_move_history();

      // 4.2
      if (!record) {
        printf("EPD entry not parsable (%s).\n", buffer);
        log_testsuite("EPD entry not parsable.\n");
        write_log(buffer);  // with its newline, as read
        n.parse_errors++;
        continue;
      }

      // 4.3, 4.4
      int depth;
      if (perft_depth(record->operations[0].op_code, &depth))
        run_perft_position(b, record, &n);
      else
        run_search_position(b, record, &n);

      // 4.5
      free_epd(record);
    }
    // 5.
    fclose(f);
  }
  printf("positions = %d\n", n.positions);

  // 6. Summary.
  log_testsuite("\nSummary:\n--------\n");
  snprintf(text, sizeof text, "Total positions: %d\n", n.positions);
  log_testsuite(text);
  snprintf(text, sizeof text, "Solved positions: %d\n", n.solved);
  log_testsuite(text);
  snprintf(text, sizeof text, "Unsolved positions: %d\n", n.unsolved);
  log_testsuite(text);
  if (n.parse_errors > 0) {
    snprintf(text, sizeof text, "Parse errors: %d\n", n.parse_errors);
    log_testsuite(text);
  }
  log_testsuite("---------------------------------------------\n\n\n");

  // 7.
  ponder_enabled = saved_ponder;
}

// What "log.testsuite" holds after a run of suites/testsuite_cases.epd.
#pragma once

#include <string>

// Builds the closing block from counts the caller supplies; nothing checks that they add up.
inline std::string suite_summary(int total, int solved, int unsolved, int parse_errors) {
  std::string s = "\nSummary:\n--------\nTotal positions: " + std::to_string(total) +
                  "\nSolved positions: " + std::to_string(solved) +
                  "\nUnsolved positions: " + std::to_string(unsolved) + "\n";
  // The line is left out altogether when there are no parse errors, rather than printed with a
  // zero.
  if (parse_errors) s += "Parse errors: " + std::to_string(parse_errors) + "\n";
  return s + "---------------------------------------------\n\n\n";
}

inline std::string cases_log(const std::string& file) {
  // The file name is printed just as passed in. Entries with an id start with it; the others show
  // only their result.
  std::string log = "Testsuite: " + file + " (0.80 ZQ)\n" +
                    "bm.solved: Solved.\n"
                    "am.solved: Solved.\n"
                    "am.unsolved: Unsolved.\n"
                    "bm.unsolved: Unsolved.\n"
                    "bm.coordinates: Solved.\n"
                    "Unsolved.\n"
                    "bm.unparsable: Unparsable move.\n"
                    "no.move.operation: No move operations found.\n"
                    "Solved.\n"
                    "perft.with-id: Unparsable operation.\n"
                    "Unsolved.\n"
                    "No operands.\n"
                    "Unparsable operand.\n"
                    "Unparsable operand.\n"
                    "Unparsable operation.\n";
  // Two kings, no operations, no semicolon, quoted semicolon, long op_code,
  // digit op_code, long operand, and the six-character line "12345".
  for (int i = 0; i < 8; i++) log += "EPD entry not parsable.\n";
  // Fifteen result lines and eight rejected entries make 23. Four solved, four unsolved and 14
  // parse errors make 22, so one entry counts only towards the total.
  return log + suite_summary(23, 4, 4, 14);
}

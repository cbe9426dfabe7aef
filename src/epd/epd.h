// EPD records: a position and its operations, read from one line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/move.h"

constexpr int EPD_OP_CODE_MAX = 15;
constexpr int EPD_OPERAND_MAX = 255;

struct epd_operation {
  char op_code[EPD_OP_CODE_MAX + 1];
  int32_t operand_count;
  std::vector<std::string> operands;  // operand_count texts, quotes removed
};

struct epd_record {
  int32_t count;  // at least 1
  std::vector<epd_operation> operations;
};

// Sets b from the four position fields of line and answers its operations.
// nullptr when the line is rejected: a rejected position leaves b exactly as
// it was (nothing printed); rejected operations leave the new position on b.
epd_record* parse_epd(board* b, const char* line);

// Reads the operations text; prints a message and answers nullptr on a fault.
epd_record* parse_epd_operations(const char* text);

void free_epd(epd_record* record);

// Same from-square, to-square and moving piece (the promotion piece is not
// compared).
bool same_move(const move* a, const move* b);

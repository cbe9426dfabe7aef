// Test-only oracles for move generation: a legal perft with per-node checks,
// a slow exchange evaluator, a SAN writer and a from-scratch board recount.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/move.h"

// Tables and Zobrist keys (fixed seed) and the game record for set-up.
void movegen_test_init();

// A board set up by the program's own FEN reader; fails the test on a bad text.
board movegen_board(const char* fen);

// Which checks the perft runs at every node, on top of counting.
struct oracle_checks {
  bool restore = false;   // make + unmake gives back every field but the scratch
  bool recount = false;   // incremental fields agree with a recount after make
  bool evasions = false;  // in check: next_evasion's legal moves = generate_moves'
  bool exchange = false;  // static_exchange = the slow exchange on every capture
  int san_plies = -1;     // parse_san reads back the SAN of every legal move
                          // at nodes up to this ply
};

struct oracle_tally {
  uint64_t leaves = 0;
  uint64_t check_nodes = 0;  // nodes compared with next_evasion
  uint64_t exchanges = 0;    // captures compared with the slow exchange
  uint64_t san_moves = 0;    // SAN texts read back
  uint64_t faults = 0;
  std::vector<std::string> first_faults;  // the first few, for the report
};

// Legal leaf count: generate, expand targets (queen promotion into all four),
// make, in-check test, unmake.
uint64_t oracle_perft(board* b, int depth, const oracle_checks& checks, oracle_tally* tally);

// The legal moves of the side to move with all four promotions.
std::vector<move> legal_moves(board* b);

// Every move next_evasion hands out, in order (pseudo-legal).
std::vector<move> evasion_sequence(board* b);

// SAN of a legal move, with "+" or "#" when it checks or mates.
std::string san_text(board* b, const move& m);

// Slow exchange: recomputes the attackers by walking rays over the board with
// the squares of the capturers taken out.
int slow_exchange(const board& b, int s, int victim_value, uint64_t excluded, int* first_square,
                  int* first_type);

// "" when the incremental fields match a recount, else the first mismatch.
std::string recount_fault(const board& b);

// A position of a perft suite in suites/ with its deepest count of at most
// the leaves asked for (depth 0 when none is that small).
struct suite_position {
  std::string fen;
  int depth;
  uint64_t leaves;
};
std::vector<suite_position> perft_suite(const char* file, uint64_t max_leaves);

// Packs from, to, piece and move_type for comparisons.
inline uint32_t move_key(const move& m) {
  return uint32_t(uint8_t(m.from_square)) | uint32_t(uint8_t(m.to_square)) << 8 |
         uint32_t(uint8_t(m.moving_piece)) << 16 | uint32_t(m.move_type) << 24;
}

// Runs the rest of a test in a fresh temporary working directory (the code
// under test appends to log.info there); back to the old one at the end.
class movegen_temp_cwd {
 public:
  movegen_temp_cwd();
  ~movegen_temp_cwd();
  movegen_temp_cwd(const movegen_temp_cwd&) = delete;
  movegen_temp_cwd& operator=(const movegen_temp_cwd&) = delete;
  // Contents of a file in the temporary directory ("" when missing).
  std::string read(const char* name) const;

 private:
  std::string old_;
  std::string dir_;
};

// The legal move generator of the fast perft against the make-and-test one,
// node by node, and its leaf counts against the published and Stockfish ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "board/attacks.h"
#include "board/count.h"
#include "board/makemove.h"
#include "support/movegen_oracle.h"

namespace {

std::vector<uint32_t> keys_of(const move* moves, int n) {
  std::vector<uint32_t> keys;
  for (int i = 0; i < n; i++) keys.push_back(move_key(moves[i]));
  std::sort(keys.begin(), keys.end());
  return keys;
}

// At every node of the tree: the same moves as pseudo-legal generation with
// make and the check test, the count without a list the same, the board as it was.
void compare_tree(board* b, int depth, const std::string& fen, uint64_t* nodes) {
  ++*nodes;
  move moves[LEGAL_MOVES_MAX];
  const int n = generate_legal_moves(b, moves);
  const std::vector<move> expected = legal_moves(b);
  ASSERT_EQ(keys_of(moves, n), keys_of(expected.data(), static_cast<int>(expected.size()))) << fen;
  ASSERT_EQ(count_legal_moves(b), n) << fen;
  if (depth <= 1) return;
  for (int i = 0; i < n; i++) {
    const board before = *b;
    fill_undo(b, &moves[i]);
    make_move(b, &moves[i], 0);
    compare_tree(b, depth - 1, fen, nodes);
    unmake_move(b, &moves[i], 0);
    ASSERT_EQ(std::memcmp(&before, b, offsetof(board, king_attack_on)), 0) << fen;
  }
}

// Every node of small trees of both perft suites: checks, pins, en passant
// beside pins on the rank, promotions, every castling shape.
TEST(LegalMoves, SameAsMakeAndTestAtEveryNode) {
  uint64_t nodes = 0;
  for (const char* file : {"perft.epd", "chess960_perft.epd"})
    for (const suite_position& p : perft_suite(file, 20000)) {
      if (p.depth == 0) continue;
      board b = movegen_board(p.fen.c_str());
      compare_tree(&b, p.depth, p.fen, &nodes);
    }
  EXPECT_GT(nodes, 100000u);
}

// Leaf counts up to a few million leaves a position, and every Chess960
// start position to depth 3.
TEST(LegalMoves, LeafCountsOfThePerftSuites) {
  int positions = 0;
  for (const char* file : {"perft.epd", "chess960_perft.epd", "chess960.epd"}) {
    const uint64_t most = std::strcmp(file, "chess960.epd") == 0 ? 10000 : 3000000;
    for (const suite_position& p : perft_suite(file, most)) {
      board b = movegen_board(p.fen.c_str());
      ASSERT_GT(p.depth, 0) << p.fen;
      EXPECT_EQ(leaf_count(&b, p.depth), p.leaves) << p.fen << " depth " << p.depth;
      positions++;
    }
  }
  EXPECT_EQ(positions, 126 + 28 + 960);
  board b = movegen_board("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  EXPECT_EQ(leaf_count(&b, 0), 1u);
}

}  // namespace

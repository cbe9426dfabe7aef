// Nanoseconds per evaluate (full window) over every node of fixed perft
// trees. The nodes are collected first, then evaluated in tree order.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/tables.h"
#include "eval/eval_tables.h"
#include "eval/eval_thread.h"
#include "eval/evaluate.h"
#include "eval/pawns.h"
#include "search/hash.h"

namespace {

// Whole boards from a few fixed trees are copied into one vector, and only the repeated evaluate
// calls over that vector are timed. board_from builds each root, collect walks down from it by
// making and unmaking moves, and main sets up the tables first, then fills the vector, runs the
// rounds and prints the mean. Since every node is a full copy, move generation stays outside the
// measured time.
struct tree {
  const char* fen;
  int depth;
};

const tree trees[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 3},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 3},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4},
};

// Placement, side and castling of a well-formed FEN; enough for fixed trees.
board board_from(const char* fen) {
  board b{};
  for (auto& t : b.boardarr) t = EMPTY;
  const char* p = fen;
  // s follows FEN order, so a8 is square 0 and h1 is square 63. A digit skips that many squares; a
  // slash adds nothing, as the rank before it has already filled eight.
  for (int s = 0; *p && *p != ' '; p++) {
    if (*p == '/') continue;
    if (*p >= '1' && *p <= '8') {
      s += *p - '0';
      continue;
    }
    const char* letters = "pnbrqk";
    // Setting bit 0x20 lower-cases a letter: 'N' becomes 'n', differs from the original and so is
    // WHITE. Its index in letters, here 1, is the piece number.
    const char lower = static_cast<char>(*p | 0x20);
    put_piece(&b, lower == *p ? BLACK : WHITE, static_cast<int>(strchr(letters, lower) - letters),
              s++);
  }
  // p stands on the space after the placement, so p[1] is the side and p + 3 the first castling
  // letter.
  b.side_to_move = p[1] == 'b' ? BLACK : WHITE;
  for (p += 3; *p && *p != ' '; p++) {
    if (*p == 'K') b.castling[WHITE] |= CASTLE_KINGSIDE;
    if (*p == 'Q') b.castling[WHITE] |= CASTLE_QUEENSIDE;
    if (*p == 'k') b.castling[BLACK] |= CASTLE_KINGSIDE;
    if (*p == 'q') b.castling[BLACK] |= CASTLE_QUEENSIDE;
  }
  b.fifty_move_countdown = 100;
  return b;
}

void collect(board* b, int depth, std::vector<board>* out) {
  // Stored before the depth test, so inner nodes are measured as well as leaves.
  out->push_back(*b);
  if (depth == 0) return;
  move_list_entry list[MOVE_LIST_SIZE];
  int count = 0;
  if (generate_moves(b, list, &count) < 0) return;
  const int mover = b->side_to_move;
  for (int i = 0; i < count; i++) {
    for (bitboard t = list[i].targets; t; t &= t - 1) {
      move m{};
      m.from_square = static_cast<int8_t>(first_bit(list[i].from_bit));
      m.to_square = static_cast<int8_t>(first_bit(t));
      m.moving_piece = static_cast<int8_t>(list[i].type);
      m.move_type = classify_move(b, &m);
      make_move(b, &m, depth);
      // Generated moves may leave the mover's own king in check, so legality is tested after the
      // move is made. An illegal one is not descended into, but must still be unmade.
      if (!in_check(b, mover)) collect(b, depth - 1, out);
      unmake_move(b, &m, depth);
    }
  }
}

}  // namespace

int main() {
  srand(1);
  init_tables();
  init_eval_tables();
  alloc_hash_tables();

  std::vector<board> nodes;
  for (const tree& t : trees) {
    board b = board_from(t.fen);
    collect(&b, t.depth, &nodes);
  }

  const int rounds = 10;
  // Summing the scores keeps the calls from being optimised away, and shows whether two builds
  // evaluate alike.
  long long checksum = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int r = 0; r < rounds; r++)
    for (board& b : nodes) checksum += evaluate(&b, -1000000, 1000000);
  const auto stop = std::chrono::steady_clock::now();

  const double ns = std::chrono::duration<double, std::nano>(stop - start).count();
  const double calls = static_cast<double>(nodes.size()) * rounds;
  printf("eval bench: %zu nodes x %d rounds, checksum %lld\n", nodes.size(), rounds, checksum);
  printf("pawn hash: %u probes, %u hits\n", eval_state.pawn_hash_probes, eval_state.pawn_hash_hits);
  printf("%.1f ns per evaluate\n", ns / calls);
  free_hash_tables();
  return 0;
}

// A move typed as coordinates or SAN against a set of positions: the board is
// never changed, and whatever is accepted as legal is a move of the position.
#include <cstdlib>
#include <cstring>

#include "board/fen.h"
#include "board/legal.h"
#include "board/notation.h"
#include "board/selftest.h"
#include "harness.h"
#include "search/root.h"

namespace {

// One input byte chooses a position and the remaining bytes become text for both move parsers. The
// root move list, built before any parsing, is the reference: a parsed move that is_legal_move
// accepts must have its squares in it. The coordinate parser may return an illegal move, while a
// SAN answer must be legal. The board is compared with its copy after each parser, so a change is
// blamed on the right one.
const char* const positions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1",
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N w - - 0 1",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "N3N3/8/8/8/N7/8/8/4K2k w - - 0 1",
    "R6R/8/8/8/8/2k5/8/R3K3 w - - 0 1",
    "3k4/8/8/8/Q3Q3/8/8/Q3K3 w - - 0 1",
    "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",
    "4k3/8/8/8/8/8/4q3/4K3 w - - 0 1",
    "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",
    // Chess960: the king takes its rook (b1a1) or steps to the same square.
    "4k3/8/8/8/8/8/8/RK6 w A - 0 1",
    "1r3kr1/pppppppp/8/8/8/8/PPPPPPPP/1R3KR1 b GBgb - 0 1",
};
constexpr int position_count = sizeof positions / sizeof positions[0];

// Only the two squares are compared, so promotions to different pieces on the same squares count
// as the same move. Both squares must lie in 0 to 63, or the shifts are undefined.
bool in_root_list(const root_move_entry* list, int count, const move& m) {
  for (int i = 0; i < count; i++)
    if (list[i].from_bit == (1ULL << m.from_square) && list[i].to_bit == (1ULL << m.to_square))
      return true;
  return false;
}

// The range test has to come first, as the legality test and the shifts in in_root_list use the
// squares. An illegal move within range passes without complaint.
void check_legal(board* b, move m, const root_move_entry* list, int count, const char* what) {
  if (m.from_square < 0 || m.from_square > 63 || m.to_square < 0 || m.to_square > 63)
    harness_fail(what);
  if (is_legal_move(&m, b) && !in_root_list(list, count, m)) harness_fail(what);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  harness_init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static board b;
  // Without a first byte there is no position to pick, and size - 1 below would wrap around.
  if (size < 1) return 0;
  harness_reset(&b, 0);
  // The remainder keeps any byte inside the table: 37 % 16 is 5, the position with en passant on
  // f6.
  if (!set_board_from_fen(&b, positions[data[0] % position_count])) harness_fail("fixture FEN");
  const board before = b;
  root_move_entry* list = nullptr;
  int count = 0;
  build_root_move_list(&b, &list, &count);

  char* text = harness_text(data + 1, size - 1);
  move m{};
  if (parse_coordinate_move(text, &b, &m))
    check_legal(&b, m, list, count, "coordinate move outside the move list");
  if (board_compare(&before, &b)) harness_fail("coordinate parsing changed the board");
  // A fresh move, so nothing the coordinate parser filled in can carry over into the SAN result.
  move s{};
  if (parse_san(text, &b, &s)) {
    if (!is_legal_move(&s, &b)) harness_fail("SAN answered an illegal move");
    check_legal(&b, s, list, count, "SAN move outside the move list");
  }
  if (board_compare(&before, &b)) harness_fail("SAN parsing changed the board");
  // Freed only now because both parsers read the same text.
  free(text);
  free_root_move_list(list);
  return 0;
}

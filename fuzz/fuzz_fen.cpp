// FEN set-up: a refused text changes nothing; an accepted one gives a board
// whose redundant parts agree and on which the move machinery is safe.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/settings.h"
#include "board/attacks.h"
#include "board/fen.h"
#include "board/legal.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/selftest.h"
#include "eval/evaluate.h"
#include "game/record.h"
#include "game/result.h"
#include "harness.h"
#include "search/root.h"

namespace {

// Fuzzed text is offered to set_board_from_fen, and harness_fail reports the first broken
// expectation. After a refusal the board and the repetition list are compared with copies taken
// beforehand. After an acceptance the board must be consistent; then check_moves makes and unmakes
// every generated move, and evaluate and check_game_end run on the result. check_moves relies on
// its caller having turned away positions where the king can be taken.
void check_moves(board* b) {
  const board before = *b;
  move_list_entry list[MOVE_LIST_SIZE];
  int count = 0;
  if (generate_moves(b, list, &count) != 0) harness_fail("generator sees a king capture");
  int expanded = 0;
  for (int i = 0; i < count; i++) {
    for (bitboard t = list[i].targets; t; t &= t - 1) {
      move m{};
      m.from_square = static_cast<int8_t>(__builtin_ctzll(list[i].from_bit));
      m.to_square = static_cast<int8_t>(__builtin_ctzll(t));
      m.moving_piece = static_cast<int8_t>(list[i].type);
      m.move_type = classify_move(b, &m);
      // Counts every generated move, legal or not, because the root list compared below is
      // expected to hold the same unfiltered set.
      expanded++;
      // The answer is not used; the call is there to exercise the legality test on each move.
      is_legal_move(&m, b);
      make_move(b, &m, 0);
      if (!harness_board_ok(b, false)) harness_fail("make_move broke the board");
      unmake_move(b, &m, 0);
      // Comparing after each move ties a difference to the move that caused it and keeps the next
      // one starting from the original position.
      if (board_compare(&before, b)) harness_fail("unmake_move did not restore the board");
    }
  }
  root_move_entry* root = nullptr;
  int root_count = 0;
  build_root_move_list(b, &root, &root_count);
  free_root_move_list(root);
  if (root_count != expanded) harness_fail("root list and generator disagree");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  harness_init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static board b;
  // The size test comes first because empty input has no data[0]. A leading 'x' selects the other
  // reset variant and still stays part of the text.
  harness_reset(&b, size > 0 && data[0] == 'x');
  const board before = b;
  // The entries themselves are copied, since a mere pointer would end up comparing the live list
  // with itself.
  const std::vector<repetition_entry> list(thread_state.repetition_list, thread_state.repetition_list + thread_state.repetition_list_size);
  const int list_size = thread_state.repetition_list_size;

  char* text = harness_text(data, size);
  const bool accepted = set_board_from_fen(&b, text);
  free(text);

  if (!accepted) {
    if (board_compare(&before, &b)) harness_fail("refused FEN changed the board");
    // The sizes are compared first, so memcmp runs only when both lists have the same length.
    if (list_size != thread_state.repetition_list_size ||
        memcmp(list.data(), thread_state.repetition_list, list.size() * sizeof(repetition_entry)) != 0)
      harness_fail("refused FEN touched the repetition list");
    return 0;
  }
  if (!harness_board_ok(&b, true)) harness_fail("accepted FEN gives an inconsistent board");
  print_board(&b);
  // A position whose side to move can take the king is the callers' to refuse.
  if (in_check(&b, 1 - b.side_to_move)) return 0;
  check_moves(&b);
  evaluate(&b, -1000000, 1000000);
  check_game_end(&b);
  return 0;
}

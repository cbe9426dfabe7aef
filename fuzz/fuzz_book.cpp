// The book reader on a fuzzed "openings.bok": the first byte picks how far a
// game has gone (or a game set up from FEN), the rest is the file.
#include <cstdio>

#include "board/fen.h"
#include "board/legal.h"
#include "board/notation.h"
#include "game/book.h"
#include "game/result.h"
#include "harness.h"

namespace {

const char* const game[] = {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6", "b5a4",
                            "g8f6", "e1g1", "f8e7", "f1e1", "b7b5", "a4b3", "d7d6"};
constexpr int game_length = sizeof game / sizeof game[0];

void play(board* b, const char* text) {
  move m{};
  if (!parse_coordinate_move(text, b, &m) || !is_legal_move(&m, b)) harness_fail("fixture game");
  record_move(b, &m, "Opponent's move");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  harness_init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static board b;
  if (size < 1) return 0;
  harness_reset(&b, data[0] & 0x40 ? 1 : 0);
  const int n = data[0] & 0x0f;
  if (data[0] & 0x80) {
    // A set-up position: its history is not this game's.
    set_board_from_fen(&b, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
  } else {
    for (int i = 0; i < n && i < game_length; i++) play(&b, game[i]);
  }

  FILE* f = fopen("openings.bok", "wb");
  if (!f) harness_fail("cannot write the book");
  fwrite(data + 1, 1, size - 1, f);
  fclose(f);

  int in_book = 1;
  move m{};
  if (book_move(&b, in_book, &m)) {
    if (!in_book) harness_fail("book move given while leaving the book");
    if (!is_legal_move(&m, &b)) harness_fail("illegal book move");
  } else if (in_book) {
    harness_fail("no book move but still in book");
  }
  return 0;
}

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "base/settings.h"
#include "board/legal.h"
#include "board/makemove.h"
#include "board/notation.h"
#include "game/book.h"
#include "game/record.h"
#include "game/result.h"
#include "game/turn.h"
#include "game_fixture.h"
#include "search/picker.h"
#include "support/paths.h"

namespace {

const char* const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Runs f with the working directory set to a fresh one holding book_text as the book.
template <class F>
void in_book_dir(const std::string& book_text, F f) {
  char tmpl[] = "/tmp/quelmark_bookdir_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  if (!book_text.empty()) std::ofstream(std::string(tmpl) + "/openings.bok") << book_text;
  ASSERT_EQ(chdir(tmpl), 0);
  f();
  ASSERT_EQ(chdir(old), 0);
  std::string cmd = std::string("rm -rf '") + tmpl + "'";
  ASSERT_EQ(system(cmd.c_str()), 0);
}

}  // namespace

// Every line of the shipped book must be a legal game from the start position.
TEST(ShippedBook, EveryLineIsLegal) {
  std::ifstream f(source_dir() + "/book/openings.bok");
  if (!f) GTEST_SKIP() << "book/openings.bok not written yet";
  game_test_reset();
  std::string entry;
  int entries = 0;
  while (f >> entry) {
    entries++;
    SCOPED_TRACE(entry);
    ASSERT_LE(entry.size(), static_cast<size_t>(BOOK_MAX_ENTRY));
    ASSERT_EQ(entry.size() % 4, 0u);
    ASSERT_GE(entry.size(), 32u) << "fewer than 8 half-moves";
    board b = game_board(START);
    for (size_t i = 0; i < entry.size(); i += 4) {
      const std::string text = entry.substr(i, 4);
      move m{};
      ASSERT_TRUE(parse_coordinate_move(text.c_str(), &b, &m)) << "half-move " << i / 4 + 1;
      ASSERT_TRUE(is_legal_move(&m, &b)) << text << " at half-move " << i / 4 + 1;
      make_move(&b, &m, 0);
    }
  }
  EXPECT_LE(entries, BOOK_MAX_ENTRIES);
}

TEST(BookMove, FollowsTheGameAndLeavesForGood) {
  game_test_reset();
  in_book_dir("e2e4e7e5g1f3b8c6\ne2e4e7e5f1c4\n", [] {
    srand(11);
    board b = game_board(START);
    int in_book = 1;
    move m{};
    ASSERT_EQ(book_move(&b, in_book, &m), 1);
    EXPECT_EQ(in_book, 1);
    char text[8];
    move_to_text(&m, text);
    EXPECT_STREQ(text, "e2e4");
    play_moves(&b, "e2e4 e7e5");
    ASSERT_EQ(book_move(&b, in_book, &m), 1);
    move_to_text(&m, text);
    EXPECT_TRUE(std::string(text) == "g1f3" || std::string(text) == "f1c4") << text;
    play_moves(&b, "b1c3");  // out of book
    EXPECT_EQ(book_move(&b, in_book, &m), 0);
    EXPECT_EQ(in_book, 0);
  });
}

TEST(BookMove, SetUpPositionsAndBadEntriesLeaveTheBook) {
  game_test_reset();
  in_book_dir("e2e4e7e5g1f3b8c6\ne2e4e7e5e1e3\n", [] {
    move m{};
    // A position set up from FEN, even where the book would match the old record.
    board b = game_board(START);
    play_moves(&b, "e2e4 e7e5");
    board set_up = game_board("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPPKPPP/RNBQ1BNR b kq - 1 2");
    int in_book = 1;
    EXPECT_EQ(book_move(&set_up, in_book, &m), 0);
    EXPECT_EQ(in_book, 0);
    board other = game_board("4k3/8/8/8/8/8/8/4K2R w K - 0 1");
    in_book = 1;
    EXPECT_EQ(book_move(&other, in_book, &m), 0);
    EXPECT_EQ(in_book, 0);

    // An illegal book move is never played: one of the two lines is legal.
    for (int i = 0; i < 20; i++) {
      in_book = 1;
      srand(static_cast<unsigned>(i));
      const int got = book_move(&b, in_book, &m);
      char text[8];
      move_to_text(&m, text);
      if (got) {
        EXPECT_STREQ(text, "g1f3");
      } else {
        EXPECT_EQ(in_book, 0);
      }
    }
  });
  // No book file: the book is left.
  in_book_dir("", [] {
    board b = game_board(START);
    int in_book = 1;
    move m{};
    EXPECT_EQ(book_move(&b, in_book, &m), 0);
    EXPECT_EQ(in_book, 0);
  });
}

// While in book the engine does not ponder; the turn still ends by clearing
// the move history, so counts of an earlier search (a test suite) are gone.
TEST(EngineTurn, NoPonderingInBookButTheHistoryIsCleared) {
  game_test_reset();
  board b = game_board(START);  // engine Black, White to move
  const board before = b;
  thread_state.piece_history_good[WHITE][KNIGHT][45] = 7;
  thread_state.piece_history_bad[BLACK][PAWN][20] = 3;
  int started = 1, in_book = 1, ponder_done = 0;
  const std::string out =
      captured([&] { engine_turn(&b, started, max_depth, in_book, TURN_PONDER, ponder_done); });
  EXPECT_EQ(out, "");
  EXPECT_EQ(memcmp(&b, &before, sizeof b), 0);
  EXPECT_EQ(started, 1);
  EXPECT_EQ(in_book, 1);
  EXPECT_EQ(ponder_done, 0);
  EXPECT_EQ(thread_state.piece_history_good[WHITE][KNIGHT][45], 0u);
  EXPECT_EQ(thread_state.piece_history_bad[BLACK][PAWN][20], 0u);
}

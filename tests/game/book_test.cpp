#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "game/book.h"
#include "support/paths.h"

namespace {

// Appended rather than joined with +, which GCC 12 misreads as an overflow
// once the test is optimised at link time.
std::string fixture() {
  std::string path = source_dir();
  path.append("/tests/game/fixture.bok");
  return path;
}

std::string temp_book(const std::string& text) {
  char name[] = "/tmp/quelmark_book_XXXXXX";
  int fd = mkstemp(name);
  if (fd >= 0) close(fd);
  std::ofstream(name) << text;
  return name;
}

}  // namespace

TEST(BookPick, FirstMoveIsWeightedByEntries) {
  srand(7);
  std::map<std::string, int> seen;
  char next[5];
  for (int i = 0; i < 1000; i++) {
    ASSERT_EQ(book_pick(fixture().c_str(), "", 0, next), 5);
    seen[next]++;
  }
  ASSERT_EQ(seen.size(), 2u);
  // Four of the five entries begin with e2e4.
  EXPECT_GT(seen["e2e4"], 700);
  EXPECT_GT(seen["d2d4"], 100);
}

TEST(BookPick, MatchesOnlyEntriesThatContinueTheGame) {
  struct Case {
    const char* game;
    int n;
    int matches;
    const char* moves;  // every possible next move
  };
  const Case cases[] = {
      {"e2e4", 1, 4, "e7e5c7c5"},
      {"e2e4e7e5", 2, 2, "g1f3"},  // the entry of exactly 8 characters has no next move
      {"e2e4e7e5g1f3", 3, 2, "b8c6g8f6"},
      {"e2e4c7c5", 2, 0, ""},
      {"d2d4d7d5", 2, 1, "c2c4"},
      {"g1f3", 1, 0, ""},
  };
  srand(3);
  for (const Case& c : cases) {
    for (int i = 0; i < 20; i++) {
      char next[5];
      EXPECT_EQ(book_pick(fixture().c_str(), c.game, c.n, next), c.matches) << c.game;
      if (c.matches) {
        EXPECT_NE(std::string(c.moves).find(next), std::string::npos) << c.game;
      }
    }
  }
}

TEST(BookPick, MissingFileAndOddEntries) {
  char next[5];
  EXPECT_EQ(book_pick("/nonexistent/openings.bok", "", 0, next), -1);

  // An entry longer than 199 characters never matches, not even at the start
  // (drawn there, it left the book at once), and is not split into pieces.
  std::string long_entry;
  for (int i = 0; i < 60; i++) long_entry += "g1f3";
  std::string path = temp_book(long_entry + "\n  \t e2e4\n");
  EXPECT_EQ(book_pick(path.c_str(), "g1f3", 1, next), 0);
  for (unsigned seed = 1; seed <= 20; seed++) {
    srand(seed);
    EXPECT_EQ(book_pick(path.c_str(), "", 0, next), 1);
    EXPECT_STREQ(next, "e2e4");
  }
  remove(path.c_str());

  // Only the first 3144 entries count.
  std::string many;
  for (int i = 0; i < BOOK_MAX_ENTRIES; i++) many += "d2d4d7d5\n";
  path = temp_book(many + "e2e4e7e5\n");
  EXPECT_EQ(book_pick(path.c_str(), "e2e4", 1, next), 0);
  EXPECT_EQ(book_pick(path.c_str(), "d2d4", 1, next), BOOK_MAX_ENTRIES);
  EXPECT_STREQ(next, "d7d5");
  remove(path.c_str());

  // A game too long for any entry reads nothing.
  const std::string game = std::string(240, 'a');
  EXPECT_EQ(book_pick(fixture().c_str(), game.c_str(), 60, next), 0);
}

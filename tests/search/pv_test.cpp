// The principal variation: collected by the search at its PV nodes, so that
// it outlives the tables, and shown without ever running on past a draw.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/legal.h"
#include "board/makemove.h"
#include "board/notation.h"
#include "board/types.h"
#include "game/result.h"
#include "search/hash.h"
#include "search/iterate.h"
#include "search/pv.h"
#include "search/repetition.h"
#include "search/time.h"
#include "support/root_search.h"
#include "support/search_fixture.h"

namespace {

// The line shown for the first root move of the best score, with the tables
// emptied first: all of it is what the search collected.
std::vector<std::string> collected_line(board* b, const root_run& r) {
  clear_hash_tables();
  std::vector<std::string> texts;
  for (const root_move_entry& e : r.list) {
    if (e.score != best_so_far) continue;
    move line[MAX_PV_LENGTH];
    const int n = principal_variation(b, root_entry_move(e), line, MAX_PV_LENGTH, r.depth);
    for (int i = 0; i < n; i++) {
      char text[8];
      move_to_text(&line[i], text);
      texts.push_back(text);
    }
    break;
  }
  return texts;
}

// Plays the coordinate moves on a copy of b; false at the first that is not legal.
bool play(board b, const std::vector<std::string>& moves, board* end) {
  for (const std::string& text : moves) {
    move m{};
    if (!parse_coordinate_move(text.c_str(), &b, &m) || !is_legal_move(&m, &b)) return false;
    make_move(&b, &m, 0);
  }
  *end = b;
  return true;
}

}  // namespace

// A forced mate's line is the whole mate, the defence included, and nothing
// after it: the last move leaves the other side checkmated.
TEST(PrincipalVariation, MateLinesRunToTheMateAndStop) {
  const struct {
    const char* fen;
    int plies;
  } cases[] = {
      {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 1},
      {"k7/8/2K5/8/8/8/8/7R w - - 0 1", 3},
      {"1k6/8/8/2K5/8/8/8/7R w - - 0 1", 5},
      {"7r/8/8/8/2k5/8/8/1K6 b - - 0 1", 5},
      {"k7/8/1K6/8/8/8/8/7R b - - 0 1", 2},  // mated: the defence, then the mate
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fen);
    board b = root_board(c.fen);
    const root_run r = run_root(&b, 20, MODE_THINK);
    const std::vector<std::string> line = collected_line(&b, r);
    ASSERT_EQ(static_cast<int>(line.size()), c.plies) << ::testing::PrintToString(line);
    board end{};
    ASSERT_TRUE(play(b, line, &end));
    EXPECT_TRUE(in_check(&end, end.side_to_move));
    EXPECT_FALSE(has_legal_move(&end));
  }
  set_clock_source(nullptr);
}

// Middlegames: with the tables emptied after the search (as an always-replacing
// table loses a line) the line of the last depth is still at least half the
// depth long, and legal.
TEST(PrincipalVariation, MiddlegameLinesOutliveTheTables) {
  const char* const fens[] = {
      "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
      "2rq1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1PN1PN2/PB2BPPP/2RQ1RK1 w - - 0 11",
      "r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 7",
  };
  for (const char* fen : fens) {
    SCOPED_TRACE(fen);
    board b = root_board(fen);
    const root_run r = run_root(&b, 8, MODE_THINK);
    ASSERT_EQ(r.depth, 8);
    const std::vector<std::string> line = collected_line(&b, r);
    EXPECT_GE(line.size(), 4u) << ::testing::PrintToString(line);
    board end{};
    EXPECT_TRUE(play(b, line, &end)) << ::testing::PrintToString(line);
  }
  set_clock_source(nullptr);
}

// Past the search's own moves the tables lengthen a line, but never beyond a
// position the game has already seen (a draw for the search) nor beyond the
// fifty-move rule, whatever moves the tables hold there.
TEST(PrincipalVariation, TableMovesStopAtADraw) {
  // The tables hold a knight and king shuffle that comes back to the root.
  const char* const cycle[] = {"g1f3", "g8h8", "f3g1", "h8g8"};
  const struct {
    const char* fen;
    int length;
  } cases[] = {
      {"6k1/8/8/8/8/8/8/6NK w - - 0 30", 4},   // the root again
      {"6k1/8/8/8/8/8/8/6NK w - - 97 30", 3},  // the hundredth reversible ply
      {"6k1/8/8/8/8/8/8/6NK w - - 99 30", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fen);
    board b = root_board(c.fen);
    check_repetition(&b);  // the root is the game's last position
    clear_hash_tables();
    board at = b;
    std::vector<move> played;
    for (int round = 0; round < 2; round++)
      for (const char* text : cycle) {
        move m{};
        ASSERT_TRUE(parse_coordinate_move(text, &at, &m));
        store_hash(3, &at, &m, 1, EXACT, 0, 10);
        fill_undo(&at, &m);
        make_move(&at, &m, 0);
      }
    move first{};
    ASSERT_TRUE(parse_coordinate_move(cycle[0], &b, &first));
    move line[MAX_PV_LENGTH];
    EXPECT_EQ(show_line(&b, nullptr, first, line, MAX_PV_LENGTH, 20), c.length);
    // A line the search found runs into the draw the same way.
    pv_line known;
    known.length = 0;
    board walk = b;
    for (int round = 0; round < 2; round++)
      for (const char* text : cycle) {
        move& m = known.moves[known.length++];
        m = move{};
        ASSERT_TRUE(parse_coordinate_move(text, &walk, &m));
        fill_undo(&walk, &m);
        make_move(&walk, &m, 0);
      }
    clear_hash_tables();
    EXPECT_EQ(show_line(&b, &known, first, line, MAX_PV_LENGTH, 2), c.length);
  }
  set_clock_source(nullptr);
}

// Won and drawn endings: a mate score only where a forced mate exists, a mate
// announced only once the search covers it and shorter after every reply,
// won endings carried out, and no repetition chosen from a winning score.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/notation.h"
#include "board/types.h"
#include "game/record.h"
#include "game/result.h"
#include "search/iterate.h"
#include "search/report.h"
#include "search/root.h"
#include "search/time.h"
#include "support/paths.h"
#include "support/root_search.h"
#include "support/search_fixture.h"

namespace {

bool is_mate(int score) { return score > MATE_BOUND || score < -MATE_BOUND; }

// Moves to mate for the side to move (> 0), to be mated (< 0), or 0.
int mate_moves(int score) {
  if (score > MATE_BOUND) return (MATE_SCORE - score + 1) / 2;
  if (score < -MATE_BOUND) return -((MATE_SCORE + score) / 2);
  return 0;
}

struct searched {
  int score;
  int depth;
  move chosen;
  std::vector<root_move_entry> list;
};

// A search on the engine as it stands (tables and game record kept, as in a
// game), and the move the report picks.
searched search(board* b, int depth_limit) {
  const root_run r = run_root(b, depth_limit, MODE_THINK);
  searched s{best_so_far, r.depth, {}, r.list};
  root_move_entry* list = static_cast<root_move_entry*>(std::malloc(sizeof(root_move_entry) * r.list.size()));
  std::copy(r.list.begin(), r.list.end(), list);
  testing::internal::CaptureStdout();
  search_report(b, list, static_cast<int>(r.list.size()), &s.chosen, 1, r.nodes_last, r.nodes_earlier);
  testing::internal::GetCapturedStdout();
  return s;
}

void play(board* b, move m) {
  fill_undo(b, &m);
  store_game_move(b, &m);
}

void play_text(board* b, const std::string& text) {
  move m{};
  ASSERT_TRUE(parse_coordinate_move(text.c_str(), b, &m)) << text;
  play(b, m);
}

// Would m bring back a position seen since the last pawn move or capture?
bool repeats(board* b, move m) {
  fill_undo(b, &m);
  make_move(b, &m, 0);
  const bool again = check_repetition(b, 2) != 0;
  unmake_move(b, &m, 0);
  return again;
}

// Positions of real games (from the match games kept by the team, each line
// from its last capture or pawn move): the start and the moves that followed.
struct game_line {
  const char* origin;
  const char* fen;
  const char* moves;
};

// mate-announced-in-a-draw.pgn, Stockfish (White) against Quelmark: after
// 93. f4 the dark-squared bishop and h-pawns cannot drive the king from h1;
// the game was drawn at move 254, mate having been announced on 105 moves.
const game_line drawn_bishop_ending = {
    "mate-announced-in-a-draw.pgn, after 93. f4", "8/8/8/7p/4kp1p/6bK/8/2B5 w - - 0 93",
    "c1f4 e4f4 h3g2 f4g4 g2g1 g4f3 g1h1 h4h3 h1g1 f3f4 g1h1 f4e4 h1g1 e4e5 g1h1 e5e4 h1g1 h3h2 g1h1 g3d6 "
    "h1g2 d6e5 g2h1 e4e3 h1g2 e3e4 g2h1 e4e3 h1g2 e3d4 g2h1 e5b8"};

// won-queen-ending-repeated.pgn and won-queen-ending-repeated-2.pgn, Quelmark
// (White) against GNU Chess: about +3 to +6, drawn by repetition.
const game_line queen_endings[] = {
    {"won-queen-ending-repeated.pgn, after 89. f6", "6k1/8/5PPK/8/2q5/8/5Q2/8 b - - 0 89",
     "c4c1 h6h5 c1h1 h5g5 h1d5 f2f5 d5g2 g5f4 g2f2 f4g4 f2g1 g4f4 g1f2 f4g4 f2g1 g4h4 g1h2 h4g5 h2g2 f5g4 "
     "g2d5 g5h4 d5h1 h4g5 h1d5 g5h4 d5h1 g4h3 h1e4 h4g5 e4e5 h3f5 e5g3 f5g4 g3e5 g4f5 e5g3 f5g4 g3e5"},
    {"won-queen-ending-repeated-2.pgn, after 43. Qxa7+", "8/Q4k2/4p2p/1P6/2P5/p1nB1P2/1q3PKP/8 b - - 0 43",
     "f7f6 a7d4 f6f7 d4f4 f7e7 f4h4 e7f7 h4f4 f7e7 f4h4 e7f7 h4h5 f7e7 h5c5 e7f7 c5h5 f7e7 h5c5 e7f7 c5c7 "
     "f7f6 c7d8 f6f7 d8c7 f7f6"},
};

std::vector<std::string> words(const char* text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

TEST(NoFalseMate, DrawnBishopEndingOfAGame) {
  // The game's searches in sequence, tables kept from one to the next: the
  // false mates came from the tables of earlier moves.
  board b = root_board(drawn_bishop_ending.fen);
  for (const std::string& m : words(drawn_bishop_ending.moves)) {
    if (b.side_to_move == BLACK) {
      const searched s = search(&b, 12);
      EXPECT_FALSE(is_mate(s.score)) << "mate in " << mate_moves(s.score) << " at half move "
                                     << b.half_move_number << " (" << drawn_bishop_ending.origin << ")";
    }
    play_text(&b, m);
  }
  // And no short mate exists by brute force from the last position.
  EXPECT_EQ(brute_force_mate(&b, 3), 0);
}

TEST(NoFalseMate, EndingsScoredAsTheSolverSays) {
  const struct {
    const char* fen;
    int mate;  // moves to mate, 0 for a position without a forced mate
    int depth;
  } cases[] = {
      // Drawn: the wrong bishop for the rook's pawn, two knights, bare rook
      // against rook, and the game's own ending.
      {"7k/8/6KP/8/8/8/8/5B2 w - - 0 1", 0, 12},
      {"8/8/8/7p/5k1p/6bK/8/8 w - - 0 1", 0, 12},
      {"8/8/8/7p/6kp/6b1/8/6K1 b - - 0 1", 0, 12},
      {"8/8/8/4k3/8/8/8/4KNN1 w - - 0 1", 0, 12},
      {"8/8/3k4/8/8/3K4/8/r6R w - - 0 1", 0, 10},
      // Won, with the distance the solver finds.
      {"7k/8/5K2/8/8/8/8/6Q1 w - - 0 1", 1, 12},
      {"3k4/8/3K4/8/8/8/8/7R w - - 0 1", 1, 12},
      {"2k5/8/1K6/8/8/8/6R1/8 w - - 0 1", 2, 12},
      {"k7/8/1K6/8/3N4/8/8/5B2 w - - 0 1", 3, 12},
      {"k7/2K5/8/1N6/8/8/8/5B2 w - - 0 1", 1, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fen);
    board b = root_board(c.fen);
    ASSERT_EQ(brute_force_mate(&b, c.mate > 0 ? c.mate : 3), c.mate) << "fixture is wrong";
    const searched s = search(&b, c.depth);
    EXPECT_EQ(mate_moves(s.score), c.mate) << "score " << s.score;
  }
}

// Searches stop on a mate only once they have gone as deep as the mate is
// long; a mate in n is then a mate in n - 1 at most after any reply.
TEST(MateProof, DistanceFallsAfterEveryReply) {
  struct suite_case {
    std::string fen;
    int dm;
  };
  std::vector<suite_case> cases;
  for (const char* file : {"/mates.epd", "/wac.epd"}) {
    std::ifstream in(suites_dir() + file);
    ASSERT_TRUE(in) << file;
    const std::regex record("^(\\S+ [wb] \\S+ \\S+) .*\\bdm (\\d+);");
    for (std::string line; std::getline(in, line);) {
      std::smatch m;
      if (std::regex_search(line, m, record) && std::stoi(m[2]) <= 3) cases.push_back({m[1].str() + " 0 1", std::stoi(m[2])});
    }
  }
  ASSERT_GE(cases.size(), 20u);
  for (const suite_case& c : cases) {
    SCOPED_TRACE(c.fen);
    board b = root_board(c.fen.c_str());
    const searched first = search(&b, 20);
    ASSERT_EQ(mate_moves(first.score), c.dm);
    EXPECT_GE(first.depth, 2 * c.dm - 1) << "stopped before the depth covered the mate";
    if (c.dm == 1) continue;
    // Every reply, each on the engine as the first search left it.
    board after = b;
    move mine = first.chosen;
    fill_undo(&after, &mine);
    make_move(&after, &mine, 0);
    root_move_entry* replies = nullptr;
    int count = 0;
    build_root_move_list(&after, &replies, &count);
    std::vector<root_move_entry> reply_list(replies, replies + count);
    free_root_move_list(replies);
    for (const root_move_entry& reply : reply_list) {
      board g = root_board(c.fen.c_str());
      search(&g, 20);
      play(&g, mine);
      move r{};
      r.from_square = static_cast<int8_t>(first_bit(reply.from_bit));
      r.to_square = static_cast<int8_t>(first_bit(reply.to_bit));
      r.moving_piece = static_cast<int8_t>(reply.type);
      r.move_type = static_cast<uint8_t>(reply.move_type);
      fill_undo(&g, &r);
      make_move(&g, &r, 0);
      const bool legal = !in_check(&g, 1 - g.side_to_move);
      unmake_move(&g, &r, 0);
      if (!legal) continue;
      play(&g, r);
      const searched next = search(&g, 20);
      EXPECT_GT(mate_moves(next.score), 0) << "after " << root_entry_text(reply);
      EXPECT_LE(mate_moves(next.score), c.dm - 1) << "after " << root_entry_text(reply);
    }
  }
}

// King and queen, king and rook against king played out, the engine on both
// sides at a fixed depth: mated within the moves the ending needs at most, the
// announced distance falling by at least one with every move.
TEST(WonEndings, PlayedOutToMate) {
  const struct {
    const char* fen;
    int within;
    int depth;
  } cases[] = {
      {"8/8/8/3k4/8/8/8/Q3K3 w - - 0 1", 10, 14},
      {"8/8/8/8/4K3/8/8/k5q1 b - - 0 1", 10, 14},
      {"8/8/8/3k4/8/8/8/R3K3 w - - 0 1", 16, 14},
      {"K7/8/8/8/4k3/8/8/7r b - - 0 1", 16, 14},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fen);
    board b = root_board(c.fen);
    const int strong = b.side_to_move;
    int announced = 0;
    int moves = 0;
    for (int half = 0; half < 2 * c.within + 2; ++half) {
      const searched s = search(&b, c.depth);
      if (s.list.empty() || std::none_of(s.list.begin(), s.list.end(), [](const root_move_entry& e) {
            return e.score != KING_CAPTURE_SCORE;
          }))
        break;
      if (b.side_to_move == strong) {
        ++moves;
        const int n = mate_moves(s.score);
        if (announced > 0) {
          EXPECT_GT(n, 0) << "mate announced, then lost at move " << moves;
          EXPECT_LT(n, announced) << "at move " << moves;
        }
        if (n > 0) announced = n;
      }
      play(&b, s.chosen);
      if (!has_legal_move(&b)) break;
    }
    EXPECT_TRUE(in_check(&b, b.side_to_move) && !has_legal_move(&b)) << "not mated";
    EXPECT_LE(moves, c.within);
  }
}

// King and rook against king solved outright: moves to mate with the strong
// side to move, indexed by strong king, rook and lone king (-1: no mate, or
// not a legal position), and the lone king's longest defence.
class RookEndingTable {
 public:
  RookEndingTable() : to_move_(64 * 64 * 64, -1), replying_(64 * 64 * 64, -1) {
    int t[16];
    for (int i = 0; i < 64 * 64 * 64; i++) {
      const int k = i >> 12, r = (i >> 6) & 63, l = i & 63;
      if (apart(k, r, l) && rook_hits(r, l, k) && !lone_takes(k, r, l) && lone_replies(k, r, l, t) == 0)
        replying_[i] = 0;
    }
    for (int n = 1, changed = 1; changed; n++) {
      changed = 0;
      for (int i = 0; i < 64 * 64 * 64; i++) {
        const int k = i >> 12, r = (i >> 6) & 63, l = i & 63;
        if (to_move_[i] >= 0 || !apart(k, r, l) || rook_hits(r, l, k)) continue;
        for (int j = 0, c = king_steps(k, t); j < c; j++)
          if (t[j] != r && !near(t[j], l) && replying_[at(t[j], r, l)] == n - 1) to_move_[i] = n;
        for (int j = 0, c = rook_moves(r, k, l, t); j < c; j++)
          if (replying_[at(k, t[j], l)] == n - 1) to_move_[i] = n;
        changed |= to_move_[i] == n;
      }
      for (int i = 0; i < 64 * 64 * 64; i++) {
        const int k = i >> 12, r = (i >> 6) & 63, l = i & 63;
        if (replying_[i] >= 0 || !apart(k, r, l) || lone_takes(k, r, l)) continue;
        const int c = lone_replies(k, r, l, t);
        bool lost = c > 0;  // no move and not in check: stalemate
        for (int j = 0; j < c; j++) lost &= to_move_[at(k, r, t[j])] >= 0 && to_move_[at(k, r, t[j])] <= n;
        if (lost) replying_[i] = n, changed = 1;
      }
    }
  }
  int moves_to_mate(int k, int r, int l) const { return to_move_[at(k, r, l)]; }
  // -1 when the lone king can take the rook (a draw) or has no move.
  int best_reply(int k, int r, int l) const {
    int t[16];
    if (lone_takes(k, r, l)) return -1;
    int best = -1;
    for (int j = 0, c = lone_replies(k, r, l, t); j < c; j++)
      if (best < 0 || to_move_[at(k, r, t[j])] > to_move_[at(k, r, best)]) best = t[j];
    return best;
  }

 private:
  static int at(int k, int r, int l) { return (k * 64 + r) * 64 + l; }
  static bool near(int a, int b) { return std::abs((a & 7) - (b & 7)) <= 1 && std::abs((a >> 3) - (b >> 3)) <= 1; }
  static bool apart(int k, int r, int l) { return k != r && r != l && k != l && !near(k, l); }
  static bool on_board(int f, int row) { return f >= 0 && f < 8 && row >= 0 && row < 8; }
  static int king_steps(int s, int* out) {
    int c = 0;
    for (int df = -1; df <= 1; df++)
      for (int dr = -1; dr <= 1; dr++)
        if ((df || dr) && on_board((s & 7) + df, (s >> 3) + dr)) out[c++] = s + df + 8 * dr;
    return c;
  }
  // Squares the rook on r reaches, stopping before either king.
  static int rook_moves(int r, int k, int l, int* out) {
    static const int dirs[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    int c = 0;
    for (const auto& d : dirs)
      for (int f = (r & 7) + d[0], row = (r >> 3) + d[1]; on_board(f, row); f += d[0], row += d[1]) {
        const int s = row * 8 + f;
        if (s == k || s == l) break;
        out[c++] = s;
      }
    return c;
  }
  // Does the rook on r attack t, only the strong king k blocking? (The lone
  // king does not shield the square behind it.)
  static bool rook_hits(int r, int t, int k) {
    if (r == t || ((r & 7) != (t & 7) && (r >> 3) != (t >> 3))) return false;
    const int step = (r & 7) == (t & 7) ? (t > r ? 8 : -8) : (t > r ? 1 : -1);
    for (int s = r + step; s != t; s += step)
      if (s == k) return false;
    return true;
  }
  static bool lone_takes(int k, int r, int l) { return near(l, r) && !near(k, r); }
  static int lone_replies(int k, int r, int l, int* out) {
    int steps[8];
    int c = 0;
    for (int j = 0, n = king_steps(l, steps); j < n; j++)
      if (steps[j] != r && !near(steps[j], k) && !rook_hits(r, steps[j], k)) out[c++] = steps[j];
    return c;
  }
  std::vector<int> to_move_, replying_;
};

std::string move_text(int from, int to) {
  const char text[5] = {static_cast<char>('a' + (from & 7)), static_cast<char>('8' - (from >> 3)),
                        static_cast<char>('a' + (to & 7)), static_cast<char>('8' - (to >> 3)), 0};
  return text;
}

// The engine at a fixed depth against the lone king's best defence from the
// table: mated within 16 moves, the most the ending ever needs. The first
// start took 17 moves against Stockfish; from the other two the engine needed
// 17 and more than 20 at this depth while the king's approach counted little.
TEST(WonEndings, RookMatesAgainstBestDefence) {
  static const RookEndingTable table;
  const struct {
    const char* fen;
    int mate;  // moves to mate with best play on both sides
  } cases[] = {
      {"8/8/8/8/1K6/8/2k2r2/8 b - - 0 1", 12},
      {"8/5R1K/8/8/8/k7/8/8 w - - 0 1", 11},
      {"8/8/8/2R5/8/k7/8/6K1 w - - 0 1", 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fen);
    board b = root_board(c.fen);
    const int strong = b.side_to_move;
    const auto sq = [&](int colour, int type) { return first_bit(b.piece[colour][type]); };
    ASSERT_EQ(table.moves_to_mate(sq(strong, KING), sq(strong, ROOK), sq(1 - strong, KING)), c.mate);
    int moves = 0;
    while (moves < 20) {
      const searched s = search(&b, 14);
      play(&b, s.chosen);
      ++moves;
      if (!has_legal_move(&b)) break;
      ASSERT_NE(b.piece[strong][ROOK], 0u);
      const int reply = table.best_reply(sq(strong, KING), sq(strong, ROOK), sq(1 - strong, KING));
      ASSERT_GE(reply, 0) << "the rook is lost";
      play_text(&b, move_text(sq(1 - strong, KING), reply));
    }
    EXPECT_TRUE(in_check(&b, b.side_to_move) && !has_legal_move(&b)) << "not mated";
    EXPECT_LE(moves, 16);
  }
}

// From a score of +3 or more, with a move that keeps it, the engine does not
// bring back a position of the game: the two queen endings it drew.
TEST(Repetition, WinningSideNeverRepeats) {
  for (const game_line& g : queen_endings) {
    SCOPED_TRACE(g.origin);
    board b = root_board(g.fen);
    for (const std::string& m : words(g.moves)) {
      if (b.side_to_move == WHITE) {
        const searched s = search(&b, 10);
        if (s.score >= 300) {
          EXPECT_FALSE(repeats(&b, s.chosen))
              << "repeats with " << s.score << " at half move " << b.half_move_number << " (" << square_pair(s.chosen)
              << ")";
        }
      }
      play_text(&b, m);
    }
  }
}

}  // namespace

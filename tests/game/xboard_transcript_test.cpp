// The real program driven through standard input in xboard mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/legal.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "game/record.h"
#include "game/result.h"
#include "game_fixture.h"
#include "search/strength.h"
#include "support/game_driver.h"

namespace {

const char* const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const std::string FEATURES =
    "feature option=\"Strength -spin 2000 1000 2000\"\n"
    "feature option=\"MultiPV -spin 1 1 256\"\n"
    "feature option=\"Clear Hash -button\"\n"
    "feature ping=1 setboard=1 variants=\"normal,fischerandom\" analyze=1 myname=\"Quelmark 0.80 ZQ\" "
    "colors=1 reuse=1 time=1 draw=1 sigint=0 sigterm=1 smp=1 memory=1 done=1\n";

// Output after the start-up lines.
std::string after_start(const std::string& out) {
  const std::string mark = "Search thread started\n";
  size_t at = out.find(mark);
  return at == std::string::npos ? out : out.substr(at + mark.size());
}

// The moves announced with "move xxxx".
std::vector<std::string> announced(const std::string& out) {
  std::vector<std::string> moves;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("move ", 0) == 0) moves.push_back(line.substr(5));
  return moves;
}

// Whether the coordinate moves form a legal game from fen.
::testing::AssertionResult legal_game(const char* fen, const std::vector<std::string>& moves) {
  game_test_reset();
  board b = game_board(fen);
  for (const std::string& text : moves) {
    move m{};
    if (!parse_coordinate_move(text.c_str(), &b, &m) || !is_legal_move(&m, &b))
      return ::testing::AssertionFailure() << "illegal move " << text;
    make_move(&b, &m, 0);
  }
  return ::testing::AssertionSuccess();
}

bool contains(const std::string& out, const std::string& text) {
  return out.find(text) != std::string::npos;
}

}  // namespace

// The transcripts of games (XboardGame) run with one thread and with four.
class XboardGame : public testing::TestWithParam<int> {
 protected:
  void SetUp() override { engine_threads = GetParam(); }
  void TearDown() override { engine_threads = 1; }
};
INSTANTIATE_TEST_SUITE_P(Threads, XboardGame, testing::Values(1, 4));

TEST(XboardTranscript, HandshakeAndIdleCommands) {
  int status = -1;
  const std::string out = run_engine(
      "xboard\nprotover 2\nping 7\nprotover 3\nrandom\ncomputer\nname Fritz Hans\n"
      "rating 2100 1900\nlevel 40 5 0\nlevel 0 2:30 0\nlevel 0 1 2\naccepted ping\n"
      "?\nhint\nping 8\nquit\n",
      "", &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(after_start(out),
            "\n" + FEATURES +
                "pong 7\n"
                "Error (unknown command): protover 3\n"
                "pong 8\n"
                "Input thread exited gracefully.\n");
}

TEST(XboardTranscript, IllegalSetboardKeepsThePosition) {
  game_test_reset();
  board b = game_board(START);
  const std::string diagram = captured([&] { print_board(&b); });
  const std::string out = after_start(
      run_engine("xboard\nsetboard 8/8/8/8/8/8/8/8 w - - 0 1\nsetboard\ndumpa\nquit\n"));
  EXPECT_EQ(out, "\ntellusererror Illegal position\n" + diagram +
                     "tellusererror Illegal position\n" + diagram + diagram +
                     "Input thread exited gracefully.\n");
}

TEST(XboardTranscript, InterruptIsIgnored) {
  engine_session s;
  s.send("xboard");
  s.send("ping 1");
  ASSERT_NE(s.expect("pong 1\n"), std::string::npos);
  s.interrupt();
  s.send("ping 2");
  EXPECT_NE(s.expect("pong 2\n"), std::string::npos) << s.output();
  s.send("quit");
  EXPECT_EQ(s.finish(), 0);
}

TEST(XboardTranscript, GoWhereNoMoveCanBeSearched) {
  // The side not to move is in check; then mated and stalemated sides to move.
  const std::string out = after_start(run_engine(
      "xboard\nforce\nsetboard 4k3/8/8/8/8/8/8/4R1K1 w - - 0 1\ngo\nforce\n"
      "setboard rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3\ngo\nforce\n"
      "setboard 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1\ngo\nping 3\nquit\n"));
  for (const char* text : {"tellusererror Illegal position\n", "0-1 {Black mates}\n",
                           "1/2-1/2 {Stalemate}\n", "pong 3\n"}) {
    const size_t at = out.find(text);
    EXPECT_NE(at, std::string::npos) << text << out;
  }
  EXPECT_TRUE(announced(out).empty()) << out;
}

TEST(XboardTranscript, LogsEveryLineAndTheSettings) {
  engine_session s;
  for (const char* line : {"xboard", "computer", "name Fritz Hans", "rating 2100 1900",
                           "level 40 5 0", "level 0 2:30 0", "level 0 1 2", "quit"})
    s.send(line);
  ASSERT_EQ(s.finish(), 0);
  const std::string log = s.read_file("log.info");
  for (const char* text :
       {"xboard\ncomputer\nOpponent is a computer.\nname Fritz Hans\nOpponent's name: Fritz\n"
        "rating 2100 1900\nOwn rating: 2100\nOpponent rating: 1900\n"
        "level 40 5 0\ntimectrl = 1\nlevel 0 2:30 0\ntimectrl = 3\nlevel 0 1 2\ntimectrl = 2\n"
        "quit\n"})
    EXPECT_TRUE(contains(log, text)) << log;
}

TEST_P(XboardGame, NewGoPlaysALegalMoveAndPondersAfterIt) {
  engine_session s;
  for (const char* line : {"xboard", "new", "sd 3", "e2e4"}) s.send(line);
  const size_t moved = s.expect("\nmove ");
  ASSERT_NE(moved, std::string::npos) << s.output();
  // Pondering on a depth-limited search ends by itself and is not started again.
  ASSERT_NE(s.expect("Search was aborted before the opponent made a move.\n", moved),
            std::string::npos)
      << s.output();
  s.send("quit");
  EXPECT_EQ(s.finish(), 0);
  std::vector<std::string> moves = announced(s.output());
  ASSERT_EQ(moves.size(), 1u) << s.output();
  moves.insert(moves.begin(), "e2e4");
  EXPECT_TRUE(legal_game(START, moves));
  EXPECT_TRUE(contains(s.output(), "predicted opponent move: move ")) << s.output();
  EXPECT_TRUE(contains(s.read_file("log.info"), "predicted opponent move: move "));
}

TEST_P(XboardGame, BlackWaitsForWhiteAndAnswers) {
  engine_session s;
  for (const char* line : {"xboard", "easy", "new", "sd 2", "black", "go", "ping 1"}) s.send(line);
  ASSERT_NE(s.expect("pong 1\n"), std::string::npos);
  EXPECT_TRUE(announced(s.output()).empty()) << s.output();
  s.send("e2e4");
  const size_t at = s.expect("\nmove ");
  ASSERT_NE(at, std::string::npos) << s.output();
  s.send("quit");
  EXPECT_EQ(s.finish(), 0);
  std::vector<std::string> moves = announced(s.output());
  ASSERT_EQ(moves.size(), 1u);
  moves.insert(moves.begin(), "e2e4");
  EXPECT_TRUE(legal_game(START, moves));
  // Without a book file the game leaves the book at once and the opening is logged.
  EXPECT_TRUE(contains(s.read_file("log.info"), "(opening = e2e4)")) << s.read_file("log.info");
}

TEST_P(XboardGame, ForceModeRecordsMovesThenGoTakesOver) {
  engine_session s;
  for (const char* line : {"xboard", "easy", "new", "force", "e2e4", "e7e5", "e1e3", "sd 2", "go"})
    s.send(line);
  const size_t at = s.expect("\nmove ");
  ASSERT_NE(at, std::string::npos) << s.output();
  s.send("quit");
  EXPECT_EQ(s.finish(), 0);
  const std::string out = after_start(s.output());
  // Force-mode moves are answered by nobody; "move" announces only the engine's own.
  EXPECT_TRUE(contains(out, "Opponent's move: move e2e4\nOpponent's move: move e7e5\n"
                            "Illegal move: e1e3\n"))
      << out;
  std::vector<std::string> moves = announced(out);
  ASSERT_EQ(moves.size(), 1u) << out;
  moves.insert(moves.begin(), {"e2e4", "e7e5"});
  EXPECT_TRUE(legal_game(START, moves));
}

// Fischer random: "variant fischerandom" after "new", then setboard with an
// X-FEN or Shredder-FEN position; castling goes both ways as O-O and O-O-O.
// The next "new" is standard chess again.
TEST(XboardTranscript, FischerRandomCastlesAsOO) {
  engine_session s;
  // Castling (the king stays on g1, the rook goes to f1) is the only mate.
  for (const char* line : {"xboard", "protover 2", "easy", "new", "variant fischerandom",
                           "setboard 4rkr1/4p1p1/8/8/8/8/8/6KR w H - 0 1", "sd 3", "go"})
    s.send(line);
  ASSERT_NE(s.expect("\nmove O-O\n"), std::string::npos) << s.output();
  for (const char* line : {"new", "variant fischerandom",
                           "setboard 1r3kr1/pppppppp/8/8/8/8/PPPPPPPP/1R3KR1 w GBgb - 0 1", "force",
                           "O-O", "O-O-O", "dumpa", "new", "force",
                           "setboard r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1",
                           "variant crazyhouse", "quit"})
    s.send(line);
  EXPECT_EQ(s.finish(), 0);
  const std::string out = after_start(s.output());
  EXPECT_TRUE(contains(out, "Opponent's move: move O-O\nOpponent's move: move O-O-O\n")) << out;
  EXPECT_TRUE(contains(out, "8 |   |   | k | r |   |   | r |   |\n")) << out;
  EXPECT_TRUE(contains(out, "1 |   | R |   |   |   | R | K |   |\n")) << out;
  EXPECT_TRUE(contains(out, "Opponent's move: move e1g1\n")) << out;
  EXPECT_TRUE(contains(out, "Error (unsupported variant): variant crazyhouse\n")) << out;
}

TEST(XboardTranscript, ForceModeMovesForTheEngineSideAreNotAnnounced) {
  // After "new" the engine plays Black: a Black move fed in force mode is the
  // interface's, and a "move" line would read as the engine's own.
  const std::string out =
      after_start(run_engine("xboard\nnew\nforce\ne2e4\ne7e5\nquit\n"));
  EXPECT_EQ(out,
            "\nOpponent's move: move e2e4\nOpponent's move: move e7e5\n"
            "Input thread exited gracefully.\n");
}

TEST(XboardTranscript, ResultEndsTheGame) {
  const std::string out =
      after_start(run_engine("xboard\nnew\neasy\nresult 1-0 {resign}\ne2e4\nquit\n"));
  // The move is made but the engine does not answer once the game is over.
  EXPECT_EQ(out, "\nOpponent's move: move e2e4\nInput thread exited gracefully.\n");
}

TEST(XboardTranscript, DrawOfferFollowsTheEvaluation) {
  // The engine (Black after "new") is a queen down, then a queen up.
  const std::string out = after_start(run_engine(
      "xboard\nnew\nforce\nsetboard 4k3/8/8/8/8/8/8/3QK3 w - - 0 1\ndraw\n"
      "setboard 3qk3/8/8/8/8/8/8/4K3 w - - 0 1\ndraw\nquit\n"));
  const size_t first = out.find("offer draw\n");
  ASSERT_NE(first, std::string::npos) << out;
  EXPECT_EQ(out.find("offer draw\n", first + 1), std::string::npos) << out;
  EXPECT_LT(first, out.rfind("  ---------------------------------\n    A"));
}

TEST(XboardTranscript, StopsBeforeTheFirstDepthStillPlayLegalMoves) {
  // White is in check: of the many moves generated only three king moves are legal.
  const char* fen = "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/3P1N2/PPP2bPP/RNBQK2R w KQkq - 0 5";
  struct Case {
    const char* ponder;
    const char* limit;
    const char* after_go;  // a line that arrives at once
  };
  const Case cases[] = {
      {"easy", "st 0", nullptr},
      {"easy", "level 0 0 0\ntime -100", nullptr},
      {"easy", "level 0 0 0\ntime 0", nullptr},
      {"hard", "st 3600", "?"},
      {"easy", "st 3600", "?"},
  };
  for (const Case& c : cases) {
    engine_session s;
    for (const char* line : {"xboard", c.ponder, "new", "force"}) s.send(line);
    s.send(std::string("setboard ") + fen);
    s.send(c.limit);
    s.send("go");
    if (c.after_go) s.send(c.after_go);
    ASSERT_NE(s.expect("\nmove "), std::string::npos) << s.output();
    s.send("quit");
    EXPECT_EQ(s.finish(), 0);
    const std::vector<std::string> moves = announced(s.output());
    ASSERT_EQ(moves.size(), 1u) << c.limit << "\n" << s.output();
    EXPECT_TRUE(legal_game(fen, moves)) << c.limit;
  }
}

TEST_P(XboardGame, LinesDuringTheEngineSearch) {
  // "easy": the line waits until the engine has moved and is then taken as the next move.
  {
    engine_session s;
    for (const char* line : {"xboard", "easy", "new", "st 1", "e2e4", "d2d4"}) s.send(line);
    size_t at = s.expect("Opponent's move: move d2d4\n");
    ASSERT_NE(at, std::string::npos) << s.output();
    ASSERT_NE(s.expect("\nmove ", at), std::string::npos) << s.output();
    s.send("quit");
    EXPECT_EQ(s.finish(), 0);
    std::vector<std::string> moves = announced(s.output());
    ASSERT_EQ(moves.size(), 2u) << s.output();
    EXPECT_TRUE(legal_game(START, {"e2e4", moves[0], "d2d4", moves[1]}));
  }
  // "hard": the search sees the line; while it thinks on its own move a move is no
  // command, and a ping is answered only after the engine's move.
  {
    engine_session s;
    for (const char* line : {"xboard", "hard", "new", "st 1", "e2e4"}) s.send(line);
    ASSERT_NE(s.expect("time per move: "), std::string::npos) << s.output();
    s.send("d2d4");
    s.send("ping 5");
    const size_t pong = s.expect("pong 5\n");
    ASSERT_NE(pong, std::string::npos) << s.output();
    s.send("quit");
    EXPECT_EQ(s.finish(), 0);
    const std::string out = s.output();
    const size_t error = out.find("Error (unknown command): d2d4\n");
    const size_t received = out.find("ping received\n");
    const size_t move = out.find("\nmove ");
    ASSERT_NE(error, std::string::npos) << out;
    ASSERT_NE(received, std::string::npos) << out;
    ASSERT_NE(move, std::string::npos) << out;
    EXPECT_LT(error, received);
    EXPECT_LT(received, move);
    EXPECT_LT(move, out.find("pong 5\n"));
  }
}

TEST_P(XboardGame, CommandsDuringPondering) {
  engine_session s;
  for (const char* line : {"xboard", "new", "st 1", "e2e4"}) s.send(line);
  const size_t predicted = s.expect("predicted opponent move: move ");
  ASSERT_NE(predicted, std::string::npos) << s.output();
  // On the opponent's time a ping is answered at once.
  s.send("ping 9");
  ASSERT_NE(s.expect("ping received\npong 9\n", predicted), std::string::npos) << s.output();
  // "quit" stops the ponder search and no move is played.
  s.send("quit");
  EXPECT_EQ(s.finish(), 0);
  const std::string out = s.output();
  EXPECT_TRUE(contains(out.substr(predicted), "Aborting search because of input.\n")) << out;
  EXPECT_EQ(announced(out).size(), 1u) << out;
}

// The interface's ponder check box sends "easy" or "hard" at any time, also
// while the engine searches: the setting is taken, never refused as unknown.
TEST_P(XboardGame, PonderSwitchedDuringASearch) {
  // "easy" on the opponent's time ends the ponder search; the game goes on.
  {
    engine_session s;
    for (const char* line : {"xboard", "new", "st 1", "e2e4"}) s.send(line);
    const size_t predicted = s.expect("predicted opponent move: move ");
    ASSERT_NE(predicted, std::string::npos) << s.output();
    s.send("easy");
    const size_t stopped = s.expect("Aborting search because of input.\n", predicted);
    ASSERT_NE(stopped, std::string::npos) << s.output();
    s.send("d2d4");
    ASSERT_NE(s.expect("\nmove ", stopped), std::string::npos) << s.output();
    s.send("quit");
    EXPECT_EQ(s.finish(), 0);
    const std::string out = s.output();
    EXPECT_FALSE(contains(out, "Error (unknown command)")) << out;
    const std::vector<std::string> moves = announced(out);
    ASSERT_EQ(moves.size(), 2u) << out;
    EXPECT_TRUE(legal_game(START, {"e2e4", moves[0], "d2d4", moves[1]})) << out;
  }
  // "easy" and "hard" while it thinks on its own move: taken, and the move comes.
  for (const char* setting : {"easy", "hard"}) {
    engine_session s;
    for (const char* line : {"xboard", "new", "st 1", "e2e4"}) s.send(line);
    ASSERT_NE(s.expect("time per move: "), std::string::npos) << s.output();
    s.send(setting);
    s.send("ping 4");
    ASSERT_NE(s.expect("pong 4\n"), std::string::npos) << s.output();
    s.send("quit");
    EXPECT_EQ(s.finish(), 0);
    const std::string out = s.output();
    EXPECT_FALSE(contains(out, "Error (unknown command)")) << setting << "\n" << out;
    const std::vector<std::string> moves = announced(out);
    ASSERT_EQ(moves.size(), 1u) << out;
    EXPECT_TRUE(legal_game(START, {"e2e4", moves[0]})) << out;
  }
}

TEST_P(XboardGame, OpponentPlaysThePredictedMoveOrAnother) {
  for (int hit : {1, 0}) {
    engine_session s;
    for (const char* line : {"xboard", "new", "st 1", "e2e4"}) s.send(line);
    const size_t at = s.expect("predicted opponent move: move ");
    ASSERT_NE(at, std::string::npos) << s.output();
    const size_t eol = s.expect("\n", at);
    const std::string predicted = s.output().substr(at, eol - 1 - at);
    // Any other legal White move: the first of these that differs.
    std::string reply = predicted;
    if (!hit)
      for (const char* m : {"a2a3", "h2h3"})
        if (predicted != m) {
          reply = m;
          break;
        }
    s.send(reply);
    const char* expected =
        hit ? "Opponent played predicted move.\n" : "Predicted move not made, aborting search.\n";
    size_t seen = s.expect(expected, eol);
    ASSERT_NE(seen, std::string::npos) << s.output();
    const size_t moved = s.expect("\nmove ", seen);
    ASSERT_NE(moved, std::string::npos) << s.output();
    // Either way the engine goes on pondering on the opponent's time by itself.
    ASSERT_NE(s.expect("predicted opponent move: move ", moved), std::string::npos) << s.output();
    s.send("quit");
    EXPECT_EQ(s.finish(), 0);
    std::vector<std::string> moves = announced(s.output());
    ASSERT_EQ(moves.size(), 2u) << s.output();
    EXPECT_TRUE(legal_game(START, {"e2e4", moves[0], reply, moves[1]})) << s.output();
  }
}

// The opponent moves the predicted piece, but to another square: a miss, not
// a hit. After Rf8+ Rxf8 (forced) the prediction is Nxe5, winning the queen;
// the knight goes to b4 instead, and the queen mates on e1.
TEST_P(XboardGame, PredictionMissedByTheToSquareOnly) {
  const char* fen = "r6k/ppp3pp/8/4q3/8/3N4/PPP3PP/5RK1 w - - 0 1";
  engine_session s;
  for (const char* line : {"xboard", "new", "st 1"}) s.send(line);
  s.send(std::string("setboard ") + fen);
  s.send("f1f8");
  const size_t at = s.expect("predicted opponent move: move d3e5\n");
  ASSERT_NE(at, std::string::npos) << s.output();
  s.send("d3b4");
  ASSERT_NE(s.expect("\nmove ", at), std::string::npos) << s.output();
  s.send("quit");
  EXPECT_EQ(s.finish(), 0);
  const std::string out = s.output().substr(at);
  EXPECT_TRUE(contains(out, "engine's move: move e5e1\n0-1 {Black mates}\n")) << out;
  EXPECT_TRUE(contains(out, "Predicted move not made, aborting search.\n")) << out;
  EXPECT_FALSE(contains(out, "Opponent played predicted move.")) << out;
  EXPECT_EQ(announced(s.output()), (std::vector<std::string>{"a8f8", "e5e1"})) << s.output();
}

namespace {

// A long legal game of random moves (fixed seed) that no rule ends on the way.
std::vector<std::string> long_random_game(int half_moves) {
  for (unsigned seed = 1;; seed++) {
    game_test_reset();
    srand(seed);
    board b = game_board(START);
    std::vector<std::string> game;
    while (static_cast<int>(game.size()) < half_moves) {
      move_list_entry list[MOVE_LIST_SIZE];
      int count = 0;
      generate_moves(&b, list, &count);
      std::vector<move> legal;
      for (int i = 0; i < count; i++)
        for (bitboard t = list[i].targets; t; t &= t - 1) {
          move m{};
          m.from_square = static_cast<int8_t>(__builtin_ctzll(list[i].from_bit));
          m.to_square = static_cast<int8_t>(__builtin_ctzll(t));
          m.moving_piece = static_cast<int8_t>(list[i].type);
          m.move_type = classify_move(&b, &m);
          if (is_legal_move(&m, &b)) legal.push_back(m);
        }
      if (legal.empty()) break;
      move m = legal[static_cast<size_t>(rand()) % legal.size()];
      char text[8];
      move_to_text(&m, text);
      captured([&] { record_move(&b, &m, "test"); });
      if (check_game_end(&b) != GAME_ON) break;
      game.push_back(text);
    }
    if (static_cast<int>(game.size()) == half_moves) return game;
  }
}

}  // namespace

TEST_P(XboardGame, LongGameReplayedInForceModeThenContinued) {
  const std::vector<std::string> game = long_random_game(230);
  // A book whose only line matches the game's first moves: it must not be followed.
  std::string book;
  for (int i = 0; i < 12; i++) book += game[static_cast<size_t>(i)];
  engine_session s(book + "\n");
  for (const char* line : {"xboard", "easy", "new", "force"}) s.send(line);
  for (const std::string& m : game) s.send(m);
  s.send("sd 3");
  s.send("go");
  s.send("ping 1");
  ASSERT_NE(s.expect("pong 1\n"), std::string::npos) << s.output().substr(s.output().size() - 2000);
  s.send("quit");
  EXPECT_EQ(s.finish(), 0);
  const std::string out = s.output();
  EXPECT_FALSE(contains(out, "Illegal move")) << out;
  const std::string engine_line = "engine's move: move ";
  const size_t at = out.rfind(engine_line);
  ASSERT_NE(at, std::string::npos) << out;
  std::vector<std::string> moves = game;
  moves.push_back(out.substr(at + engine_line.size(), out.find('\n', at) - at - engine_line.size()));
  EXPECT_TRUE(legal_game(START, moves));
  const std::string log = s.read_file("log.info");
  EXPECT_TRUE(contains(log, "Increasing size of game history.")) << log;
  EXPECT_TRUE(contains(log, "Increasing sizeof repetition list.")) << log;
}

TEST(XboardTranscript, BookMovesThenTheSearch) {
  engine_session s("e2e4e7e5g1f3b8c6\n");
  for (const char* line : {"xboard", "new", "sd 2", "go"}) s.send(line);
  size_t at = s.expect("\nmove e2e4\n");
  ASSERT_NE(at, std::string::npos) << s.output();
  s.send("e7e5");
  at = s.expect("\nmove g1f3\n", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  s.send("d7d6");  // leaves the book
  at = s.expect("\nmove ", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  s.send("quit");
  EXPECT_EQ(s.finish(), 0);
  const std::string out = s.output();
  // Book moves need no search, and the engine does not ponder while in book.
  EXPECT_EQ(out.find("time per move"), out.rfind("time per move")) << out;
  EXPECT_LT(out.find("Opponent's move: move d7d6"), out.find("time per move")) << out;
  EXPECT_LT(out.find("Opponent's move: move d7d6"), out.find("predicted opponent move")) << out;
  EXPECT_TRUE(contains(s.read_file("log.info"), "(opening = e2e4e7e5g1f3d7d6)"))
      << s.read_file("log.info");
  std::vector<std::string> moves = announced(out);
  ASSERT_EQ(moves.size(), 3u) << out;
  EXPECT_TRUE(legal_game(START, {"e2e4", "e7e5", "g1f3", "d7d6", moves[2]}));
}

// A ping during the engine's own search is answered after its move and holds back
// every line behind it; "quit" or the end of input behind it still ends the run
// at the next poll, not when the hour-long budget runs out (the hang guard of
// finish() is a minute). The stopped search plays no move; the pong still comes.
TEST(XboardTranscript, QuitBehindADeferredPingEndsTheRunAtOnce) {
  for (bool end_of_input : {false, true}) {
    SCOPED_TRACE(end_of_input ? "end of input" : "quit");
    engine_session s;
    for (const char* line : {"xboard", "new", "hard", "st 3600", "go"}) s.send(line);
    ASSERT_NE(s.expect("time per move: "), std::string::npos) << s.output();
    s.send("ping 7");
    const size_t received = s.expect("ping received\n");
    ASSERT_NE(received, std::string::npos) << s.output();
    if (!end_of_input) s.send("quit");
    EXPECT_EQ(s.finish(), 0) << s.output();
    const std::string out = s.output();
    EXPECT_NE(out.find("pong 7\n", received), std::string::npos) << out;
    EXPECT_TRUE(announced(out).empty()) << out;
    EXPECT_TRUE(contains(out, "Input thread exited gracefully.\n")) << out;
  }
}

namespace {

// Positions of text after from, in order; npos where a text is missing.
std::vector<size_t> find_in_order(const std::string& out, const std::vector<std::string>& texts,
                                  size_t from = 0) {
  std::vector<size_t> at;
  for (const std::string& t : texts) {
    from = out.find(t, from);
    at.push_back(from);
    if (from == std::string::npos) break;
    from += t.size();
  }
  return at;
}

int count_of(const std::string& out, const std::string& text) {
  int n = 0;
  for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) n++;
  return n;
}

}  // namespace

// Take-backs in force mode: the board, the repetition list and the fifty-move
// count come back; nothing before the game's first position can be taken back.
TEST(XboardTranscript, UndoRestoresTheGameRecord) {
  // Queen and king dance until the position after Qb1 stands a third time,
  // Black (the bare king) to move: claimed. Two take-backs and the same two moves
  // again reach it a third time once more, not a fourth.
  const std::string dance = "a1b1\ne8f8\nb1a1\nf8e8\na1b1\ne8f8\nb1a1\nf8e8\na1b1\n";
  const std::string out = after_start(run_engine(
      "xboard\nnew\nforce\nundo\nremove\n"
      "setboard 4k3/8/8/8/8/8/8/Q3K3 w - - 0 1\n" + dance + "undo\nundo\nf8e8\na1b1\n"
      "setboard 8/8/3k4/8/8/3K4/4P3/8 w - - 99 60\nd3c3\nundo\ne2e4\nundo\nd3c4\n"
      "undo\nundo\nremove\nquit\n"));
  const std::string none = "Error (no move to take back): ";
  const std::string rep = "1/2-1/2 {Draw by repetition}\n";
  const std::string fifty = "1/2-1/2 {50 move rule}\n";
  const std::vector<size_t> at = find_in_order(
      out, {none + "undo\n", none + "remove\n", "Opponent's move: move a1b1\n" + rep,
            "Opponent's move: move f8e8\nOpponent's move: move a1b1\n" + rep,
            "Opponent's move: move d3c3\n" + fifty, "Opponent's move: move e2e4\n",
            "Opponent's move: move d3c4\n" + fifty, none + "undo\n", none + "remove\n"});
  for (size_t i = 0; i < at.size(); i++) ASSERT_NE(at[i], std::string::npos) << i << "\n" << out;
  EXPECT_EQ(count_of(out, rep), 2) << out;
  EXPECT_EQ(count_of(out, fifty), 2) << out;
  EXPECT_EQ(count_of(out, none), 4) << out;
  EXPECT_FALSE(contains(out, "Illegal move")) << out;
}

// A long run of reversible moves floors the fifty-move count the game keeps;
// the take-back replays the record with the same floor, so it still works
// once the count has gone past it (62 half-moves from a count of 1).
TEST(XboardTranscript, UndoAfterTheFiftyMoveCountBottomsOut) {
  std::string cycle;
  const char* const moves[] = {"h1h2", "e8d8", "h2h1", "d8e8"};
  for (int i = 0; i < 62; i++) cycle += std::string(moves[i % 4]) + "\n";
  const std::string out = after_start(run_engine("xboard\nnew\nforce\nsetboard 4k3/8/8/8/8/8/8/4K2R w - - 99 1\n" +
                                                 cycle + "undo\nremove\nd8c8\nquit\n"));
  EXPECT_FALSE(contains(out, "Error (no move to take back)")) << out;
  // Three half-moves back Black is to move with the king on d8.
  EXPECT_TRUE(contains(out, "Opponent's move: move d8c8\n")) << out;
}

// A set-up position starts the game's record: a take-back stops there even
// when the record before it leads to it (1. Nf3 Nf6, then the position after
// it, whose key is the one the moves gave: White to move, no right lost).
TEST(XboardTranscript, NoTakeBackBeforeTheSetUpPosition) {
  const std::string out = after_start(
      run_engine("xboard\nnew\nforce\ng1f3\ng8f6\n"
                 "setboard rnbqkb1r/pppppppp/5n2/8/8/5N2/PPPPPPPP/RNBQKB1R w KQkq - 2 2\nundo\ne2e4\nquit\n"));
  EXPECT_TRUE(contains(out, "Error (no move to take back): undo\n")) << out;
  EXPECT_TRUE(contains(out, "Opponent's move: move e2e4\n")) << out;
}

// The hint is for the position it was found in: the same position with
// other castling rights (a key of its own, the same moves) gets none.
TEST(XboardTranscript, HintOnlyForItsPosition) {
  engine_session s;
  // Black's only move is Kb8; White then mates.
  for (const char* line : {"xboard", "easy", "new", "force", "setboard k7/8/2Q5/8/8/8/8/R3K2R b KQ - 0 1", "go"})
    s.send(line);
  size_t at = s.expect("move a8b8\n");
  ASSERT_NE(at, std::string::npos) << s.output();
  s.send("hint");
  at = s.expect("Hint: ", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  for (const char* line : {"setboard 1k6/8/2Q5/8/8/8/8/R3K2R w - - 0 1", "hint", "ping 1"}) s.send(line);
  ASSERT_NE(s.expect("pong 1\n", at), std::string::npos) << s.output();
  EXPECT_EQ(s.output().find("Hint: ", at), std::string::npos) << s.output();
  s.send("quit");
  EXPECT_EQ(s.finish(), 0);
}

// "remove" in a game takes back the opponent's move and ours; we keep our colour,
// and the game is in book again where it was: the book answers the new move.
TEST_P(XboardGame, RemoveInAGameAndTheBookComesBack) {
  engine_session s("e2e4e7e5g1f3b8c6f1b5\n");
  for (const char* line : {"xboard", "easy", "new", "sd 2", "go"}) s.send(line);
  size_t at = s.expect("\nmove e2e4\n");
  ASSERT_NE(at, std::string::npos) << s.output();
  s.send("e7e5");
  at = s.expect("\nmove g1f3\n", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  s.send("d7d6");  // out of book: the engine searches
  at = s.expect("\nmove ", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  const std::string searched = s.output().substr(at, s.output().find('\n', at) - at);
  s.send("remove");
  s.send("b8c6");
  const size_t book = s.expect("\nmove f1b5\n", at);
  ASSERT_NE(book, std::string::npos) << s.output();
  EXPECT_EQ(s.output().find("time per move", at), std::string::npos) << s.output();
  // Back to the start, then nothing left to take back.
  for (const char* line : {"remove", "remove", "remove", "ping 1"}) s.send(line);
  ASSERT_NE(s.expect("pong 1\n", book), std::string::npos) << s.output();
  s.send("quit");
  EXPECT_EQ(s.finish(), 0);
  const std::string out = s.output().substr(book);
  EXPECT_EQ(count_of(out, "Error (no move to take back): remove\n"), 1) << out;
  EXPECT_FALSE(contains(s.output(), "Illegal move")) << s.output();
  EXPECT_TRUE(legal_game(START, {"e2e4", "e7e5", "g1f3", "d7d6", searched}));
  EXPECT_EQ(announced(s.output()).size(), 4u) << s.output();
}

// "?" cuts the engine's own search short, also once a ponder hit made the
// search ours; on the opponent's time it changes nothing. "hint" names the
// move we ponder on.
TEST_P(XboardGame, MoveNowAndHint) {
  engine_session s;
  for (const char* line : {"xboard", "hard", "new", "st 10", "e2e4"}) s.send(line);
  ASSERT_NE(s.expect("time per move: "), std::string::npos) << s.output();
  s.send("?");
  size_t at = s.expect("\nmove ");
  ASSERT_NE(at, std::string::npos) << s.output();
  const std::string label = "predicted opponent move: move ";
  const size_t p = s.expect(label, at);
  ASSERT_NE(p, std::string::npos) << s.output();
  const std::string predicted = s.output().substr(p, s.expect("\n", p) - 1 - p);
  s.send("?");
  s.send("hint");
  at = s.expect("Hint: " + predicted + "\n", p);
  ASSERT_NE(at, std::string::npos) << s.output();
  s.send(predicted);
  s.send("?");
  at = s.expect("Opponent played predicted move.\n", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  ASSERT_NE(s.expect("\nmove ", at), std::string::npos) << s.output();
  s.send("quit");
  EXPECT_EQ(s.finish(), 0);
  const std::string out = s.output();
  EXPECT_FALSE(contains(out, "Error")) << out;
  const std::vector<std::string> moves = announced(out);
  ASSERT_EQ(moves.size(), 2u) << out;
  EXPECT_TRUE(legal_game(START, {"e2e4", moves[0], predicted, moves[1]})) << out;
}

// After a ponder hit the predicted move is the opponent's: a "force" that stops
// the search leaves it on the board (three moves to take back) and plays nothing.
TEST_P(XboardGame, ForceAfterAPonderHitKeepsTheOpponentsMove) {
  engine_session s;
  for (const char* line : {"xboard", "hard", "new", "st 10", "e2e4"}) s.send(line);
  ASSERT_NE(s.expect("time per move: "), std::string::npos) << s.output();
  s.send("?");
  const size_t at = s.expect("\nmove ");
  ASSERT_NE(at, std::string::npos) << s.output();
  const std::string label = "predicted opponent move: move ";
  const size_t p = s.expect(label, at);
  ASSERT_NE(p, std::string::npos) << s.output();
  const std::string predicted = s.output().substr(p, s.expect("\n", p) - 1 - p);
  for (const std::string& line : {predicted, std::string("force"), std::string("undo"),
                                  std::string("undo"), std::string("undo"), std::string("undo"),
                                  std::string("ping 1")})
    s.send(line);
  ASSERT_NE(s.expect("pong 1\n", p), std::string::npos) << s.output();
  s.send("quit");
  EXPECT_EQ(s.finish(), 0);
  const std::string out = s.output().substr(p);
  EXPECT_TRUE(contains(out, "Opponent played predicted move.\n")) << out;
  EXPECT_EQ(count_of(out, "Error (no move to take back): undo\n"), 1) << out;
  EXPECT_EQ(announced(s.output()).size(), 1u) << s.output();
}

// A search stopped by a line that ends the game, sets up another position or
// ends the run plays no move, with pondering or without.
TEST_P(XboardGame, NoMoveAfterTheGameWasTakenAway) {
  const char* stops[] = {"result 1/2-1/2 {Draw by repetition}", "force", "new",
                         "setboard 4k3/8/8/8/8/8/8/3QK3 w - - 0 1", "quit"};
  for (const char* ponder : {"hard", "easy"})
    for (const char* stop : stops) {
      SCOPED_TRACE(std::string(ponder) + ": " + stop);
      engine_session s;
      for (const char* line : {"xboard", ponder, "new", "st 3600", "go"}) s.send(line);
      ASSERT_NE(s.expect("time per move: "), std::string::npos) << s.output();
      s.send(stop);
      s.send("ping 1");
      if (strcmp(stop, "quit") != 0) {
        ASSERT_NE(s.expect("pong 1\n"), std::string::npos) << s.output();
        s.send("quit");
      }
      EXPECT_EQ(s.finish(), 0);
      EXPECT_TRUE(announced(s.output()).empty()) << s.output();
    }
}

// The thinking line shows our line: a legal sequence from the position, the
// best move first. Here Ra8 and Rd8 both mate: the line is one of them alone.
TEST_P(XboardGame, ThinkingLineIsThePrincipalVariation) {
  struct Case {
    const char* fen;
    const char* depth;
  };
  const Case cases[] = {{"6k1/5ppp/8/8/8/8/5PPP/R2R2K1 w - - 0 1", "sd 4"}, {START, "sd 4"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    engine_session s;
    for (const char* line : {"xboard", "new", "easy", "post", "force"}) s.send(line);
    s.send(std::string("setboard ") + c.fen);
    s.send(c.depth);
    s.send("go");
    ASSERT_NE(s.expect("\nmove "), std::string::npos) << s.output();
    s.send("quit");
    EXPECT_EQ(s.finish(), 0);
    const std::string out = s.output();
    const std::regex thinking("^(\\d+) (-?\\d+) (\\d+) (\\d+) ([a-h1-8qrbn ]+)$");
    std::istringstream in(out);
    std::string text;
    int lines = 0;
    size_t longest = 0;
    while (std::getline(in, text)) {
      std::smatch m;
      if (!std::regex_match(text, m, thinking)) continue;
      lines++;
      std::vector<std::string> pv;
      std::istringstream words(m[5].str());
      for (std::string w; words >> w;) pv.push_back(w);
      EXPECT_TRUE(legal_game(c.fen, pv)) << text;
      if (std::stoi(m[2]) > 100000) {
        EXPECT_EQ(pv.size(), 1u) << text;
      }
      longest = std::max(longest, pv.size());
    }
    EXPECT_GT(lines, 0) << out;
    if (c.fen == START) {
      EXPECT_GE(longest, 2u) << out;
    }
  }
}

// A "remove" that arrives while the engine thinks on its own move stops that
// search without a move; the engine, to move again, plays in the position the
// take-back left (or, with one move on the board, in the same one).
TEST_P(XboardGame, RemoveDuringTheEngineSearch) {
  // Without pondering the second move is sure to start a search of our own.
  for (bool two_moves : {true, false}) {
    SCOPED_TRACE(two_moves ? "two moves back" : "nothing to take back");
    engine_session s;
    for (const char* line : {"xboard", two_moves ? "easy" : "hard", "new", "st 3600", "e2e4"})
      s.send(line);
    ASSERT_NE(s.expect("time per move: "), std::string::npos) << s.output();
    std::vector<std::string> game = {"e2e4"};
    size_t at = 0;
    if (two_moves) {
      s.send("?");
      at = s.expect("\nmove ");
      ASSERT_NE(at, std::string::npos) << s.output();
      s.send("d2d4");
      at = s.expect("time per move: ", at);
      ASSERT_NE(at, std::string::npos) << s.output();
    }
    s.send("remove");
    at = s.expect(two_moves ? "time per move: " : "Error (no move to take back): remove\n", at);
    ASSERT_NE(at, std::string::npos) << s.output();
    s.send("?");
    ASSERT_NE(s.expect("\nmove ", at), std::string::npos) << s.output();
    s.send("quit");
    EXPECT_EQ(s.finish(), 0);
    const std::vector<std::string> moves = announced(s.output());
    ASSERT_EQ(moves.size(), two_moves ? 2u : 1u) << s.output();
    game.push_back(moves.back());
    EXPECT_TRUE(legal_game(START, game)) << s.output();
  }
}

// "option Strength=N" from the feature line: bad values are refused and change
// nothing; a weak level's thinking stops early, the top of the range is full
// strength again.
TEST(XboardTranscript, StrengthOption) {
  engine_session s;
  for (const char* l : {"xboard", "protover 2", "new", "option Strength=1000", "option Strength=999",
                        "option Strength=2001", "option Strength=", "option Strength=abc",
                        "option Strength=1000 1", "option Colour=red", "sd 8", "post", "go"})
    s.send(l);
  size_t at = s.expect("\nmove ");
  ASSERT_NE(at, std::string::npos) << s.output();
  for (const char* l : {"new", "option Strength=2000", "sd 8", "go"}) s.send(l);
  ASSERT_NE(s.expect("\nmove ", at), std::string::npos) << s.output();
  s.send("quit");
  EXPECT_EQ(s.finish(), 0);
  const std::string out = after_start(s.output());
  EXPECT_TRUE(contains(out, "Error (invalid argument): option Strength=999\n"
                            "Error (invalid argument): option Strength=2001\n"
                            "Error (invalid argument): option Strength=\n"
                            "Error (invalid argument): option Strength=abc\n"
                            "Error (invalid argument): option Strength=1000 1\n"
                            "Error (unknown option): option Colour=red\n"))
      << out;
  // The last thinking line ("depth score time nodes moves") before each move.
  std::vector<std::pair<int, long long>> ends;
  std::pair<int, long long> last{0, 0};
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    int depth = 0, score = 0, time = 0;
    long long nodes = 0;
    if (sscanf(line.c_str(), "%d %d %d %lld ", &depth, &score, &time, &nodes) == 4)
      last = {depth, nodes};
    else if (line.rfind("move ", 0) == 0)
      ends.push_back(last);
  }
  ASSERT_EQ(ends.size(), 2u) << out;
  EXPECT_LT(ends[0].first, 8) << out;
  EXPECT_LE(ends[0].second, strength_profile_for(1000).nodes + 2000) << out;
  EXPECT_EQ(ends[1].first, 8) << out;
  EXPECT_TRUE(legal_game(START, {announced(out)[0]}));
}

namespace {

struct thinking {
  int depth = 0;
  int score = 0;
  std::string predicted;          // the move in parentheses, "" for none
  std::vector<std::string> line;  // the moves after it
};

// The thinking lines of out, in order, and the moves announced after each:
// at index i the number of thinking lines printed before the i-th "move".
std::vector<thinking> thinking_lines(const std::string& out, std::vector<size_t>* before_move = nullptr) {
  static const std::regex shape("^(\\d+) (-?\\d+) \\d+ \\d+ (\\(([a-h1-8qrbn]+)\\) ?)?([a-h1-8qrbn ]*)$");
  std::vector<thinking> lines;
  std::istringstream in(out);
  std::string text;
  while (std::getline(in, text)) {
    if (text.rfind("move ", 0) == 0 && before_move) before_move->push_back(lines.size());
    std::smatch m;
    if (!std::regex_match(text, m, shape)) continue;
    thinking t;
    t.depth = std::stoi(m[1]);
    t.score = std::stoi(m[2]);
    t.predicted = m[4];
    std::istringstream words(m[5].str());
    for (std::string w; words >> w;) t.line.push_back(w);
    lines.push_back(t);
  }
  return lines;
}

}  // namespace

// MultiPV: each depth shows its best N moves, best first, each line legal;
// the options are offered with the feature line and a bad value is refused.
TEST(XboardTranscript, MultiPvLinesAndClearHash) {
  const char* const fen = "r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 7";
  engine_session s;
  for (const char* line : {"xboard", "protover 2", "new", "easy", "post", "option MultiPV=0",
                           "option MultiPV=257", "option MultiPV=3", "option Clear Hash", "force"})
    s.send(line);
  s.send(std::string("setboard ") + fen);
  s.send("sd 5");
  s.send("go");
  ASSERT_NE(s.expect("\nmove "), std::string::npos) << s.output();
  s.send("quit");
  EXPECT_EQ(s.finish(), 0);
  const std::string out = s.output();
  EXPECT_TRUE(contains(out, "Error (invalid argument): option MultiPV=0\n"
                            "Error (invalid argument): option MultiPV=257\n"))
      << out;
  EXPECT_FALSE(contains(out, "Error (unknown option)")) << out;
  std::vector<size_t> before_move;
  const std::vector<thinking> lines = thinking_lines(out, &before_move);
  ASSERT_EQ(before_move.size(), 1u);
  for (int depth = 2; depth <= 5; depth++) {
    SCOPED_TRACE(depth);
    std::vector<thinking> of_depth;
    for (size_t i = 0; i < before_move[0]; i++)
      if (lines[i].depth == depth) of_depth.push_back(lines[i]);
    // A final line for the move played may follow the last depth's three.
    ASSERT_GE(of_depth.size(), 3u) << out;
    std::set<std::string> firsts;
    for (size_t k = 0; k < 3; k++) {
      EXPECT_TRUE(legal_game(fen, of_depth[k].line)) << out;
      EXPECT_EQ(of_depth[k].line.size(), static_cast<size_t>(depth)) << out;
      if (k > 0) {
        EXPECT_LE(of_depth[k].score, of_depth[k - 1].score) << out;
      }
      firsts.insert(of_depth[k].line[0]);
    }
    EXPECT_EQ(firsts.size(), 3u) << out;
  }
  // The interface records the last line with the move: it is the move played's.
  ASSERT_GT(before_move[0], 0u);
  const thinking& last = lines[before_move[0] - 1];
  ASSERT_FALSE(last.line.empty());
  EXPECT_EQ(last.line[0], announced(out)[0]) << out;
}

// "bk": the book's moves of the game's position with their share of the
// entries, each line beginning with a blank, then an empty line; idle, while
// pondering and in an analysis.
TEST(XboardTranscript, BookMovesOfThePosition) {
  engine_session s("e2e4e7e5g1f3\ne2e4c7c5\nd2d4d7d5\ne2e4e7e5f1c4\n");
  for (const char* line : {"xboard", "new", "bk", "force", "e2e4", "bk", "e7e5", "bk", "g1f3", "bk"})
    s.send(line);
  s.send("setboard 4k3/8/8/8/8/8/8/4K3 w - - 0 1");
  s.send("bk");
  size_t at = s.expect("A   B   C");
  ASSERT_NE(at, std::string::npos) << s.output();
  ASSERT_NE(s.expect(" no book moves\n\n", at), std::string::npos) << s.output();
  // During an analysis of the start position.
  for (const char* line : {"new", "post", "analyze"}) s.send(line);
  at = s.expect("\n3 ", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  s.send("bk");
  ASSERT_NE(s.expect(" e2e4 75%\n d2d4 25%\n\n", at), std::string::npos) << s.output();
  s.send("quit");
  EXPECT_EQ(s.finish(), 0);
  const std::string out = s.output();
  // After 1. e4 e5 Nf3 no entry goes on.
  EXPECT_TRUE(contains(out, "\n e2e4 75%\n d2d4 25%\n\nOpponent's move: move e2e4\n e7e5 67%\n"
                            " c7c5 33%\n\nOpponent's move: move e7e5\n g1f3 50%\n f1c4 50%\n\n"
                            "Opponent's move: move g1f3\n no book moves\n\n"))
      << out;
  EXPECT_FALSE(contains(out, "Error (unknown command): bk")) << out;
}

// The opponent moving while the engine looks for the move to predict ends
// that search with its own line; the clock stands still, so only the move can.
TEST(XboardTranscript, OpponentMovesWhileTheMoveToPredictIsSought) {
  engine_session s("", true);
  for (const char* line : {"xboard", "new", "hard", "st 1", "e2e4"}) s.send(line);
  ASSERT_NE(s.expect("time per move: "), std::string::npos) << s.output();
  s.set_clock(100000);
  const size_t finding = s.expect("time for finding move to ponder: ");
  ASSERT_NE(finding, std::string::npos) << s.output();
  s.send("d2d4");
  ASSERT_NE(s.expect("Opponent moved while finding move to ponder, aborting search.\n"
                     "Opponent's move: move d2d4\n",
                     finding),
            std::string::npos)
      << s.output();
  s.send("quit");
  EXPECT_EQ(s.finish(), 0);
}

// While the engine thinks on the opponent's time its thinking lines are its
// own: the search for the move to predict shows that move in parentheses with
// the score from the engine's side, and the ponder search shows the predicted
// move in parentheses before its line, the score from the same side. Black,
// a queen up, scores above 0 in every line.
TEST(XboardTranscript, ThinkingLinesWhilePonderingAreTheEngines) {
  const char* const fen = "3qk3/8/8/8/8/8/8/3K4 w - - 0 1";
  engine_session s;
  for (const char* line : {"xboard", "new", "hard", "post", "st 1"}) s.send(line);
  s.send(std::string("setboard ") + fen);
  s.send("d1e2");
  const size_t moved = s.expect("\nmove ");
  ASSERT_NE(moved, std::string::npos) << s.output();
  const size_t predicted = s.expect("predicted opponent move: move ", moved);
  ASSERT_NE(predicted, std::string::npos) << s.output();
  s.expect("\n3 ", predicted);
  s.send("quit");
  EXPECT_EQ(s.finish(), 0);
  const std::string out = s.output();
  const std::string guess = out.substr(predicted, 4);
  const std::vector<thinking> finding = thinking_lines(out.substr(moved, predicted - moved));
  const std::vector<thinking> pondering = thinking_lines(out.substr(predicted));
  ASSERT_FALSE(finding.empty()) << out;
  ASSERT_FALSE(pondering.empty()) << out;
  const std::string reply = announced(out)[0];
  for (const thinking& t : finding) {
    EXPECT_GT(t.score, 0) << out;
    std::vector<std::string> game = {"d1e2", reply, t.predicted};
    game.insert(game.end(), t.line.begin(), t.line.end());
    EXPECT_TRUE(legal_game(fen, game)) << out;
  }
  for (const thinking& t : pondering) {
    EXPECT_GT(t.score, 0) << out;
    EXPECT_EQ(t.predicted, guess) << out;
    std::vector<std::string> game = {"d1e2", reply, guess};
    game.insert(game.end(), t.line.begin(), t.line.end());
    EXPECT_TRUE(legal_game(fen, game)) << out;
  }
}

// What the interface records for a move is the last thinking line before it:
// it begins with the move played, also when a weakened level draws another
// move than the best.
TEST(XboardTranscript, LastThinkingLineIsTheMovePlayed) {
  const char* const fens[] = {
      "r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 7",
      "r2q1rk1/pp2bppp/2n1pn2/2pp4/3P1B2/2PBPN2/PP1N1PPP/R2QK2R w KQ - 0 9",
      "2rq1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1PN1PN2/PB2BPPP/2RQ1RK1 w - - 0 11",
      "r1b2rk1/2q1bppp/p2ppn2/1p6/3BPP2/2N2B2/PPPQ2PP/R4RK1 w - - 0 14",
  };
  engine_session s;
  for (const char* line : {"xboard", "new", "easy", "post", "option Strength=1000"}) s.send(line);
  size_t at = 0;
  for (const char* fen : fens) {
    s.send("force");
    s.send(std::string("setboard ") + fen);
    s.send("go");
    at = s.expect("\nmove ", at);
    ASSERT_NE(at, std::string::npos) << s.output();
  }
  s.send("quit");
  EXPECT_EQ(s.finish(), 0);
  const std::string out = s.output();
  std::vector<size_t> before_move;
  const std::vector<thinking> lines = thinking_lines(out, &before_move);
  const std::vector<std::string> moves = announced(out);
  ASSERT_EQ(moves.size(), 4u) << out;
  for (size_t i = 0; i < moves.size(); i++) {
    ASSERT_GT(before_move[i], 0u) << out;
    const thinking& last = lines[before_move[i] - 1];
    ASSERT_FALSE(last.line.empty());
    EXPECT_EQ(last.line[0], moves[i]) << out;
  }
}

// Every line received goes to log.info in the order received, also those the
// search takes while the engine thinks on its own move or ponders.
TEST(XboardTranscript, LinesTakenDuringASearchAreLogged) {
  engine_session s;
  for (const char* line : {"xboard", "new", "hard", "st 1", "e2e4"}) s.send(line);
  ASSERT_NE(s.expect("time per move: "), std::string::npos) << s.output();
  for (const char* line : {"time 6000", "otim 5000", "cores 1", "post", "nopost", "ping 5"}) s.send(line);
  const size_t predicted = s.expect("predicted opponent move: move ");
  ASSERT_NE(predicted, std::string::npos) << s.output();
  for (const char* line : {"time 5900", "otim 4900", "hint", "ping 6"}) s.send(line);
  ASSERT_NE(s.expect("pong 6\n", predicted), std::string::npos) << s.output();
  s.send("d2d4");
  ASSERT_NE(s.expect("\nmove ", predicted), std::string::npos) << s.output();
  s.send("quit");
  EXPECT_EQ(s.finish(), 0);
  const std::string log = s.read_file("log.info");
  size_t at = 0;
  for (const char* line : {"e2e4", "time 6000", "otim 5000", "cores 1", "post", "nopost", "ping 5",
                           "time 5900", "otim 4900", "hint", "ping 6", "d2d4", "quit"}) {
    at = log.find(std::string("\n") + line + "\n", at);
    ASSERT_NE(at, std::string::npos) << line << "\n" << log;
    at++;
  }
}

// log.result has one line for every game that ends: the engine's own word on
// a mate or a draw, or else what the interface's result says (a resignation,
// an adjudication), never both.
TEST(XboardTranscript, EveryGameEndIsLoggedOnce) {
  const struct {
    std::vector<const char*> lines;
    const char* logged;
  } cases[] = {
      {{"new", "force", "e2e4", "e7e5", "result 1-0 {Black resigns}"}, "1-0 {Black resigns}\n"},
      {{"new", "force", "f2f3", "e7e5", "g2g4", "d8h4", "result 0-1 {Black mates}"},
       "0-1 {Black mates}\n"},
      {{"new", "setboard 3r2k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1", "go", "@move",
        "result 0-1 {Black mates}"},
       "Quelmark 0.80 ZQ won.\n"},
      {{"new", "result 1/2-1/2 {Draw adjudication}", "result 1/2-1/2 {Draw adjudication}"},
       "1/2-1/2 {Draw adjudication}\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.logged);
    engine_session s;
    s.send("xboard");
    for (const char* line : c.lines) {
      // "@move": the engine's move is out (a result sent earlier takes it away).
      if (strcmp(line, "@move") == 0) {
        ASSERT_NE(s.expect("\nmove "), std::string::npos) << s.output();
      } else {
        s.send(line);
      }
    }
    s.send("quit");
    EXPECT_EQ(s.finish(), 0);
    EXPECT_EQ(s.read_file("log.result"), c.logged);
  }
}

// A game at the console as a person plays it: new games, take-backs, time
// controls and the flag, saved games, moves as people type them, a quiet
// prompt. The real program through standard input; the fake clock where
// time matters.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/makemove.h"
#include "board/notation.h"
#include "game_fixture.h"
#include "support/game_driver.h"

namespace {

const std::string BOARD_FOOT = "    A   B   C   D   E   F   G   H\n";

bool contains(const std::string& out, const std::string& text) {
  return out.find(text) != std::string::npos;
}

size_t count_of(const std::string& out, const std::string& text) {
  size_t n = 0;
  for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) n++;
  return n;
}

// The coordinate move after the mark at or behind from.
std::string move_after(const std::string& out, const std::string& mark, size_t from) {
  const size_t at = out.find(mark, from);
  if (at == std::string::npos) return "";
  const size_t start = at + mark.size();
  return out.substr(start, out.find('\n', start) - start);
}

// One game of a PGN file: its tags, its moves as written, its result.
struct pgn_game {
  std::map<std::string, std::string> tags;
  std::vector<std::string> moves;
  std::string result;
};

// A reader of the export format: tag pairs, then movetext with move numbers,
// comments in braces and a result at the end.
std::vector<pgn_game> read_pgn(const std::string& text) {
  std::vector<pgn_game> games;
  pgn_game game;
  bool in_moves = false;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    if (line[0] == '[') {
      if (in_moves) {
        games.push_back(game);
        game = pgn_game{};
        in_moves = false;
      }
      const size_t blank = line.find(' ');
      const size_t open = line.find('"'), close = line.rfind('"');
      if (blank != std::string::npos && open != std::string::npos && close > open)
        game.tags[line.substr(1, blank - 1)] = line.substr(open + 1, close - open - 1);
      continue;
    }
    in_moves = true;
    std::istringstream words(line);
    std::string w;
    bool comment = false;
    while (words >> w) {
      if (w[0] == '{') comment = true;
      if (comment) {
        comment = w.back() != '}';
        continue;
      }
      if (w == "1-0" || w == "0-1" || w == "1/2-1/2" || w == "*")
        game.result = w;
      else if (!std::isdigit(static_cast<unsigned char>(w[0])))
        game.moves.push_back(w);
    }
  }
  if (in_moves) games.push_back(game);
  return games;
}

// The game replayed with the engine's own SAN reader from its FEN tag (or the
// start): the coordinate moves, or "?" at a move that does not read.
std::vector<std::string> replayed(const pgn_game& g) {
  game_test_reset();
  const auto fen = g.tags.find("FEN");
  board b = game_board(fen == g.tags.end() ? START_FEN : fen->second.c_str());
  std::vector<std::string> out;
  for (const std::string& san : g.moves) {
    char text[16];
    snprintf(text, sizeof text, "%s", san.c_str());
    move m{};
    if (!parse_san(text, &b, &m)) {
      out.push_back("?");
      break;
    }
    char coordinates[8];
    move_to_text(&m, coordinates);
    out.push_back(coordinates);
    make_move(&b, &m, 0);
  }
  return out;
}

// The coordinate moves of "hist" lines ("1. e2e4 e7e5", "7. ... e7e6").
std::vector<std::string> hist_moves(const std::string& lines) {
  std::vector<std::string> out;
  std::istringstream words(lines);
  std::string w;
  while (words >> w)
    if (std::islower(static_cast<unsigned char>(w[0]))) out.push_back(w);
  return out;
}

}  // namespace

// "remove" while the engine ponders takes back both moves and "undo" while
// it thinks takes back the person's move unanswered; each time the clocks
// read as when the position stood on the board, and the person's runs again.
TEST(ConsoleGame, TakeBacksRestoreTheClocks) {
  engine_session s("", true);
  s.send("new");
  size_t at = s.expect(BOARD_FOOT + "White: 5:00, Black: 5:00\n");
  ASSERT_NE(at, std::string::npos) << s.output();
  s.set_clock(10000);
  s.send("e2e4");
  at = s.expect("White: 4:50, Black: 5:00\nOpponent's move: move e2e4\n", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  at = s.expect("time per move: ", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  s.set_clock(170000);  // past the hard limit, half the engine's clock
  at = s.expect("White: 4:50, Black: 2:20\nengine's move: move ", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  const std::string reply = move_after(s.output(), "engine's move: move ", at - 20);
  at = s.expect("time for finding move to ponder: ", at);
  ASSERT_NE(at, std::string::npos) << s.output();

  s.send("remove");
  at = s.expect("Taken back: e2e4 " + reply + "\n", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  at = s.expect(BOARD_FOOT + "White: 5:00, Black: 5:00\n", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  s.send("undo");
  s.send("remove");
  at = s.expect("Nothing to take back.\nNothing to take back.\n", at);
  ASSERT_NE(at, std::string::npos) << s.output();

  s.set_clock(175000);
  s.send("d2d4");
  at = s.expect("White: 4:55, Black: 5:00\nOpponent's move: move d2d4\n", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  at = s.expect("time per move: ", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  s.send("undo");
  at = s.expect("Taken back: d2d4\n", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  at = s.expect(BOARD_FOOT + "White: 5:00, Black: 5:00\n", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  s.send("hist");
  s.send("quit");
  EXPECT_EQ(s.finish(), 0);
  const std::string out = s.output();
  EXPECT_TRUE(contains(out.substr(at), "No moves yet.\n")) << out;
  // The answer to d2d4 was never played.
  EXPECT_EQ(count_of(out, "engine's move: move "), 1u) << out;
}

// "new" begins a game after a finished one, which "start" will not replay;
// a take-back after the result lets the game go on.
TEST(ConsoleGame, NewGameAfterAResult) {
  engine_session s;
  s.send("setboard rnbqkbnr/pppp1ppp/8/4p3/8/5P2/PPPPP1PP/RNBQKBNR w KQkq - 0 2");
  s.send("start");
  s.send("g2g4");
  size_t at = s.expect("0-1 {Black mates}\n");
  ASSERT_NE(at, std::string::npos) << s.output();
  s.send("start");
  at = s.expect("The game is over. Type new for a new game.\n", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  // Taking back the mate: the engine is to move and mates again.
  s.send("undo");
  at = s.expect("Taken back: d8h4\n", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  at = s.expect("0-1 {Black mates}\n", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  s.send("new");
  s.send("set");
  s.send("e2e4");
  at = s.expect("Opponent's move: move e2e4\n", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  s.send("quit");
  EXPECT_EQ(s.finish(), 0);
  EXPECT_TRUE(contains(s.output(), "Whose turn: white\nStrength  : full\n")) << s.output();
  EXPECT_EQ(s.read_file("log.result"), "Quelmark 0.80 ZQ won.\nQuelmark 0.80 ZQ won.\n");
}

// "level" and "st" set the control, refuse what does not read as one and
// change nothing then; "set" shows the control and both clocks.
TEST(ConsoleGame, TimeControlCommands) {
  const std::string usage_level =
      "Command takes the form: level MOVES TIME INC (TIME in minutes or m:ss, more than 0; INC in "
      "seconds)\n";
  const std::string usage_st = "Command takes the form: st SECONDS (1 to 86400)\n";
  struct Case {
    const char* line;
    std::string answer;
  };
  const Case cases[] = {
      {"level 40 5 0", "Time control: 40 moves in 5:00.\n"},
      {"level 0 2:30 3", "Time control: 2:30 + 3 s a move.\n"},
      {"level 40 90 0.5", "Time control: 40 moves in 90:00 + 0.5 s a move.\n"},
      {"st 5", "Time control: 5 s a move.\n"},
      {"level 0 1 0", "Time control: 1:00 for the game.\n"},
      {"level", usage_level},
      {"level 40 5", usage_level},
      {"level x 5 0", usage_level},
      {"level 0 0 5", usage_level},
      {"level 0 -5 0", usage_level},
      {"level40 5 0", usage_level},
      {"st", usage_st},
      {"st 0", usage_st},
      {"st -3", usage_st},
      {"st abc", usage_st},
      {"st 5 x", usage_st},
      {"set", "White     : human\nBlack     : engine\nWhose turn: white\nStrength  : full\n"
              "Control   : 1:00 for the game\nClocks    : White 1:00, Black 1:00\n\n"
              "Game not started.\n"},
  };
  engine_session s("", true);
  for (const Case& c : cases) s.send(c.line);
  s.send("st 7");
  s.send("set");
  s.send("quit");
  ASSERT_EQ(s.finish(), 0);
  std::string expected;
  for (const Case& c : cases) expected += c.answer;
  expected += "Time control: 7 s a move.\n";
  const std::string out = s.output();
  const size_t at = out.find("Search thread started\n");
  ASSERT_NE(at, std::string::npos) << out;
  EXPECT_EQ(out.substr(at + 22, expected.size()), expected) << out;
  EXPECT_TRUE(contains(out, "Control   : 7 s a move\nClocks    : none\n")) << out;
}

// An increment goes to the mover after each move, a new period at the end of
// one; a flag that falls ends the game at once, as a mate does.
TEST(ConsoleGame, IncrementsPeriodsAndTheFlag) {
  engine_session s("", true);
  s.send("level 0 1 2");
  s.send("new");
  size_t at = s.expect(BOARD_FOOT + "White: 1:00, Black: 1:00\n");
  ASSERT_NE(at, std::string::npos) << s.output();
  s.set_clock(10000);
  s.send("e2e4");
  at = s.expect("White: 0:52, Black: 1:00\nOpponent's move: move e2e4\n", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  at = s.expect("time per move: ", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  s.set_clock(41000);  // past the hard limit, half the engine's clock
  at = s.expect("White: 0:52, Black: 0:31\nengine's move: move ", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  at = s.expect("time for finding move to ponder: ", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  s.set_clock(41000 + 52000);
  at = s.expect("0-1 {White loses on time}\n", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  s.send("d2d4");
  s.send("start");
  s.send("set");
  at = s.expect("Game not started.\n", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  EXPECT_TRUE(contains(s.output(), "Illegal move (No game started): d2d4\n"
                                   "The game is over. Type new for a new game.\n"))
      << s.output();

  // Two moves in a minute: each side's second move brings the next minute.
  s.send("level 2 1 0");
  s.send("new");
  at = s.expect(BOARD_FOOT + "White: 1:00, Black: 1:00\n", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  s.set_clock(98000);
  s.send("e2e4");
  at = s.expect("White: 0:55, Black: 1:00\nOpponent's move: move e2e4\n", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  at = s.expect("time per move: ", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  s.set_clock(129000);
  at = s.expect("White: 0:55, Black: 0:29\nengine's move: move ", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  at = s.expect("time for finding move to ponder: ", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  s.send("d2d4");  // no time spent, and no prediction made yet
  at = s.expect("White: 1:55, Black: 0:29\nOpponent's move: move d2d4\n", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  at = s.expect("time per move: ", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  s.set_clock(144000);
  at = s.expect("White: 1:55, Black: 1:14\nengine's move: move ", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  s.send("quit");
  EXPECT_EQ(s.finish(), 0);
  EXPECT_EQ(s.read_file("log.result"), "Quelmark 0.80 ZQ won on time.\n");
}

// Under a fixed time a move the engine thinks that long and no clock runs out.
TEST(ConsoleGame, FixedTimeAMoveHasNoClocks) {
  engine_session s("", true);
  s.send("st 2");
  s.send("new");
  s.send("e2e4");
  size_t at = s.expect(BOARD_FOOT + "Opponent's move: move e2e4\n");
  ASSERT_NE(at, std::string::npos) << s.output();
  at = s.expect("time per move: 2.00s\n", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  s.set_clock(2500);
  at = s.expect(BOARD_FOOT + "engine's move: move ", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  s.set_clock(3600000);
  s.send("set");
  at = s.expect("Control   : 2 s a move\nClocks    : none\n", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  s.send("quit");
  EXPECT_EQ(s.finish(), 0);
  EXPECT_FALSE(contains(s.output(), "on time")) << s.output();
}

// "save FILE" appends the game so far, a finished game goes to games.pgn, and
// both read back move for move with the tags a PGN reader wants.
TEST(ConsoleGame, SavedGamesReadBack) {
  engine_session s("", true);
  s.send("st 1");
  s.send("setboard r3k2r/ppp2ppp/8/8/8/8/PPP2PPP/R3K2R b KQkq - 3 12");
  s.send("start");  // the engine plays Black, and moves first
  size_t at = s.expect("time per move: 1.00s\n");
  ASSERT_NE(at, std::string::npos) << s.output();
  s.set_clock(1500);
  at = s.expect("engine's move: move ", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  s.send("O-O");
  at = s.expect("time per move: 1.00s\n", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  s.set_clock(3000);
  at = s.expect("engine's move: move ", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  s.send("hist");
  s.send("save saved.pgn");
  s.send("save /nonexistent/folder/saved.pgn");
  s.send("save");
  at = s.expect("Game saved to saved.pgn.\n"
                "Cannot write /nonexistent/folder/saved.pgn: No such file or directory.\n"
                "Command takes the form: save FILE\n",
                at);
  ASSERT_NE(at, std::string::npos) << s.output();
  // A finished game: the engine mates at once.
  s.send("setboard rnbqkbnr/pppp1ppp/8/4p3/8/5P2/PPPPP1PP/RNBQKBNR w KQkq - 0 2");
  s.send("start");
  s.send("g4");
  at = s.expect("0-1 {Black mates}\n", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  s.send("quit");
  ASSERT_EQ(s.finish(), 0);

  const std::string out = s.output();
  const size_t hist = out.find("12. ... ");
  ASSERT_NE(hist, std::string::npos) << out;
  const std::vector<std::string> played = hist_moves(out.substr(hist, out.find("Game saved") - hist));
  ASSERT_EQ(played.size(), 3u) << out;

  const std::vector<pgn_game> saved = read_pgn(s.read_file("saved.pgn"));
  ASSERT_EQ(saved.size(), 1u) << s.read_file("saved.pgn");
  const pgn_game& g = saved[0];
  for (const char* tag : {"Event", "Site", "Date", "Round", "White", "Black", "Result"})
    EXPECT_EQ(g.tags.count(tag), 1u) << tag;
  EXPECT_EQ(g.tags.at("Black"), "Quelmark 0.80 ZQ");
  EXPECT_EQ(g.tags.at("Result"), "*");
  EXPECT_EQ(g.result, "*");
  EXPECT_EQ(g.tags.at("SetUp"), "1");
  EXPECT_EQ(g.tags.at("FEN"), "r3k2r/ppp2ppp/8/8/8/8/PPP2PPP/R3K2R b KQkq - 3 12");
  EXPECT_EQ(g.moves[1], "O-O");
  EXPECT_EQ(replayed(g), played) << s.read_file("saved.pgn");

  const std::vector<pgn_game> kept = read_pgn(s.read_file("games.pgn"));
  ASSERT_EQ(kept.size(), 1u) << s.read_file("games.pgn");
  EXPECT_EQ(kept[0].tags.at("Result"), "0-1");
  EXPECT_EQ(kept[0].result, "0-1");
  EXPECT_EQ(kept[0].moves, (std::vector<std::string>{"g4", "Qh4#"}));
  EXPECT_EQ(replayed(kept[0]), (std::vector<std::string>{"g2g4", "d8h4"}));
}

// In a game each refused move gets one line and changes nothing; a move in
// any of the forms people type is played.
TEST(ConsoleGame, MovesAsPeopleTypeThem) {
  engine_session s("", true);
  s.send("st 1");
  s.send("new");
  size_t at = s.expect(BOARD_FOOT);
  ASSERT_NE(at, std::string::npos) << s.output();
  for (const char* line : {"e3e4", "Nf6", "O-O", "e2e5", "e7e5", "hello", "E2-E4"}) s.send(line);
  const size_t played = s.expect("Opponent's move: move e2e4\n", at);
  ASSERT_NE(played, std::string::npos) << s.output();
  EXPECT_EQ(s.output().substr(at, s.output().find("  ---", at) - at),
            "Illegal move: e3e4\nIllegal move: Nf6\nIllegal move: O-O\nIllegal move: e2e5\n"
            "Illegal move: e7e5\nCommand could not be interpreted. Press '?' for help.\n");
  at = s.expect("time per move: 1.00s\n", played);
  ASSERT_NE(at, std::string::npos) << s.output();
  s.set_clock(1500);
  at = s.expect("engine's move: move ", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  s.send("nf3");
  at = s.expect("Opponent's move: move g1f3\n", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  s.send("quit");
  EXPECT_EQ(s.finish(), 0);
}

// The prompt comes once for each line read and after the pondering lines,
// never before them; commands typed while the engine ponders are answered and
// pondering goes on silently, on the same prediction.
TEST(ConsoleGame, AQuietPromptWhileTheEnginePonders) {
  engine_session s("", true, true);
  s.send("level 0 5 2");  // an increment: the saved time is announced with the budget
  s.send("new");
  size_t at = s.expect(BOARD_FOOT);
  ASSERT_NE(at, std::string::npos) << s.output();
  s.send("e2e4");
  at = s.expect("time per move: ", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  s.set_clock(5000);  // past half the budget: no new depth, and time saved
  at = s.expect("time for finding move to ponder: ", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  s.set_clock(6500);
  at = s.expect("increasing with ", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  at = s.expect("time to ponder move: ", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  at = s.expect("\n", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  ASSERT_NE(s.expect(">", at), std::string::npos) << s.output();
  EXPECT_EQ(s.output().substr(at, 1), ">") << s.output();  // the prompt after the lines
  const std::string guess = move_after(s.output(), "predicted opponent move: move ", 0);
  for (const char* line : {"show", "set", "Qb5", "", "hist"}) s.send(line);
  at = s.expect("1. e2e4 ", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  at = s.expect("\n>", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  s.send(guess);
  at = s.expect("Opponent played predicted move.\n", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  const size_t hit = at;
  // The search took that line: its prompt comes after the engine's move and
  // the lines of the next pondering, as for any other line.
  s.set_clock(60000);
  at = s.expect("engine's move (successfully pondered): ", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  at = s.expect("time for finding move to ponder: ", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  s.set_clock(70000);
  at = s.expect("time to ponder move: ", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  at = s.expect("\n", at);
  ASSERT_NE(s.expect(">", at), std::string::npos) << s.output();
  EXPECT_EQ(s.output().substr(at, 1), ">") << s.output();
  s.send("quit");
  EXPECT_EQ(s.finish(), 0);
  const std::string out = s.output();
  const std::string before = out.substr(0, hit);
  for (const char* once : {"time for finding move to ponder: ", "predicted opponent move: ",
                           "increasing with ", "time to ponder move: "})
    EXPECT_EQ(count_of(before, once), 1u) << once << out;
  EXPECT_EQ(count_of(out, ">>"), 0u) << out;
  EXPECT_EQ(count_of(out, ">time"), 0u) << out;
  EXPECT_LE(count_of(before, ">"), 9u) << out;  // eight lines and the start
  EXPECT_LE(count_of(out, ">"), 11u) << out;     // the move and quit
}

// "post" shows the engine's own thinking at each depth as a person reads it:
// depth, score in pawns, seconds, nodes and the line in SAN; not while it
// ponders, and "nopost" stops it. A mate shows as #N.
TEST(ConsoleGame, PostShowsTheThinkingInSan) {
  engine_session s("", true);
  s.send("post");
  s.send("st 1");
  s.send("new");
  size_t at = s.expect(BOARD_FOOT);
  ASSERT_NE(at, std::string::npos) << s.output();
  s.send("e2e4");
  at = s.expect("depth = 4\n", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  const size_t line_end = s.expect("\n", at);
  ASSERT_NE(line_end, std::string::npos) << s.output();
  const std::string line = s.output().substr(at, line_end - 1 - at);
  s.set_clock(1500);
  at = s.expect("time for finding move to ponder: ", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  s.set_clock(1700);
  at = s.expect("time to ponder move: ", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  s.send("nopost");
  s.send("hist");
  at = s.expect("1. e2e4 ", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  const size_t pondering = at;
  s.send("setboard 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
  s.send("play -d 2");  // "play" shows its thinking whatever post says
  at = s.expect("engine's move: move a1a8\n", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  s.send("quit");
  EXPECT_EQ(s.finish(), 0);
  const std::string out = s.output();

  // " 4   -0.32    0.00       3438  1... d5 2. Qf3 Nf6 3. Bb5+"
  std::istringstream words(line);
  int depth = 0;
  std::string score, seconds, nodes;
  words >> depth >> score >> seconds >> nodes;
  EXPECT_EQ(depth, 4) << line;
  EXPECT_TRUE(std::regex_match(score, std::regex("[-+][0-9]+\\.[0-9][0-9]"))) << line;
  EXPECT_EQ(seconds, "0.00") << line;
  EXPECT_TRUE(std::regex_match(nodes, std::regex("[0-9]+"))) << line;
  pgn_game moves;
  for (std::string w; words >> w;)
    if (!std::isdigit(static_cast<unsigned char>(w[0]))) moves.moves.push_back(w);
  moves.tags["FEN"] = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";
  EXPECT_EQ(line.substr(line.find("  ") == std::string::npos ? 0 : line.find(" 1... "), 6),
            " 1... ")
      << line;
  ASSERT_GE(moves.moves.size(), 2u) << line;
  const std::vector<std::string> replay = replayed(moves);
  EXPECT_EQ(replay.size(), moves.moves.size()) << line;
  EXPECT_EQ(std::find(replay.begin(), replay.end(), "?"), replay.end()) << line;

  // Nothing of the kind while pondering or after "nopost"; the mate line.
  const std::regex thinking("\n ?[0-9]+ +[-+#0-9.]+ +[0-9]+\\.[0-9][0-9] +[0-9]+  ");
  const size_t mating = out.find("depth = 2\n", pondering);
  ASSERT_NE(mating, std::string::npos) << out;
  EXPECT_FALSE(std::regex_search(out.substr(pondering, mating - pondering), thinking)) << out;
  EXPECT_TRUE(std::regex_search(out.substr(mating),
                                std::regex("\n 2      #1    0\\.00 +[0-9]+  1\\. Ra8#\n")))
      << out.substr(mating);
}

// "play" alone thinks under the game's control, for the person's side on the
// person's clock; "play -d" opens no clock wide for good.
TEST(ConsoleGame, PlayAloneUsesTheGamesControl) {
  engine_session s("", true);
  s.send("new");
  size_t at = s.expect(BOARD_FOOT + "White: 5:00, Black: 5:00\n");
  ASSERT_NE(at, std::string::npos) << s.output();
  s.send("play");  // White, the person's side: a fortieth of the person's clock
  at = s.expect("time per move: 7.50s\n", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  s.set_clock(8000);
  at = s.expect("White: 4:52, Black: 5:00\nengine's move: move ", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  at = s.expect("time per move: ", at);  // and the engine answers on its own
  ASSERT_NE(at, std::string::npos) << s.output();
  s.set_clock(160000);
  at = s.expect("White: 4:52, Black: 2:28\nengine's move: move ", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  s.send("play -d 2");
  at = s.expect("White: 4:52, Black: 2:28\nengine's move: move ", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  at = s.expect("time per move: ", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  s.send("set");  // waits for the engine's move
  s.set_clock(240000);
  at = s.expect("Control   : 5:00 for the game\nClocks    : White 4:52, Black 1:08\n", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  s.send("quit");
  EXPECT_EQ(s.finish(), 0);
}

// A position the engine cannot play is refused with the field at fault, and
// the board stays as it was.
TEST(ConsoleGame, SetboardRefusesWhatCannotBePlayed) {
  const std::string out = run_engine(
      "setboard 4k3/8/8/8/8/8/8/4K3 x - - 0 1\n"
      "setboard 4k3/8/8/8/8/8/8/4K3 white - - 0 1\n"
      "setboard 4k3/8/8/8/8/8/8/4R1K1 w - - 0 1\n"
      "setboard 4r1k1/8/8/8/8/8/8/4K3 b - - 0 1\n"
      "setboard 4k3/8/8/8/8/8/8/4R1K1 b - - 0 1\n"
      "play -d 1\nquit\n");
  const std::string start =
      "  ---------------------------------\n8 | r | n | b | q | k | b | n | r |\n";
  const std::string side = "Illegal position.\nSide to move field: w or b.\n" + start;
  EXPECT_EQ(count_of(out, side), 2u) << out;
  EXPECT_TRUE(contains(out, "Illegal position.\nSide to move field: Black is in check, so Black is "
                            "to move.\n" + start))
      << out;
  EXPECT_TRUE(contains(out, "Illegal position.\nSide to move field: White is in check, so White is "
                            "to move.\n" + start))
      << out;
  // The one that can be played is: Black, in check, moves its king.
  EXPECT_TRUE(std::regex_search(out, std::regex("engine's move: move e8[df][78]\n"))) << out;
  EXPECT_FALSE(contains(out, "Illegal position.\n\n")) << out;
}

// The engine may change sides in a game: each clock stays with its colour,
// and the engine moves at once when it is then its turn.
TEST(ConsoleGame, ClocksStayWithTheirColours) {
  engine_session s("", true);
  s.send("new");
  size_t at = s.expect(BOARD_FOOT + "White: 5:00, Black: 5:00\n");
  ASSERT_NE(at, std::string::npos) << s.output();
  s.set_clock(10000);
  s.send("e2e4");
  at = s.expect("time per move: ", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  s.set_clock(161000);
  at = s.expect("White: 4:50, Black: 2:29\nengine's move: move ", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  at = s.expect("time for finding move to ponder: ", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  s.set_clock(171000);
  s.send("enginewhite");  // White to move, ten more seconds of White's time gone
  at = s.expect("time per move: ", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  s.set_clock(321000);  // past the hard limit, half of White's 4:40
  at = s.expect("White: 2:10, Black: 2:29\nengine's move: move ", at);
  ASSERT_NE(at, std::string::npos) << s.output();
  s.send("quit");
  EXPECT_EQ(s.finish(), 0);
}

// The real program driven through standard input at the console.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "board/legal.h"
#include "board/makemove.h"
#include "board/notation.h"
#include "game_fixture.h"
#include "support/game_driver.h"

namespace {

// The expected answer to both "help" and "?". The first test compares it with ==, so a changed
// word, blank or line order in the program's help must be copied here exactly, including the empty
// line it opens with.
const std::string HELP =
    "\nCommand:                 Meaning:\n\n"
    "show                      Draw the board\n"
    "new                       Start a new game from the start position\n"
    "start                     Start a game from the current position\n"
    "undo                      Take back one half-move\n"
    "remove                    Take back two half-moves (your last move)\n"
    "hist                      Show the moves of the game\n"
    "save FILE                 Append the game so far to FILE as PGN\n"
    "set                       Show settings, the time control and the clocks\n"
    "level MOVES TIME INC      Time control: MOVES in TIME minutes (or m:ss), INC seconds\n"
    "                          added a move; MOVES 0 for the whole game (default 0 5 0)\n"
    "st SECONDS                Let the engine think SECONDS a move, no clocks\n"
    "testsuite filename.epd    Play a testsuite\n"
    "perft depth               Run perft to a specified depth\n"
    "bench [depth]             Search the benchmark positions (default depth 7)\n"
    "play [-d depth] [-t time] Let the engine play a move from the current position\n"
    "post                      Show the engine's thinking: depth score time nodes line\n"
    "nopost                    Do not show it (default)\n"
    "strength N                Play at about Elo N (1000 to 2000)\n"
    "strength off              Play at full strength (default)\n"
    "setboard FEN              Set up a position according to a FEN string.\n"
    "enginewhite               Computer plays white\n"
    "humanwhite                Human plays white (default)\n"
    "engineblack               Computer plays black (default)\n"
    "humanblack                Human plays black\n"
    "threads N                 Search with N threads (1 to 256)\n"
    "hash N                    Transposition table of N megabytes\n"
    "uci                       Enter UCI mode\n"
    "xboard                    Enter xboard mode\n\n"
    "?                         Show help\n"
    "help                      Show help\n"
    "quit                      Quit the program\n\n"
    "If you make a move, it should be written in the form\n"
    "e2e4 for normal moves, and a7a8[q|r|b|n] for pawn promotions.\n"
    "Standard algebraic notation works too: Nf3, exd5, O-O, e8=Q.\n"
    "So do e2-e4, E2E4, 0-0, nf3, and b7b8 or b8 for a queen.\n";

// The output without the "Clocks    : " lines of "set", whose readings depend
// on how fast the program ran.
std::string without_clocks(const std::string& out) {
  std::string kept;
  // Walks the text one line at a time, with at on the first character of a line, so the label is
  // matched only at a line's start and the same words further along a line are kept.
  for (size_t at = 0; at < out.size();) {
    size_t end = out.find('\n', at);
    // end is moved one past the newline, so a line is kept or dropped together with its newline. A
    // last line without one ends at out.size(), which also stops the loop.
    end = end == std::string::npos ? out.size() : end + 1;
    if (out.compare(at, 12, "Clocks    : ") != 0) kept += out.substr(at, end - at);
    at = end;
  }
  return kept;
}

// Cuts off everything up to and including the start-up line, so that tests can compare from the
// first command's output on. Without that line the whole text comes back, and a failing comparison
// then shows all of it.
std::string after_start(const std::string& out) {
  const std::string mark = "Search thread started\n";
  size_t at = out.find(mark);
  return at == std::string::npos ? out : out.substr(at + mark.size());
}

bool contains(const std::string& out, const std::string& text) {
  return out.find(text) != std::string::npos;
}

// The moves after "engine's move: move " lines, in order.
std::vector<std::string> engine_moves(const std::string& out) {
  std::vector<std::string> moves;
  const std::string mark = "engine's move: move ";
  // The length is the newline's position less the start and the mark. With the mark at 0 and the
  // newline at 24, 24 - 0 - 20 leaves the four characters of "d8h4". If the last line has no
  // newline, find gives npos and substr stops at the end of the text.
  for (size_t at = out.find(mark); at != std::string::npos; at = out.find(mark, at + 1))
    moves.push_back(out.substr(at + mark.size(), out.find('\n', at) - at - mark.size()));
  return moves;
}

// Replays the moves on one board from the start position, each parsed and checked against the
// position its predecessors left. The first move that does not parse or is not legal gives false.
// An empty list gives true, so a caller that needs a certain number of moves must check the count
// itself.
bool legal_from_start(const std::vector<std::string>& moves) {
  game_test_reset();
  board b = game_board("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  for (const std::string& text : moves) {
    move m{};
    if (!parse_coordinate_move(text.c_str(), &b, &m) || !is_legal_move(&m, &b)) return false;
    make_move(&b, &m, 0);
  }
  return true;
}

}  // namespace

TEST(ConsoleTranscript, HelpSettingsAndSimpleCommands) {
  // Starts at a value other than 0, so the check for 0 below passes only if run_engine stores the
  // exit status.
  int status = -1;
  const std::string out = after_start(run_engine(
      "help\n?\nset\nenginewhite\nset\nhumanblack\nset\nhist\n\nplay 5\nplayer\nplay -d 0\n"
      "play -d abc\nplay -d\nplay -t 0\nplay -t -5\nplay -t x\nplay -d 41\n"
      "e2e4\nfoo\nperft 0\nperft -3\nperft x\nperft\nperft 41\nquit\n",
      "", &status));
  EXPECT_EQ(status, 0);
  // Expected eight times in a row, for the inputs from "play 5" to "play -t x". "player" is among
  // them, so it is answered as a faulty "play" and not as an unknown command. Depth 41 gets the
  // max_depth message instead.
  const std::string usage = "Command takes the form: play [-d depth] [-t time]\n";
  // Expected four times, for "perft 0", "perft -3", "perft x" and a bare "perft". Depth 41 has its
  // own message.
  const std::string faulty = "Faulty depth specified.\n";
  // One exact comparison of the whole transcript, in the order of the input. The empty line after
  // "hist" adds nothing to it. The third settings block names the same players as the second but
  // has black to move.
  EXPECT_EQ(out, HELP + HELP +
                     "White     : human\nBlack     : engine\nWhose turn: white\nStrength  : full\n"
                     "Control   : 5:00 for the game\nClocks    : White 5:00, Black 5:00\n\nGame not started.\n"
                     "White     : engine\nBlack     : human\nWhose turn: white\nStrength  : full\n"
                     "Control   : 5:00 for the game\nClocks    : White 5:00, Black 5:00\n\nGame not started.\n"
                     "White     : engine\nBlack     : human\nWhose turn: black\nStrength  : full\n"
                     "Control   : 5:00 for the game\nClocks    : White 5:00, Black 5:00\n\nGame not started.\n"
                     "No moves yet.\n" +
                     usage + usage + usage + usage + usage + usage + usage + usage +
                     "Cannot search deeper than max_depth.\n"
                     "Illegal move (No game started): e2e4\n"
                     "Command could not be interpreted. Press '?' for help.\n" +
                     faulty + faulty + faulty + faulty +
                     "Cannot run perft to deeper than max_depth.\n"
                     "Input thread exited gracefully.\n");
}

// The result line is expected twice, and the equality covers the whole output, so dropping one of
// the two lines fails this test. 8902 is the number of three-move sequences from the start
// position.
TEST(ConsoleTranscript, PerftPrintsItsLineTwice) {
  const std::string out = after_start(run_engine("perft 3\nquit\n"));
  EXPECT_EQ(out,
            "Running perft to depth 3.\nPerft to depth 3: 8902 nodes.\n"
            "Perft to depth 3: 8902 nodes.\nInput thread exited gracefully.\n");
}

TEST(ConsoleTranscript, DumpaShowsTheRotatedLayout) {
  const std::string out = after_start(run_engine("dumpa\nquit\n"));
  // Eight lines of eight digits and an empty line; the start position fills 32 bits.
  ASSERT_GE(out.size(), 73u);
  // Eight rows of eight digits and a newline make 72 characters, and the empty line's newline is
  // the 73rd. The size check before this keeps the later substr(73) from throwing on short output.
  const std::string dump = out.substr(0, 73);
  int ones = 0;
  for (int row = 0; row < 8; row++) {
    for (int col = 0; col < 8; col++) {
      // Each row takes nine characters with its newline, so row 2, column 3 is at 2 * 9 + 3 = 21.
      const char c = dump[row * 9 + col];
      EXPECT_TRUE(c == '0' || c == '1');
      ones += c == '1';
    }
    EXPECT_EQ(dump[row * 9 + 8], '\n');
  }
  EXPECT_EQ(dump[72], '\n');
  EXPECT_EQ(out.substr(73), "Input thread exited gracefully.\n");
  EXPECT_EQ(ones, 32);
}

TEST(ConsoleTranscript, StartAndMovesUntilTheEngineMates) {
  engine_session s;
  // After 1. f3 e5 the human plays g4 and the engine (Black) mates at once.
  s.send("setboard rnbqkbnr/pppp1ppp/8/4p3/8/5P2/PPPPP1PP/RNBQKBNR w KQkq - 0 2");
  s.send("start");
  s.send("start");
  s.send("set");
  s.send("g2g4");
  // The mate has to be seen before "set" and "e2e4" are sent, since both are meant to meet a
  // finished game. It also guarantees that the later search for this line finds it, so
  // out.substr(mate) is valid.
  ASSERT_NE(s.expect("0-1 {Black mates}\n"), std::string::npos) << s.output();
  s.send("set");
  s.send("e2e4");
  s.send("quit");
  EXPECT_EQ(s.finish(), 0);
  const std::string out = without_clocks(s.output());
  // A second "start" changes nothing, and "set" now shows a running game.
  EXPECT_TRUE(contains(out, "White     : human\nBlack     : engine\nWhose turn: white\n"
                            "Strength  : full\nControl   : 5:00 for the game\n  ---------------------------------\n"))
      << out;
  const size_t human = out.find("Opponent's move: move g2g4\n");
  const size_t engine = out.find("engine's move: move d8h4\n");
  const size_t mate = out.find("0-1 {Black mates}\n");
  ASSERT_NE(human, std::string::npos) << out;
  ASSERT_NE(engine, std::string::npos) << out;
  // The three positions prove the order of the report: the human's move, the engine's reply, then
  // the result.
  EXPECT_LT(human, engine);
  EXPECT_LT(engine, mate);
  // The game is over: settings say so and moves are refused.
  EXPECT_TRUE(contains(out.substr(mate), "Whose turn: white\nStrength  : full\nControl   : 5:00 for the game\n\nGame not started.\n"
                                         "Illegal move (No game started): e2e4\n"))
      << out.substr(mate);
  // The result is written from the engine's side. It plays Black here, so Black's mate is a win.
  EXPECT_EQ(s.read_file("log.result"), "Quelmark 0.80 ZQ won.\n");
  EXPECT_TRUE(contains(s.read_file("log.info"), "engine's move: move d8h4\n"));
}

// A Chess960 position at the prompt: perft counts its castling, and O-O
// typed by the human castles (here the king stays on g1 and the rook mates
// from f1); the move is shown as the king taking its rook.
TEST(ConsoleTranscript, Chess960PerftAndCastling) {
  // The castling fields name the rook's file: "A" for the rook on a1 beside the king on b1, "H"
  // for the one on h1. The perft belongs to the first position and must be sent before the second
  // "setboard" replaces it. No "start" is needed for perft, but "O-O" needs a running game.
  engine_session s;
  for (const char* line : {"setboard 4k3/8/8/8/8/8/8/RK6 w A - 0 1", "perft 3",
                           "setboard 4rkr1/4p1p1/8/8/8/8/8/6KR w H - 0 1", "start", "O-O"})
    s.send(line);
  ASSERT_NE(s.expect("1-0 {White mates}\n"), std::string::npos) << s.output();
  s.send("quit");
  EXPECT_EQ(s.finish(), 0);
  const std::string out = s.output();
  EXPECT_TRUE(contains(out, "Perft to depth 3: 945 nodes.\n")) << out;
  EXPECT_TRUE(contains(out, "Opponent's move: move g1h1\n")) << out;
}

// "play" outside a game reports a result it meets but records no game in
// "log.result": a position with no move, then a move that mates.
TEST(ConsoleTranscript, PlayOutsideAGameLogsNoResult) {
  engine_session s;
  // Black's king on h8 is not in check, but the queen on f7 and the king on g6 cover its squares,
  // so "play" finds no move to make.
  s.send("setboard 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
  s.send("play -d 2");
  ASSERT_NE(s.expect("1/2-1/2 {Stalemate}\n"), std::string::npos) << s.output();
  // The king on g8 is shut in by its own pawns, so Ra8 mates and depth 2 is enough to see it.
  s.send("setboard 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
  s.send("play -d 2");
  ASSERT_NE(s.expect("engine's move: move a1a8\n"), std::string::npos) << s.output();
  ASSERT_NE(s.expect("1-0 {White mates}\n"), std::string::npos) << s.output();
  s.send("quit");
  EXPECT_EQ(s.finish(), 0);
  // Both results were printed above, yet nothing reached the log, because "start" was never sent.
  EXPECT_EQ(s.read_file("log.result"), "");
}

TEST(ConsoleTranscript, PlayWithDepthAndTime) {
  engine_session s;
  s.send("play -d 3");
  // expect answers the position just after the text it found. Passing that to the next call makes
  // it look for a later move instead of finding the same one again.
  const size_t first = s.expect("engine's move: move ");
  ASSERT_NE(first, std::string::npos) << s.output();
  // "-t 0" alone is refused with the usage line, so the move made here and the "depth = 2" checked
  // below show that the depth was used.
  s.send("play -t 0 -d 2");  // "-d" is looked for first
  const size_t second = s.expect("engine's move: move ", first);
  ASSERT_NE(second, std::string::npos) << s.output();
  s.send("play -t 1");
  ASSERT_NE(s.expect("engine's move: move ", second), std::string::npos) << s.output();
  s.send("set");
  s.send("quit");
  EXPECT_EQ(s.finish(), 0);
  const std::string out = without_clocks(s.output());
  // Thinking output is on during "play"; three moves were made for White, Black,
  // White, and the game's control stays.
  EXPECT_TRUE(contains(out, "depth = 2\n")) << out;
  EXPECT_TRUE(contains(out, "time per move: 1.00s\n")) << out;
  EXPECT_TRUE(contains(out, "Value = ")) << out;
  EXPECT_TRUE(contains(out, "Whose turn: black\nStrength  : full\nControl   : 5:00 for the game\n\nGame not started.\n")) << out;
  const std::vector<std::string> moves = engine_moves(out);
  // The exact count comes first, because the replay below would also accept a shorter list. No
  // "setboard" is sent, so the moves must be legal from the start position.
  ASSERT_EQ(moves.size(), 3u) << out;
  EXPECT_TRUE(legal_from_start(moves)) << out;
}

// "hist" lists the moves since the last set-up, numbered, Black's first move
// after "...", whoever made them.
TEST(ConsoleTranscript, HistShowsTheMovesOfTheGame) {
  engine_session s;
  s.send("play -d 1");
  // These positions are passed on without a check of their own. A move that fails to appear is
  // caught by the count of five further down.
  size_t at = s.expect("engine's move: move ");
  s.send("play -d 1");
  at = s.expect("engine's move: move ", at);
  s.send("hist");
  s.send("setboard 4k3/8/8/8/8/8/4P3/4K3 b - - 0 7");
  s.send("hist");
  s.send("play -d 1");
  at = s.expect("engine's move: move ", at);
  s.send("play -d 1");
  at = s.expect("engine's move: move ", at);
  s.send("play -d 1");
  ASSERT_NE(s.expect("engine's move: move ", at), std::string::npos) << s.output();
  s.send("hist");
  s.send("setboard 8/8/8/8/8/8/8/8 w - - 0 1");  // refused: the record stays
  s.send("hist");
  s.send("quit");
  ASSERT_EQ(s.finish(), 0);
  const std::string out = s.output();
  const std::vector<std::string> m = engine_moves(out);
  ASSERT_EQ(m.size(), 5u) << out;
  // m[0] and m[1] were played before the "setboard", m[2] to m[4] after it. The FEN has Black to
  // move at move 7, so m[2] stands alone behind "7. ..." and White's m[3] opens move 8.
  const std::string second = "7. ... " + m[2] + "\n8. " + m[3] + " " + m[4] + "\n";
  EXPECT_TRUE(contains(out, "1. " + m[0] + " " + m[1] + "\n  ---")) << out;
  EXPECT_TRUE(contains(out, "No moves yet.\n")) << out;
  const size_t listed = out.find(second);
  ASSERT_NE(listed, std::string::npos) << out;
  // The same list has to appear a second time, after the refused "setboard", which shows that the
  // refusal did not clear the record.
  EXPECT_NE(out.find(second, listed + 1), std::string::npos) << out;
}

// A FEN without its counters, as EPD files and web pages give it, is taken; a
// refused one says why and leaves the position.
TEST(ConsoleTranscript, SetboardTakesFenAsPeoplePasteIt) {
  const std::string out = after_start(run_engine(
      "setboard 4k3/8/8/8/8/8/4P3/4K3 w - -\n"
      "setboard 4k3/8/8/8/8/8/8/4K3 w - - 0 1 please\n"
      "setboard 4k3/8/8/8/8/8/8/4K3 w KQ - 0 1\n"
      "show\nplay -d 1\nquit\n"));
  // Only the top of the diagram, enough to recognise a drawn board. It is expected at the very
  // start for the accepted FEN and again right after the first refusal, where the old position is
  // drawn.
  const std::string board =
      "  ---------------------------------\n"
      "8 |   |   |   |   | k |   |   |   |\n";
  EXPECT_EQ(out.substr(0, board.size()), board) << out;
  EXPECT_TRUE(contains(out, "\nIllegal position.\n"
                            "More than six fields: text after the move number, or two blanks in a "
                            "row.\n" + board))
      << out;
  EXPECT_TRUE(contains(out, "\nIllegal position.\n"
                            "Castling field: K needs the white king on rank 1 and a white rook on "
                            "the h1 side of it.\n"))
      << out;
  // Still the first position, White to move: the pawn or the king moves.
  EXPECT_TRUE(contains(out, "2 |   |   |   |   | P |   |   |   |\n")) << out;
  const std::vector<std::string> moves = engine_moves(out);
  ASSERT_EQ(moves.size(), 1u) << out;
  // rfind with position 0 tests for a prefix. White has only the king on e1 and the pawn on e2, so
  // a legal move starts on one of these squares.
  EXPECT_TRUE(moves[0].rfind("e2", 0) == 0 || moves[0].rfind("e1", 0) == 0) << out;
}

TEST(ConsoleTranscript, XboardSwitchesTablesForGood) {
  // "help", "show" and "set" work at the console prompt, but after "xboard" each must be answered
  // as an unknown command. The features are expected directly after these errors, as the reply to
  // "protover 2".
  const std::string out = after_start(run_engine("xboard\nhelp\nshow\nset\nprotover 2\nquit\n"));
  EXPECT_EQ(out.substr(0, 1), "\n");
  EXPECT_TRUE(contains(out, "Error (unknown command): help\n"
                            "Error (unknown command): show\n"
                            "Error (unknown command): set\n"
                            "feature option=\"Strength -spin 2000 1000 2000\"\n"
                            "feature option=\"MultiPV -spin 1 1 256\"\n"
                            "feature option=\"Clear Hash -button\"\n"
                            "feature ping=1"))
      << out;
}

// After a mate the game stays over: "start" does not announce the result again
// nor log a second game, and a move gets one line.
TEST(ConsoleTranscript, AGameEndsOnce) {
  engine_session s;
  s.send("setboard 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
  s.send("start");
  s.send("a1a8");
  // at lies just past the result line, so the exact comparison below covers only what the commands
  // after the mate print.
  size_t at = s.expect("1-0 {White mates}\n");
  ASSERT_NE(at, std::string::npos) << s.output();
  // One reply is expected for each line, in this order. "Kh8" is still read as a move and refused
  // as such, while "xyz" is not and gets the general message.
  for (const char* line : {"start", "g8h8", "e3e4", "Kh8", "xyz", "quit"}) s.send(line);
  EXPECT_EQ(s.finish(), 0);
  EXPECT_EQ(s.output().substr(at),
            "The game is over. Type new for a new game.\n"
            "Illegal move (No game started): g8h8\n"
            "Illegal move (No game started): e3e4\n"
            "Illegal move (No game started): Kh8\n"
            "Command could not be interpreted. Press '?' for help.\n"
            "Input thread exited gracefully.\n");
  // Equality with a single line also shows that the second "start" logged no further game. The
  // engine had Black and was mated, hence "lost".
  EXPECT_EQ(s.read_file("log.result"), "Quelmark 0.80 ZQ lost.\n");
}

// "strength N" and "strength off": "set" shows the level, bad values get the
// usage line and change nothing, and a weak level's search stops early.
TEST(ConsoleTranscript, StrengthCommand) {
  engine_session s;
  // Only the first value is accepted. The six that follow, from 999 to "strengthen", each get the
  // usage line, and "set" must still show Elo 1000.
  for (const char* l : {"strength 1000", "strength 999", "strength 2001", "strength abc", "strength",
                        "strength 1000 x", "strengthen", "set", "play -d 8"})
    s.send(l);
  // The weak search has to deliver its move before "strength off" is sent, so that the two
  // searches run at different levels.
  size_t at = s.expect("engine's move: move ");
  ASSERT_NE(at, std::string::npos) << s.output();
  for (const char* l : {"strength off", "set", "strength 1400", "strength 2000", "set", "play -d 8"})
    s.send(l);
  ASSERT_NE(s.expect("engine's move: move ", at), std::string::npos) << s.output();
  s.send("quit");
  EXPECT_EQ(s.finish(), 0);
  const std::string out = without_clocks(s.output());
  const std::string usage = "Command takes the form: strength N (1000 to 2000) or strength off\n";
  std::string refused;
  for (int i = 0; i < 6; i++) refused += usage;
  EXPECT_TRUE(contains(out, "Strength: Elo 1000.\n" + refused +
                                "White     : human\nBlack     : engine\nWhose turn: white\n"
                                "Strength  : Elo 1000\nControl   : 5:00 for the game\n\nGame not started.\n"))
      << out;
  // Black is to move because the weak search has played one move for White. "strength 2000", the
  // top of the range, is answered with "full" and shown that way by "set".
  EXPECT_TRUE(contains(out, "Strength: full.\nWhite     : human\nBlack     : engine\n"
                            "Whose turn: black\nStrength  : full\nControl   : 5:00 for the game\n\nGame not started.\n"
                            "Strength: Elo 1400.\nStrength: full.\n"
                            "White     : human\nBlack     : engine\nWhose turn: black\n"
                            "Strength  : full\n"))
      << out;
  // The weak move is searched less deep than the full-strength one.
  const size_t weak = out.find("Ply = ");
  // Takes the second "Ply = " as the full-strength search's. If there were none at all, weak + 1
  // would wrap to 0 and this search would fail too, so the check of full covers both.
  const size_t full = out.find("Ply = ", weak + 1);
  ASSERT_NE(full, std::string::npos) << out;
  // Six is the length of "Ply = ", and stoi reads the digits up to the first other character. Both
  // searches were asked for depth 8: the weak one must stop short of it, the full one must reach
  // it.
  EXPECT_LT(std::stoi(out.substr(weak + 6)), 8) << out;
  EXPECT_EQ(std::stoi(out.substr(full + 6)), 8) << out;
  EXPECT_TRUE(legal_from_start(engine_moves(out))) << out;
}

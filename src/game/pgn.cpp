/*
 * Writes a game as PGN from the recorded history: tags first, then the numbered moves, the
 * result's comment and its token. write_pgn works on an open stream, while save_game and
 * keep_finished_game open and close the file around it. Each history entry pairs a move with the
 * position it was made from, which yields the side, the move number and the SAN without touching
 * b.
 */
#include "game/pgn.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "base/log.h"
#include "base/settings.h"
#include "board/fen.h"
#include "board/san.h"
#include "game/record.h"

namespace {

const char* const ENGINE_NAME = "Quelmark 0.80 ZQ";
constexpr size_t LINE_WIDTH = 79;  // the export format's longest line

// A tag value with its quotes and backslashes escaped.
std::string tag_value(const char* text) {
  std::string v;
  for (const char* c = text; *c; c++) {
    if (*c == '"' || *c == '\\') v += '\\';
    v += *c;
  }
  return v;
}

// The person at the keyboard, as the system knows them.
const char* person_name() {
  const char* user = getenv("USER");
  return user && user[0] ? user : "?";
}

// Words joined by blanks in lines of at most LINE_WIDTH characters.
struct movetext {
  FILE* f;
  size_t column = 0;
  void word(const std::string& w) {
    // The 1 is the joining blank: at column 75 a word of 3 characters still fits, one of 4 wraps.
    // A word longer than the line is written whole on its own line.
    if (column > 0 && column + 1 + w.size() > LINE_WIDTH) {
      fputc('\n', f);
      column = 0;
    }
    if (column > 0) {
      fputc(' ', f);
      column++;
    }
    fputs(w.c_str(), f);
    column += w.size();
  }
};

}  // namespace

bool write_pgn(FILE* f, board* b) {
  const int first = game_line_start(b);
  // With no move made there is no history entry to start from, so b itself is the start.
  const board& start = first < b->half_move_number ? game_history[first].position : *b;

  // The result: "1-0 {White mates}" gives the token and the comment.
  const char* result = game_result();
  std::string token = "*", comment;
  if (result[0]) {
    const char* blank = strchr(result, ' ');
    token = blank ? std::string(result, blank) : std::string(result);
    if (blank && blank[1] == '{') comment = blank + 1;
  }

  char date[16] = "????.??.??";
  const time_t now = time(nullptr);
  struct tm local{};
  if (localtime_r(&now, &local)) strftime(date, sizeof date, "%Y.%m.%d", &local);
  const std::string engine = tag_value(ENGINE_NAME), person = tag_value(person_name());
  fprintf(f, "[Event \"Quelmark console game\"]\n[Site \"?\"]\n[Date \"%s\"]\n[Round \"-\"]\n", date);
  fprintf(f, "[White \"%s\"]\n[Black \"%s\"]\n[Result \"%s\"]\n",
          (engine_colour == WHITE ? engine : person).c_str(),
          (engine_colour == BLACK ? engine : person).c_str(), token.c_str());
  char fen[FEN_TEXT_SIZE];
  board_to_fen(&start, fen);
  if (strcmp(fen, START_FEN) != 0) fprintf(f, "[SetUp \"1\"]\n[FEN \"%s\"]\n", fen);
  fputc('\n', f);

  movetext text{f};
  for (int i = first; i < b->half_move_number; i++) {
    board position = game_history[i].position;
    const bool white = position.side_to_move == WHITE;
    // Half-moves 0 and 1 are both move 1; a game that begins at half-move 1 opens with "1... ".
    const int number = position.half_move_number / 2 + 1;
    // A move number stays on the line of its move.
    std::string word = white ? std::to_string(number) + ". " : i == first ? std::to_string(number) + "... " : "";
    char san[SAN_TEXT_SIZE];
    move_to_san(&position, game_history[i].move, san);
    text.word(word + san);
  }
  // Passed as one word, so a line never breaks inside the braces.
  if (!comment.empty()) text.word(comment);
  text.word(token);
  fputs("\n\n", f);
  return ferror(f) == 0;
}

bool save_game(const char* path, board* b) {
  FILE* f = fopen(path, "a");
  if (!f) return false;
  const bool written = write_pgn(f, b);
  // fclose may change errno, so the value left by a failed write is saved here and put back for
  // the caller.
  const int saved_errno = errno;
  // Buffered text may reach the disk only now, so a failed close counts as a failed save even when
  // write_pgn saw no error.
  const bool closed = fclose(f) == 0;
  if (!written) errno = saved_errno;
  return written && closed;
}

void keep_finished_game(board* b) {
  FILE* f = open_log("games.pgn");
  if (!f) return;
  if (!write_pgn(f, b)) write_log("Could not write games.pgn.");
  fclose(f);
}

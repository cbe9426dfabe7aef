#include "game/book.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/log.h"
#include "base/settings.h"
#include "board/legal.h"
#include "board/makemove.h"
#include "board/notation.h"
#include "game/record.h"

namespace {

// Reads the next white-space separated word. A word longer than
// BOOK_MAX_ENTRY is consumed whole and handed back empty so it never
// matches. Answers 0 at the end of the file.
int read_entry(FILE* f, char* word) {
  int c = fgetc(f);
  while (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') c = fgetc(f);
  if (c == EOF) return 0;
  int len = 0;
  bool too_long = false;
  while (c != EOF && c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f') {
    if (len < BOOK_MAX_ENTRY)
      word[len++] = static_cast<char>(c);
    else
      too_long = true;
    c = fgetc(f);
  }
  word[too_long ? 0 : len] = '\0';
  return 1;
}

bool entry_matches(const char* word, const char* game_text, int n) {
  // An overlong entry reads back empty; even at the start it is no line to draw.
  if (word[0] == '\0') return false;
  if (n <= 0) return true;
  size_t prefix = 4 * static_cast<size_t>(n);
  return strlen(word) > prefix && strncmp(word, game_text, prefix) == 0;
}

}  // namespace

int book_pick(const char* path, const char* game_text, int n, char next_move[5]) {
  next_move[0] = '\0';
  // No entry is long enough to continue a game this long.
  if (n > 0 && 4 * static_cast<long>(n) >= BOOK_MAX_ENTRY) return 0;

  // 1. Open and flag every entry that continues the game.
  FILE* f = fopen(path, "r");
  if (!f) return -1;
  std::vector<char> match(BOOK_MAX_ENTRIES, 0);
  char word[BOOK_MAX_ENTRY + 1];
  int entries = 0;
  int k = 0;
  while (entries < BOOK_MAX_ENTRIES && read_entry(f, word)) {
    match[entries] = entry_matches(word, game_text, n);
    k += match[entries];
    entries++;
  }
  fclose(f);
  if (k == 0) return 0;

  // 2. Draw one of the k matching entries.
  int r = static_cast<int>(k * (rand() / 2147483648.0));
  if (r >= k) r = k - 1;
  if (r < 0) r = 0;

  // 3. Read the file again up to the chosen entry.
  f = fopen(path, "r");
  if (!f) return 0;
  int seen = -1;
  bool found = false;
  for (int i = 0; i < entries && read_entry(f, word); i++) {
    if (match[i] && ++seen == r) {
      found = true;
      break;
    }
  }
  fclose(f);
  // The file changed between the two readings.
  if (!found || !entry_matches(word, game_text, n)) return 0;

  size_t at = n > 0 ? 4 * static_cast<size_t>(n) : 0;
  if (strlen(word) < at + 4) return 0;
  memcpy(next_move, word + at, 4);
  next_move[4] = '\0';
  return k;
}

namespace {

bool readable(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

// The book an install put beside the program (prefix/bin/quelmark reads
// prefix/share/quelmark/openings.bok), else one in the usual system places.
std::string find_installed_book() {
  char exe[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) {
    exe[n] = '\0';
    std::string dir(exe);
    dir.erase(dir.find_last_of('/') + 1);
    char beside[PATH_MAX];
    if (realpath((dir + "../share/quelmark/openings.bok").c_str(), beside) && readable(beside))
      return beside;
  }
  for (const char* system : {"/usr/local/share/quelmark/openings.bok", "/usr/share/quelmark/openings.bok"})
    if (readable(system)) return system;
  return "";
}

}  // namespace

std::string book_path() {
  if (readable("openings.bok")) return "openings.bok";
  static const std::string installed = find_installed_book();
  static bool told = false;
  if (installed.empty()) return "openings.bok";
  if (!told) {
    char text[PATH_MAX + 20];
    snprintf(text, sizeof text, "Opening book: %s", installed.c_str());
    write_log(text);
    told = true;
  }
  return installed;
}

namespace {

// half_move_number of the position whose lookup left the book.
int left_book_at = 0;

bool is_start_position(const board* b) {
  return b->side_to_move == WHITE && b->castling[WHITE] == 3 && b->castling[BLACK] == 3 &&
         b->passant == 0 && b->piece[WHITE][PAWN] == 0x00ff000000000000ULL &&
         b->piece[WHITE][KNIGHT] == 0x4200000000000000ULL &&
         b->piece[WHITE][BISHOP] == 0x2400000000000000ULL &&
         b->piece[WHITE][ROOK] == 0x8100000000000000ULL &&
         b->piece[WHITE][QUEEN] == 0x0800000000000000ULL &&
         b->piece[WHITE][KING] == 0x1000000000000000ULL && b->piece[BLACK][PAWN] == 0xff00ULL &&
         b->piece[BLACK][KNIGHT] == 0x42ULL && b->piece[BLACK][BISHOP] == 0x24ULL &&
         b->piece[BLACK][ROOK] == 0x81ULL && b->piece[BLACK][QUEEN] == 0x08ULL &&
         b->piece[BLACK][KING] == 0x10ULL;
}

bool same_position(const board* a, const board* b) {
  return a->hash_key == b->hash_key && a->side_to_move == b->side_to_move &&
         a->half_move_number == b->half_move_number &&
         memcmp(a->boardarr, b->boardarr, sizeof a->boardarr) == 0;
}

}  // namespace

int history_from_start(const board* b) {
  const int n = b->half_move_number;
  if (n <= 0) return n == 0 && is_start_position(b);
  if (!game_history || n > game_history_size) return 0;
  if (!is_start_position(&game_history[0].position) || game_history[0].position.half_move_number != 0)
    return 0;
  // Each stored move must lead to the next stored position, and the last to b.
  for (int i = 0; i < n; i++) {
    board next = game_history[i].position;
    move m = game_history[i].move;
    make_move(&next, &m, 0);
    if (!same_position(&next, i + 1 < n ? &game_history[i + 1].position : b)) return 0;
  }
  return 1;
}

namespace {

// The game that led to b as the book writes it, the moves run together; false
// when the game did not start from the standard position or is longer than
// any entry.
bool book_game_text(const board* b, char game_text[BOOK_MAX_ENTRY + 1]) {
  const int n = b->half_move_number;
  game_text[0] = '\0';
  if (!history_from_start(b) || 4 * static_cast<long>(n) >= BOOK_MAX_ENTRY) return false;
  for (int i = 0; i < n; i++) {
    const move& m = game_history[i].move;
    char* at = game_text + 4 * i;
    at[0] = static_cast<char>('a' + file_of_square(m.from_square));
    at[1] = static_cast<char>('8' - row_of_square(m.from_square));
    at[2] = static_cast<char>('a' + file_of_square(m.to_square));
    at[3] = static_cast<char>('8' - row_of_square(m.to_square));
  }
  game_text[4 * n] = '\0';
  return true;
}

// A book move's text, when it reads as one and is legal in b.
bool book_text_move(const char* text, board* b, move* m) {
  *m = move{};
  return text[0] >= 'a' && text[0] <= 'h' && text[1] >= '1' && text[1] <= '8' && text[2] >= 'a' &&
         text[2] <= 'h' && text[3] >= '1' && text[3] <= '8' &&
         b->boardarr[(text[0] - 'a') + 8 * ('8' - text[1])] != EMPTY &&
         parse_coordinate_move(text, b, m) && is_legal_move(m, b);
}

}  // namespace

int book_move(board* b, int& in_book, move* out) {
  // A game that did not start from the standard position is never in book.
  const int n = b->half_move_number;
  char game_text[BOOK_MAX_ENTRY + 1];
  if (!book_game_text(b, game_text)) {
    in_book = 0;
    left_book_at = n;
    return 0;
  }

  // 1.-5. Read the book and draw a continuation.
  char text[5];
  const int found = book_pick(book_path().c_str(), game_text, n, text);
  if (found < 0) {
    write_log("Could not open book file.");
    fprintf(stderr, "Could not open book file.\n");
  }
  // 6. Only a move that reads and is legal here is played; else the book is left.
  move m{};
  const bool usable = found > 0 && book_text_move(text, b, &m);
  if (!usable) {
    in_book = 0;
    left_book_at = n;
    return 0;
  }
  *out = m;
  return 1;
}

std::vector<book_choice> book_choices(board* b) {
  std::vector<book_choice> choices;
  char game_text[BOOK_MAX_ENTRY + 1];
  if (!book_game_text(b, game_text)) return choices;
  FILE* f = fopen(book_path().c_str(), "r");
  if (!f) return choices;
  const int n = b->half_move_number;
  const size_t at = 4 * static_cast<size_t>(n);
  char word[BOOK_MAX_ENTRY + 1];
  for (int entries = 0; entries < BOOK_MAX_ENTRIES && read_entry(f, word); entries++) {
    if (!entry_matches(word, game_text, n) || strlen(word) < at + 4) continue;
    char text[5];
    memcpy(text, word + at, 4);
    text[4] = '\0';
    move m{};
    if (!book_text_move(text, b, &m)) continue;
    bool counted = false;
    for (book_choice& c : choices)
      if (strcmp(c.text, text) == 0) {
        c.entries++;
        counted = true;
      }
    if (!counted) {
      book_choice c{};
      memcpy(c.text, text, sizeof c.text);
      c.entries = 1;
      choices.push_back(c);
    }
  }
  fclose(f);
  std::stable_sort(choices.begin(), choices.end(),
                   [](const book_choice& x, const book_choice& y) { return x.entries > y.entries; });
  return choices;
}

void book_state_after_take_back(const board* b, int& in_book) {
  if (!in_book && b->half_move_number < left_book_at) in_book = 1;
}

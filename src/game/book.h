// Opening book lookup in "openings.bok" of the working directory, else in
// the installed book.
#pragma once

#include <string>
#include <vector>

#include "board/board.h"
#include "board/move.h"

constexpr int BOOK_MAX_ENTRIES = 3144;
constexpr int BOOK_MAX_ENTRY = 199;  // characters of one entry

// "openings.bok" when the working directory has one; else the installed book
// (prefix/share/quelmark/openings.bok beside prefix/bin/quelmark, then
// /usr/local/share/quelmark, /usr/share/quelmark) when there is one; else
// "openings.bok" again, which then fails to open.
std::string book_path();

// Answers 1 and fills out with the book move while the game is in book;
// otherwise clears in_book and answers 0.
int book_move(board* b, int& in_book, move* out);

// The book's moves in b's game (one from the standard start position): each
// next move of the entries that continue it, with the number of those entries,
// the most frequent first. Empty when there is none or no book.
struct book_choice {
  char text[5];  // coordinate move
  int entries;
};
std::vector<book_choice> book_choices(board* b);

// in_book as it stood in the position b, reached again by a take-back: a game
// back before the position where it left the book is in book again.
void book_state_after_take_back(const board* b, int& in_book);

// Whether game_history holds this game, move by move, from the standard start
// position up to b (a game set up from FEN does not).
int history_from_start(const board* b);

// The file step of the lookup: among the first BOOK_MAX_ENTRIES entries of
// the book at path, those that begin with the 4 * n characters of game_text
// and go on beyond them; one is drawn with rand(), and its next four
// characters go to next_move (terminated). Answers the number of matching
// entries (0: none, or the file could not be read; -1: it could not be opened).
int book_pick(const char* path, const char* game_text, int n, char next_move[5]);

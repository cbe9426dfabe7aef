/*
 * Builds the SAN text of one legal move from left to right, ending with the check sign. Castlings
 * and pawn moves need no search for rival pieces; other moves go through the legal moves to see
 * what tells the piece apart. The check sign depends on the position after the move, so the move
 * is made on the caller's board and unmade before returning.
 */
#include "board/san.h"

#include "board/legal.h"

namespace {

char file_letter(int s) { return static_cast<char>('a' + file_of_square(s)); }
// Row 0 is the eighth rank: square 52 lies in row 6 and gives '2'.
char rank_digit(int s) { return static_cast<char>('8' - row_of_square(s)); }

}  // namespace

void move_to_san(board* b, const move& m, char* text) {
  const int from = m.from_square, to = m.to_square;
  int n = 0;
  if (m.move_type & CASTLE) {
    // The king goes towards the rook it castles with.
    for (const char* c = file_of_square(to) > file_of_square(from) ? "O-O" : "O-O-O"; *c; c++)
      text[n++] = *c;
  } else if (m.moving_piece == PAWN) {
    if (m.move_type & CAPTURE) {
      text[n++] = file_letter(from);
      text[n++] = 'x';
    }
    text[n++] = file_letter(to);
    text[n++] = rank_digit(to);
    if (m.move_type & PROMOTION_MASK) {
      text[n++] = '=';
      text[n++] = m.move_type & PROMOTE_QUEEN    ? 'Q'
                  : m.move_type & PROMOTE_ROOK   ? 'R'
                  : m.move_type & PROMOTE_BISHOP ? 'B'
                                                 : 'N';
    }
  } else {
    text[n++] = "PNBRQK"[m.moving_piece];
    // Another piece of the kind that may go there: the file tells them apart,
    // else the rank, else both.
    bool rival = false, same_file = false, same_rank = false;
    find_legal_move(b, [&](const move& o) {
      if (o.moving_piece == m.moving_piece && o.to_square == to && o.from_square != from) {
        rival = true;
        same_file |= file_of_square(o.from_square) == file_of_square(from);
        same_rank |= row_of_square(o.from_square) == row_of_square(from);
      }
      return false;
    });
    // Rooks on a1 and a5 that both reach a3 share only the file, so the digit alone is written:
    // R1a3.
    if (rival && (!same_file || same_rank)) text[n++] = file_letter(from);
    if (rival && same_file) text[n++] = rank_digit(from);
    if (m.move_type & CAPTURE) text[n++] = 'x';
    text[n++] = file_letter(to);
    text[n++] = rank_digit(to);
  }
  // Check, or mate.
  move made = m;
  fill_undo(b, &made);
  make_move(b, &made, 0);
  // The opponent is to move now. Without check no sign is added, so stalemate goes unmarked.
  if (in_check(b, b->side_to_move)) text[n++] = any_legal_move(b) ? '+' : '#';
  unmake_move(b, &made, 0);
  text[n] = '\0';
}

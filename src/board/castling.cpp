/*
 * Turns the castling field of a FEN into rights and rook squares on a board, and hashes those
 * rights. Reading starts from no rights and corner rooks, and each accepted letter adds one right,
 * so the piece bitboards must be filled first. The key is built from the finished rights and rook
 * squares, so it must come after the reading.
 */
#include "board/castling.h"

#include <cstdio>

#include "board/tables.h"

namespace {

constexpr square CORNER[2][2] = {{56, 63}, {0, 7}};  // [colour][QUEEN_SIDE, KING_SIDE]

// The outermost rook of colour c on its back rank on the king's wing side, or -1.
square outermost_rook(const board* nb, int c, int wing, square king) {
  // Clearing the low three bits gives the a-file square of the king's rank: 60 (e1) becomes 56
  // (a1). Both loops run from the edge towards the king, so the first rook met is the outermost; a
  // king on that edge leaves nothing to scan and gives -1.
  const square rank = king & ~7;
  if (wing == KING_SIDE) {
    for (square s = rank + 7; s > king; s--)
      if (nb->piece[c][ROOK] & square_bit[s]) return s;
  } else {
    for (square s = rank; s < king; s++)
      if (nb->piece[c][ROOK] & square_bit[s]) return s;
  }
  return -1;
}

}  // namespace

const char* read_castling_field(board* nb, const char* field) {
  static char fault[120];
  nb->castling[WHITE] = nb->castling[BLACK] = 0;
  for (int c = WHITE; c <= BLACK; c++)
    for (int wing = QUEEN_SIDE; wing <= KING_SIDE; wing++) nb->castle_rook[c][wing] = CORNER[c][wing];
  nb->castle_960 = 0;

  for (const char* p = field; *p; p++) {
    const char letter = *p;
    const bool white = (letter >= 'A' && letter <= 'Z');
    const int c = white ? WHITE : BLACK;
    const char lower = white ? static_cast<char>(letter - 'A' + 'a') : letter;
    // X-FEN K and Q name the outermost rook of that side; Shredder-FEN names
    // the rook's file. Any other character is passed over, as it always was.
    if (lower != 'k' && lower != 'q' && (lower < 'a' || lower > 'h')) continue;
    const square king = lowest_bit(nb->piece[c][KING]);
    const square back_rank = white ? 56 : 0;
    const char rank_digit = white ? '1' : '8';
    const char* colour_name = white ? "white" : "black";
    square rook = -1;
    int wing = KING_SIDE;
    if ((king & ~7) == back_rank) {
      if (lower == 'k' || lower == 'q') {
        wing = lower == 'k' ? KING_SIDE : QUEEN_SIDE;
        rook = outermost_rook(nb, c, wing, king);
      } else {
        // With the white king on 60, F gives 56 + 5 = 61, a king-side right; a letter naming the
        // king's own square leaves rook at -1.
        const square s = back_rank + (lower - 'a');
        wing = s > king ? KING_SIDE : QUEEN_SIDE;
        if (s != king && (nb->piece[c][ROOK] & square_bit[s])) rook = s;
      }
    }
    if (rook < 0) {
      if (lower == 'k' || lower == 'q')
        snprintf(fault, sizeof fault,
                 "Castling field: %c needs the %s king on rank %c and a %s rook on the %c%c side of it.",
                 letter, colour_name, rank_digit, colour_name, lower == 'k' ? 'h' : 'a', rank_digit);
      else
        snprintf(fault, sizeof fault,
                 "Castling field: %c needs the %s king on rank %c and a %s rook on %c%c.", letter,
                 colour_name, rank_digit, colour_name, lower, rank_digit);
      return fault;
    }
    const int right = wing == KING_SIDE ? CASTLE_KINGSIDE : CASTLE_QUEENSIDE;
    // Naming one rook twice is accepted: with the king on e1 and rooks on f1 and h1, KH gives h1
    // both times, while KF gives h1 and then f1 and fails.
    if ((nb->castling[c] & right) && nb->castle_rook[c][wing] != rook)
      return "Castling field: two rooks for one side of one king.";
    nb->castling[c] = static_cast<uint8_t>(nb->castling[c] | right);
    nb->castle_rook[c][wing] = static_cast<int8_t>(rook);
    const square home_king = white ? 60 : 4;
    if (king != home_king || rook != CORNER[c][wing]) nb->castle_960 = 1;
  }
  return nullptr;
}

uint64_t castling_key(const board* b) {
  uint64_t key = 0;
  for (int c = WHITE; c <= BLACK; c++) {
    // The rook's file matters too, because equal rights with different castling rooks are
    // different positions.
    key ^= zobrist_castle[c][b->castling[c]];
    // The standard files add nothing, so standard positions keep their keys.
    for (int wing = QUEEN_SIDE; wing <= KING_SIDE; wing++)
      if (b->castling[c] & (wing == KING_SIDE ? CASTLE_KINGSIDE : CASTLE_QUEENSIDE))
        key ^= castle_right_key(c, wing, file_of_square(b->castle_rook[c][wing])) ^
               zobrist_castle[c][wing + 1];
  }
  return key;
}

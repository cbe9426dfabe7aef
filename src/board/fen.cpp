#include "board/fen.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/settings.h"
#include "board/castling.h"
#include "board/tables.h"

position_hook position_set_up = nullptr;

const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

namespace {

constexpr int FIELD_SIZE = 100;
constexpr int MAX_FEN_LENGTH = 95;
// Beyond any real game; keeps half_move_number (and the arrays it indexes) bounded.
constexpr long MAX_MOVE_NUMBER = 10000;

// Piece type of a placement letter of either case, or -1.
int letter_type(char c) {
  switch (c) {
    case 'P': case 'p': return PAWN;
    case 'N': case 'n': return KNIGHT;
    case 'B': case 'b': return BISHOP;
    case 'R': case 'r': return ROOK;
    case 'Q': case 'q': return QUEEN;
    case 'K': case 'k': return KING;
    default: return -1;
  }
}

// Decimal number at the start of text; false when no digit can be read.
bool read_number(const char* text, long* value) {
  char* end;
  *value = strtol(text, &end, 10);
  return end != text;
}

}  // namespace

const char* position_fields_fault(board* out, const char* placement, const char* side,
                                  const char* castle, const char* passant) {
  board& nb = *out;
  // 1. Clear the bitboards.
  memset(nb.piece, 0, sizeof nb.piece);
  memset(nb.all_pieces, 0, sizeof nb.all_pieces);
  memset(nb.rot90, 0, sizeof nb.rot90);
  memset(nb.rot_a1h8, 0, sizeof nb.rot_a1h8);
  memset(nb.rot_a8h1, 0, sizeof nb.rot_a8h1);

  // 2. Placement; '/' does not check rank boundaries.
  int sq = 0;
  for (int i = 0; sq < 64; i++) {
    char c = placement[i];
    if (c == '\0') return "Placement field: it ends before the last square.";
    if (c == '/') continue;
    int type = letter_type(c);
    if (type >= 0) {
      int colour = (c >= 'a' && c <= 'z') ? BLACK : WHITE;
      nb.piece[colour][type] |= square_bit[sq];
      sq++;
      continue;
    }
    long skip;
    if (!read_number(placement + i, &skip) || skip < 1 || skip > 8)
      return "Placement field: a character that is no piece letter (PNBRQK, pnbrqk) nor 1 to 8.";
    sq += static_cast<int>(skip);
  }

  // 3. Counts. A pawn on the first or last rank has no square ahead or behind,
  // which the evaluation and the move generator index without a test.
  constexpr bitboard back_ranks = 0xff000000000000ffULL;
  for (int c = 0; c < 2; c++) {
    const bool white = c == WHITE;
    if (bit_count(nb.piece[c][KING]) != 1)
      return white ? "Placement field: White needs exactly one king."
                   : "Placement field: Black needs exactly one king.";
    if (bit_count(nb.piece[c][PAWN]) > 8)
      return white ? "Placement field: White has more than 8 pawns."
                   : "Placement field: Black has more than 8 pawns.";
    if (nb.piece[c][PAWN] & back_ranks) return "Placement field: a pawn on the first or last rank.";
    for (int type = KNIGHT; type <= QUEEN; type++)
      if (bit_count(nb.piece[c][type]) > 10)
        return "Placement field: more than 10 pieces of one kind for one side.";
  }

  // 4. Occupancy in all four layouts.
  for (int c = 0; c < 2; c++) {
    for (int type = PAWN; type <= KING; type++) nb.all_pieces[c] |= nb.piece[c][type];
    for (int k = 0; k < 64; k++) {
      if (nb.all_pieces[c] & square_bit[rot90_inverse[k]]) nb.rot90[c] |= square_bit[k];
      if (nb.all_pieces[c] & square_bit[rot_a1h8_inverse[k]]) nb.rot_a1h8[c] |= square_bit[k];
      if (nb.all_pieces[c] & square_bit[rot_a8h1_inverse[k]]) nb.rot_a8h1[c] |= square_bit[k];
    }
  }

  // 5. Castling rights (X-FEN or Shredder-FEN); their faults are told after
  // the other fields', as they always were.
  const char* castling_fault = read_castling_field(&nb, castle);

  // 6. En-passant square, computed in a signed byte ("a8" -> 0, "h1" -> 63).
  if (passant[0] == '-') {
    nb.passant = 0;
  } else {
    int8_t target = static_cast<int8_t>(passant[0] + 95 - 8 * passant[1]);
    if (target < 0 || target > 63) return "En passant field: no square (a square such as e3, or -).";
    nb.passant = target;
  }

  // 7. Counters and side to move: anything but "w" is black.
  nb.capture_bonus[WHITE] = nb.capture_bonus[BLACK] = 0;

  nb.side_to_move = static_cast<int8_t>(strcmp(side, "w") == 0 ? WHITE : BLACK);

  // 8. Keys in full; the side to move is not part of them.
  nb.hash_key = 0;
  nb.pawn_hash_key = 0;
  for (int c = 0; c < 2; c++)
    for (int type = PAWN; type <= KING; type++)
      for (bitboard bb = nb.piece[c][type]; bb; bb &= bb - 1) {
        int s = first_bit(bb);
        nb.hash_key ^= zobrist_piece[type][c][s];
        if (type == PAWN) nb.pawn_hash_key ^= zobrist_piece[PAWN][c][s];
      }
  nb.hash_key ^= castling_key(&nb);
  nb.hash_key ^= zobrist_passant[nb.passant];

  // 9. Material.
  for (int c = 0; c < 2; c++) {
    int knights = bit_count(nb.piece[c][KNIGHT]);
    int bishops = bit_count(nb.piece[c][BISHOP]);
    int rooks = bit_count(nb.piece[c][ROOK]);
    int queens = bit_count(nb.piece[c][QUEEN]);
    int kings = bit_count(nb.piece[c][KING]);
    nb.piece_count[c] = knights + bishops + rooks + queens;
    nb.material[c] = 300 * (knights + bishops) + 500 * rooks + 900 * queens + 10000 * kings;
    nb.pawn_material[c] = 100 * bit_count(nb.piece[c][PAWN]);
  }

  // 10. Square array.
  for (int s = 0; s < 64; s++) nb.boardarr[s] = EMPTY;
  for (int c = 0; c < 2; c++)
    for (int type = PAWN; type <= KING; type++)
      for (bitboard bb = nb.piece[c][type]; bb; bb &= bb - 1)
        nb.boardarr[first_bit(bb)] = static_cast<int8_t>(type);

  // 11. Castling rights need their king and rook.
  if (castling_fault) return castling_fault;
  return nullptr;
}

bool read_position_fields(board* out, const char* placement, const char* side, const char* castle,
                          const char* passant) {
  return position_fields_fault(out, placement, side, castle, passant) == nullptr;
}



namespace {

// Builds the new position in nb from text; answers what is wrong with it, or
// nullptr. The two counters may be left out (as in EPD): 0 and 1 then.
const char* parse_fen(board& nb, const char* text) {
  // 1. Length; blanks at the end are no field.
  size_t length = strlen(text);
  while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == '\t')) length--;
  if (length > MAX_FEN_LENGTH) return "The text is longer than 95 characters.";

  // 2. Four to six fields split at single spaces (two spaces make an empty field).
  char field[6][FIELD_SIZE] = {};
  int fields = 0;
  for (size_t at = 0; at <= length && fields < 7; fields++) {
    const size_t len = std::min(strcspn(text + at, " "), length - at);
    if (fields < 6) memcpy(field[fields], text + at, len);
    at += len + 1;
  }
  if (fields < 4)
    return "It needs the placement, side to move, castling and en passant fields.";
  if (fields > 6) return "More than six fields: text after the move number, or two blanks in a row.";
  if (fields < 5) strcpy(field[4], "0");
  if (fields < 6) strcpy(field[5], "1");

  // 3. The four position fields.
  if (const char* fault = position_fields_fault(&nb, field[0], field[1], field[2], field[3]))
    return fault;

  // 4. Half-move clock.
  long clock;
  if (!read_number(field[4], &clock) || clock < 0 || clock > 99)
    return "Half-move clock field: not a number from 0 to 99.";
  nb.fifty_move_countdown = static_cast<int8_t>(100 - clock);

  // 5. Move number.
  long number;
  if (!read_number(field[5], &number) || number < 1 || number > MAX_MOVE_NUMBER)
    return "Move number field: not a number from 1 to 10000.";

  // 6. Half-move number from the move number and the side to move.
  const bool white = nb.side_to_move == WHITE;
  nb.half_move_number = static_cast<int32_t>(2 * number - (white ? 2 : 1));
  return nullptr;
}

}  // namespace

const char* fen_fault(board* nb, const char* text) { return parse_fen(*nb, text); }

bool set_board_from_fen(board* b, const char* text) {
  // 1. Work on a copy so that a fault leaves b exactly as it was.
  board nb = *b;
  if (const char* fault = parse_fen(nb, text)) {
    if (xboard_mode)
      printf("tellusererror Illegal position\n");
    else
      printf("Illegal position.\n%s\n", fault);
    return false;
  }
  *b = nb;

  // 2. Hand the position to the repetition list.
  if (position_set_up) position_set_up(b);
  return true;
}

void print_board(const board* b) {
  int types[64];
  for (int s = 0; s < 64; s++) types[s] = EMPTY;
  for (int c = 0; c < 2; c++)
    for (int type = PAWN; type <= KING; type++)
      for (bitboard bb = b->piece[c][type]; bb; bb &= bb - 1) types[first_bit(bb)] = type;

  static const char letters[] = "PNBRQK";
  printf("  ---------------------------------\n");
  for (int row = 0; row < 8; row++) {
    printf("%d ", 8 - row);
    for (int file = 0; file < 8; file++) {
      int s = row * 8 + file;
      int type = types[s];
      char letter;
      if (type == EMPTY)
        letter = ' ';
      else if (type >= PAWN && type <= KING)
        letter = (b->piece[WHITE][type] & square_bit[s]) ? letters[type] : letters[type] + ('a' - 'A');
      else
        letter = '?';
      printf("|");
      printf(" %c ", letter);
    }
    printf("|\n");
    if (row < 7) printf("  |---+---+---+---+---+---+---+---|\n");
  }
  printf("  ---------------------------------\n");
  printf("    A   B   C   D   E   F   G   H\n");
}

void board_to_fen(const board* b, char* text) {
  static const char letters[] = "PNBRQK";
  int n = 0;
  for (int row = 0; row < 8; row++) {
    int empty = 0;
    for (int file = 0; file < 8; file++) {
      const int s = row * 8 + file;
      const int type = b->boardarr[s];
      if (type < PAWN || type > KING) {
        empty++;
        continue;
      }
      if (empty) text[n++] = static_cast<char>('0' + empty);
      empty = 0;
      const bool white = (b->all_pieces[WHITE] & square_bit[s]) != 0;
      text[n++] = static_cast<char>(white ? letters[type] : letters[type] + ('a' - 'A'));
    }
    if (empty) text[n++] = static_cast<char>('0' + empty);
    if (row < 7) text[n++] = '/';
  }
  text[n++] = ' ';
  text[n++] = b->side_to_move == WHITE ? 'w' : 'b';
  text[n++] = ' ';
  const int before = n;
  if (b->castling[WHITE] & CASTLE_KINGSIDE) text[n++] = 'K';
  if (b->castling[WHITE] & CASTLE_QUEENSIDE) text[n++] = 'Q';
  if (b->castling[BLACK] & CASTLE_KINGSIDE) text[n++] = 'k';
  if (b->castling[BLACK] & CASTLE_QUEENSIDE) text[n++] = 'q';
  if (n == before) text[n++] = '-';
  text[n++] = ' ';
  if (b->passant > 0 && b->passant < 64) {
    text[n++] = static_cast<char>('a' + b->passant % 8);
    text[n++] = static_cast<char>('8' - b->passant / 8);
  } else {
    text[n++] = '-';
  }
  // The counters as the game keeps them, within what a FEN may say.
  const int clock = std::clamp(100 - b->fifty_move_countdown, 0, 99);
  const int number = std::max(1, b->half_move_number / 2 + 1);
  snprintf(text + n, static_cast<size_t>(FEN_TEXT_SIZE - n), " %d %d", clock, number);
}

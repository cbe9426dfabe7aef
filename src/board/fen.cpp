#include "board/fen.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/tables.h"
#include "game/record.h"
#include "shell/settings.h"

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

bool has(const board& b, int colour, int type, square s) {
  return (b.piece[colour][type] & square_bit[s]) != 0;
}

// Decimal number at the start of text; false when no digit can be read.
bool read_number(const char* text, long* value) {
  char* end;
  *value = strtol(text, &end, 10);
  return end != text;
}

}  // namespace

bool read_position_fields(board* out, const char* placement, const char* side, const char* castle,
                          const char* passant) {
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
    if (c == '\0') return false;
    if (c == '/') continue;
    int type = letter_type(c);
    if (type >= 0) {
      int colour = (c >= 'a' && c <= 'z') ? BLACK : WHITE;
      nb.piece[colour][type] |= square_bit[sq];
      sq++;
      continue;
    }
    long skip;
    if (!read_number(placement + i, &skip) || skip < 1 || skip > 8) return false;
    sq += static_cast<int>(skip);
  }

  // 3. Counts. A pawn on the first or last rank has no square ahead or behind,
  // which the evaluation and the move generator index without a test.
  constexpr bitboard back_ranks = 0xff000000000000ffULL;
  for (int c = 0; c < 2; c++) {
    if (bit_count(nb.piece[c][KING]) != 1 || bit_count(nb.piece[c][PAWN]) > 8) return false;
    if (nb.piece[c][PAWN] & back_ranks) return false;
    for (int type = KNIGHT; type <= QUEEN; type++)
      if (bit_count(nb.piece[c][type]) > 10) return false;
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

  // 5. Castling rights; order and other characters do not matter.
  nb.castling[WHITE] = static_cast<uint8_t>((strchr(castle, 'K') ? CASTLE_KINGSIDE : 0) |
                                            (strchr(castle, 'Q') ? CASTLE_QUEENSIDE : 0));
  nb.castling[BLACK] = static_cast<uint8_t>((strchr(castle, 'k') ? CASTLE_KINGSIDE : 0) |
                                            (strchr(castle, 'q') ? CASTLE_QUEENSIDE : 0));

  // 6. En-passant square, computed in a signed byte ("a8" -> 0, "h1" -> 63).
  if (passant[0] == '-') {
    nb.passant = 0;
  } else {
    int8_t target = static_cast<int8_t>(passant[0] + 95 - 8 * passant[1]);
    if (target < 0 || target > 63) return false;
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
  nb.hash_key ^= zobrist_castle[WHITE][nb.castling[WHITE]];
  nb.hash_key ^= zobrist_castle[BLACK][nb.castling[BLACK]];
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

  // 11. Castling rights need the king and rook at home.
  constexpr square A1 = 56, E1 = 60, H1 = 63, A8 = 0, E8 = 4, H8 = 7;
  if ((nb.castling[WHITE] & CASTLE_QUEENSIDE) && !(has(nb, WHITE, ROOK, A1) && has(nb, WHITE, KING, E1)))
    return false;
  if ((nb.castling[WHITE] & CASTLE_KINGSIDE) && !(has(nb, WHITE, ROOK, H1) && has(nb, WHITE, KING, E1)))
    return false;
  if ((nb.castling[BLACK] & CASTLE_QUEENSIDE) && !(has(nb, BLACK, ROOK, A8) && has(nb, BLACK, KING, E8)))
    return false;
  if ((nb.castling[BLACK] & CASTLE_KINGSIDE) && !(has(nb, BLACK, ROOK, H8) && has(nb, BLACK, KING, E8)))
    return false;
  return true;
}

namespace {

// Builds the new position in nb from text; false on any fault.
bool parse_fen(board& nb, const char* text) {
  // 1. Length.
  if (strlen(text) > MAX_FEN_LENGTH) return false;

  // 2. Six fields split at single spaces; the first five need a space and more text.
  char field[6][FIELD_SIZE] = {};
  const char* p = text;
  for (int i = 0; i < 6; i++) {
    size_t len = strcspn(p, " ");
    if (len >= MAX_FEN_LENGTH) return false;
    memcpy(field[i], p, len);
    if (i < 5) {
      if (p[len] != ' ' || p[len + 1] == '\0') return false;
      p += len + 1;
    }
  }

  // 3. The four position fields.
  if (!read_position_fields(&nb, field[0], field[1], field[2], field[3])) return false;

  // 4. Half-move clock.
  long clock;
  if (!read_number(field[4], &clock) || clock < 0 || clock > 99) return false;
  nb.fifty_move_countdown = static_cast<int8_t>(100 - clock);

  // 5. Move number.
  long number;
  if (!read_number(field[5], &number) || number < 1 || number > MAX_MOVE_NUMBER) return false;

  // 6. Half-move number from the move number and the side to move.
  const bool white = nb.side_to_move == WHITE;
  nb.half_move_number = static_cast<int32_t>(2 * number - (white ? 2 : 1));
  return true;
}

}  // namespace

bool set_board_from_fen(board* b, const char* text) {
  // 1. Work on a copy so that a fault leaves b exactly as it was.
  board nb = *b;
  if (!parse_fen(nb, text)) {
    printf(xboard_mode ? "tellusererror Illegal position\n" : "Illegal position.\n");
    return false;
  }
  *b = nb;

  // 2. Hand the position to the repetition list. Entries below a set-up position
  // belong to no game of this position, so a barrier stops later walks there.
  check_repetition(b);
  if (b->half_move_number > 0) {
    repetition_list[b->half_move_number - 1].key = 0;
    repetition_list[b->half_move_number - 1].countdown = INT8_MIN;
  }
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

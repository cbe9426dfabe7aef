#include "epd/epd.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/tables.h"
#include "game/record.h"

namespace {

constexpr size_t FIELD_LIMIT = 95;  // each position field is shorter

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

// Builds the position of the four fields in nb; false on any fault.
bool read_position(board& nb, const char* const field[4]) {
  const char* placement = field[0];
  const char* side = field[1];
  const char* castle = field[2];
  const char* passant = field[3];

  memset(nb.piece, 0, sizeof nb.piece);
  memset(nb.all_pieces, 0, sizeof nb.all_pieces);
  memset(nb.rot90, 0, sizeof nb.rot90);
  memset(nb.rot_a1h8, 0, sizeof nb.rot_a1h8);
  memset(nb.rot_a8h1, 0, sizeof nb.rot_a8h1);

  // 1. Placement; '/' does not check rank boundaries.
  int sq = 0;
  for (int i = 0; sq < 64; i++) {
    const char c = placement[i];
    if (c == '\0') return false;
    if (c == '/') continue;
    const int type = letter_type(c);
    if (type >= 0) {
      const int colour = (c >= 'a' && c <= 'z') ? BLACK : WHITE;
      nb.piece[colour][type] |= square_bit[sq];
      sq++;
      continue;
    }
    char* end;
    const long skip = strtol(placement + i, &end, 10);
    if (end == placement + i || skip < 1 || skip > 8) return false;
    sq += static_cast<int>(skip);
  }

  // 2. Counts; no pawn may stand on the first or the last rank.
  constexpr bitboard END_RANKS = 0xff000000000000ffULL;
  if ((nb.piece[WHITE][PAWN] | nb.piece[BLACK][PAWN]) & END_RANKS) return false;
  for (int c = 0; c < 2; c++) {
    if (bit_count(nb.piece[c][KING]) != 1 || bit_count(nb.piece[c][PAWN]) > 8) return false;
    for (int type = KNIGHT; type <= QUEEN; type++)
      if (bit_count(nb.piece[c][type]) > 10) return false;
  }

  // 3. Occupancy in all four layouts.
  for (int c = 0; c < 2; c++) {
    for (int type = PAWN; type <= KING; type++) nb.all_pieces[c] |= nb.piece[c][type];
    for (int k = 0; k < 64; k++) {
      if (nb.all_pieces[c] & square_bit[rot90_inverse[k]]) nb.rot90[c] |= square_bit[k];
      if (nb.all_pieces[c] & square_bit[rot_a1h8_inverse[k]]) nb.rot_a1h8[c] |= square_bit[k];
      if (nb.all_pieces[c] & square_bit[rot_a8h1_inverse[k]]) nb.rot_a8h1[c] |= square_bit[k];
    }
  }

  // 4. Castling letters, in any order among any other characters.
  nb.castling[WHITE] = static_cast<uint8_t>((strchr(castle, 'K') ? CASTLE_KINGSIDE : 0) |
                                            (strchr(castle, 'Q') ? CASTLE_QUEENSIDE : 0));
  nb.castling[BLACK] = static_cast<uint8_t>((strchr(castle, 'k') ? CASTLE_KINGSIDE : 0) |
                                            (strchr(castle, 'q') ? CASTLE_QUEENSIDE : 0));

  // 5. En-passant square, computed in a signed byte ("a8" -> 0, "h1" -> 63).
  if (passant[0] == '-') {
    nb.passant = 0;
  } else {
    const int8_t target = static_cast<int8_t>(passant[0] + 95 - 8 * passant[1]);
    if (target < 0 || target > 63) return false;
    nb.passant = target;
  }

  // 6. No clock fields here.
  nb.capture_bonus[WHITE] = nb.capture_bonus[BLACK] = 0;
  nb.fifty_move_countdown = 100;
  nb.half_move_number = 0;
  nb.side_to_move = static_cast<int8_t>(strcmp(side, "w") == 0 ? WHITE : BLACK);

  // 7. Keys in full; the side to move is not part of them.
  nb.hash_key = 0;
  nb.pawn_hash_key = 0;
  for (int c = 0; c < 2; c++)
    for (int type = PAWN; type <= KING; type++)
      for (bitboard bb = nb.piece[c][type]; bb; bb &= bb - 1) {
        const int s = first_bit(bb);
        nb.hash_key ^= zobrist_piece[type][c][s];
        if (type == PAWN) nb.pawn_hash_key ^= zobrist_piece[PAWN][c][s];
      }
  nb.hash_key ^= zobrist_castle[WHITE][nb.castling[WHITE]];
  nb.hash_key ^= zobrist_castle[BLACK][nb.castling[BLACK]];
  nb.hash_key ^= zobrist_passant[nb.passant];

  // 8. Material.
  for (int c = 0; c < 2; c++) {
    const int knights = bit_count(nb.piece[c][KNIGHT]);
    const int bishops = bit_count(nb.piece[c][BISHOP]);
    const int rooks = bit_count(nb.piece[c][ROOK]);
    const int queens = bit_count(nb.piece[c][QUEEN]);
    const int kings = bit_count(nb.piece[c][KING]);
    nb.piece_count[c] = knights + bishops + rooks + queens;
    nb.material[c] = 300 * (knights + bishops) + 500 * rooks + 900 * queens + 10000 * kings;
    nb.pawn_material[c] = 100 * bit_count(nb.piece[c][PAWN]);
  }

  // 9. Square array.
  for (int s = 0; s < 64; s++) nb.boardarr[s] = EMPTY;
  for (int c = 0; c < 2; c++)
    for (int type = PAWN; type <= KING; type++)
      for (bitboard bb = nb.piece[c][type]; bb; bb &= bb - 1)
        nb.boardarr[first_bit(bb)] = static_cast<int8_t>(type);

  // 10. Castling rights need the king and rook at home.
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

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// At most one character left: nothing that could hold an operation.
bool nearly_done(const char* p) { return p[0] == '\0' || p[1] == '\0'; }

const char* skip_blanks(const char* p) {
  while (*p == ' ') p++;
  return p;
}

// Operands of the operation whose text starts at p (just after the op_code's
// blank): one or more words or a final quoted text, ending at its semicolon.
// Counts them without copying when out is null. Sets *end past the
// semicolon. false when the structure is broken.
bool scan_operands(const char* p, std::vector<std::string>* out, int* count, const char** end,
                   bool* too_long) {
  *count = 0;
  *too_long = false;
  for (;;) {
    size_t len;
    const char* text;
    const char* after;
    if (*p == '"') {
      // A quoted text runs to the next quote, which the semicolon follows.
      text = p + 1;
      len = strcspn(text, "\";");
      if (text[len] != '"' || len == 0 || text[len + 1] != ';') return false;
      after = text + len + 1;
    } else {
      text = p;
      len = strcspn(text, " ;");
      if (len == 0 || text[len] == '\0') return false;
      after = text + len;
    }
    if (out) {
      if (len > static_cast<size_t>(EPD_OPERAND_MAX)) {
        *too_long = true;
        return false;
      }
      out->emplace_back(text, len);
    }
    ++*count;
    if (*after == ';') {
      *end = after + 1;
      return true;
    }
    p = after + 1;  // the single blank between operands
  }
}

}  // namespace

epd_record* parse_epd_operations(const char* text) {
  // 1. Leading blanks, and one semicolon with its blanks.
  const char* start = skip_blanks(text);
  if (*start == ';') start = skip_blanks(start + 1);
  if (nearly_done(start)) {
    printf("No operations for EPD entry.\n");
    return nullptr;
  }

  // 2. Count the operations.
  int operations = 0;
  for (const char* p = start;;) {
    if (*p == ';') break;
    const char* semicolon = strchr(p, ';');
    if (!semicolon) {
      printf("EPD operation not ended with semicolon.\n");
      return nullptr;
    }
    operations++;
    p = skip_blanks(semicolon + 1);
    if (*p == '\n' || *p == '\r' || nearly_done(p)) break;
  }
  if (operations == 0) {
    printf("No operations for EPD entry.\n");
    return nullptr;
  }

  // 3. No operand may hold a semicolon.
  int semicolons = 0;
  for (const char* p = start; *p; p++) semicolons += *p == ';';
  if (semicolons != operations) {
    printf("Malformed EPD entry.\n");
    return nullptr;
  }

  epd_record* record = new epd_record;
  record->count = operations;
  record->operations.resize(static_cast<size_t>(operations));
  const char* p = start;
  for (epd_operation& op : record->operations) {
    // 4. The op_code.
    p = skip_blanks(p);
    const size_t len = strcspn(p, " ;");
    if (len > static_cast<size_t>(EPD_OP_CODE_MAX)) {
      printf("EPD op_code to large.\n");
      free_epd(record);
      return nullptr;
    }
    if (len == 0 || p[len] == '\0') {
      printf("Malformed EPD entry.\n");
      free_epd(record);
      return nullptr;
    }
    if (!is_letter(p[0])) {
      printf("Malformed EPD entry (op_pos = %d, row = %s).\n", static_cast<int>(p - text), p);
      free_epd(record);
      return nullptr;
    }
    memcpy(op.op_code, p, len);
    op.op_code[len] = '\0';
    p += len;

    // 5. Operands: counted, then copied.
    op.operand_count = 0;
    if (*p == ';') {
      p++;
      continue;
    }
    int counted = 0;
    const char* end = nullptr;
    bool too_long = false;
    if (!scan_operands(p + 1, nullptr, &counted, &end, &too_long)) {
      printf("Malformed EPD entry.\n");
      free_epd(record);
      return nullptr;
    }
    op.operands.reserve(static_cast<size_t>(counted));
    if (!scan_operands(p + 1, &op.operands, &counted, &end, &too_long)) {
      printf("EPD format error: Operand too long.\n");
      free_epd(record);
      return nullptr;
    }
    op.operand_count = counted;
    p = end;
  }

  // 6.
  return record;
}

epd_record* parse_epd(board* b, const char* line) {
  // 1. Keep the whole board for a rejected position.
  board nb = *b;

  // 2. Four fields at single blanks.
  char fields[4][FIELD_LIMIT + 1] = {};
  const char* p = line;
  for (int i = 0; i < 4; i++) {
    const size_t len = strcspn(p, " ");
    if (len >= FIELD_LIMIT) return nullptr;
    memcpy(fields[i], p, len);
    p += len;
    if (i < 3) {
      if (p[0] != ' ' || p[1] == '\0') return nullptr;
      p++;
    }
  }
  const char* field[4] = {fields[0], fields[1], fields[2], fields[3]};

  // 3., 4. The position, or the board as it was.
  if (!read_position(nb, field)) return nullptr;
  *b = nb;

  // 5. The new position enters the repetition list; then the operations.
  check_repetition(b);
  return parse_epd_operations(p);
}

void free_epd(epd_record* record) { delete record; }

bool same_move(const move* a, const move* b) {
  return a->from_square == b->from_square && a->to_square == b->to_square &&
         a->moving_piece == b->moving_piece;
}

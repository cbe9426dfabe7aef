/*
 * Turns move records into text and text back into move records, with squares numbered from a8 = 0
 * to h1 = 63. Output passes through one coordinate writer, which the protocol form feeds with an
 * adjusted copy when the move castles. Coordinate input is decoded straight from its characters
 * and the board, so success there does not prove the move legal. Algebraic input names only part
 * of a move, so it is matched against the generated moves and accepted only after is_legal_move
 * agrees. Both parsers answer 1 on success and 0 on failure.
 */
#include "board/notation.h"

#include <cstdio>
#include <cstring>

#include "base/log.h"
#include "board/fen.h"
#include "board/legal.h"
#include "board/movegen.h"
#include "board/tables.h"

// The low three bits of a square give the file and the rest the row counted down from rank 8: 52
// is file 4, row 6, so e2. The buffer needs six bytes for a promotion with its terminator.
void move_to_text(const move* m, char* text) {
  text[0] = static_cast<char>('a' + (m->from_square & 7));
  text[1] = static_cast<char>('8' - (m->from_square >> 3));
  text[2] = static_cast<char>('a' + (m->to_square & 7));
  text[3] = static_cast<char>('8' - (m->to_square >> 3));
  int n = 4;
  if (m->moving_piece == PAWN && (m->move_type & PROMOTION_MASK)) {
    if (m->move_type & PROMOTE_QUEEN)
      text[n++] = 'q';
    else if (m->move_type & PROMOTE_ROOK)
      text[n++] = 'r';
    else if (m->move_type & PROMOTE_KNIGHT)
      text[n++] = 'n';
    else
      text[n++] = 'b';
  }
  text[n] = '\0';
}

// Only castling depends on the style. Other moves go out as plain coordinates.
void protocol_move_text(const board* b, const move* m, castle_style style, char* text) {
  if (!(m->move_type & CASTLE) || m->moving_piece != KING) {
    move_to_text(m, text);
    return;
  }
  // The king's target is beyond its square on the king's side in both forms.
  const bool king_side = m->to_square > m->from_square;
  if (style == CASTLE_O_O) {
    strcpy(text, king_side ? "O-O" : "O-O-O");
    return;
  }
  // For a standard white castling from e1 (60) to g1 (62), rank is 56, the rook's square 63 and
  // king_to 62, giving e1h1 or e1g1. On a Chess960 board the record's target already is the rook's
  // square.
  const square rank = m->from_square & ~7;
  const square rook = b->castle_960 ? m->to_square : king_side ? rank + 7 : rank;
  const square king_to = rank + (king_side ? 6 : 2);
  // The caller's record must keep its own target, which make_move relies on, so a copy is altered.
  move shown = *m;
  // On a Chess960 board the king's step would read as a plain king move.
  const bool takes_rook = style == CASTLE_KING_TAKES_ROOK || b->castle_960;
  shown.to_square = static_cast<int8_t>(takes_rook ? rook : king_to);
  move_to_text(&shown, text);
}

void print_move(const move* m) {
  char text[20];
  move_to_text(m, text);
  printf("move %s\n", text);
}

namespace {

void report(const char* format, const char* text) {
  // snprintf cuts longer messages to 99 characters, so overlong input cannot overrun the buffer.
  char message[100];
  snprintf(message, sizeof message, format, text);
  printf("%s\n", message);
  write_log(message);
}

}  // namespace

// Fills the squares, piece and move type but not the undo fields. On failure m may already be
// partly written, so callers must not use it after a 0.
int parse_coordinate_move(const char* text, const board* b, move* m) {
  // 1, 2. Shape: four or five characters, two squares first.
  const size_t length = strnlen(text, 6);
  if (length != 4 && length != 5) return 0;
  if (text[0] < 'a' || text[0] > 'h' || text[2] < 'a' || text[2] > 'h') return 0;
  if (text[1] < '1' || text[1] > '8' || text[3] < '1' || text[3] > '8') return 0;

  // 3. Squares and the piece on the from-square.
  const square from = (text[0] - 'a') + 8 * ('8' - text[1]);
  const square to = (text[2] - 'a') + 8 * ('8' - text[3]);
  const int piece = b->boardarr[from];
  // An empty from-square ends here, before its value can be stored as a moving piece.
  if (piece < PAWN || piece > KING) {
    report("Error (invalid move format): %s", text);
    print_board(b);
    return 0;
  }
  m->from_square = static_cast<int8_t>(from);
  m->to_square = static_cast<int8_t>(to);
  m->moving_piece = static_cast<int8_t>(piece);

  // 4. Kind of move.
  const int side = b->side_to_move;
  const bool capture = (b->all_pieces[1 - side] & square_bit[to]) != 0;
  uint8_t type = capture ? CAPTURE : QUIET;
  // A pawn moving diagonally onto a square without an enemy piece can only be taking en passant.
  // The board's passant square is not consulted here.
  if (piece == PAWN && !capture && (pawn_attacks[side][from] & square_bit[to]))
    type = EN_PASSANT | CAPTURE;
  if (piece == KING) {
    // The king onto its own castling rook (e1h1, the Chess960 form) castles;
    // a standard board keeps its castling as the king's two-square step.
    const int colour = (b->all_pieces[WHITE] & square_bit[from]) ? WHITE : BLACK;
    for (int wing = QUEEN_SIDE; wing <= KING_SIDE; wing++) {
      const int right = wing == KING_SIDE ? CASTLE_KINGSIDE : CASTLE_QUEENSIDE;
      // The right must still be held and the rook must stand on the target.
      if (!(b->castling[colour] & right) || b->castle_rook[colour][wing] != to) continue;
      if (!(b->piece[colour][ROOK] & square_bit[to])) continue;
      // On a standard board e1h1 is rewritten from 63 to 60 + 2 = 62, the form castling_squares
      // expects there. A Chess960 record keeps the rook's square.
      if (!b->castle_960) m->to_square = static_cast<int8_t>(wing == KING_SIDE ? from + 2 : from - 2);
      m->move_type = CASTLE;
      return 1;
    }
    const bool white_castle = (b->piece[WHITE][KING] & square_bit[from]) && from == 60 &&
                              (to == 62 || to == 58);
    const bool black_castle = (b->piece[BLACK][KING] & square_bit[from]) && from == 4 &&
                              (to == 6 || to == 2);
    // On a Chess960 board a step such as e1g1 is left as an ordinary king move, because castling
    // there is written as taking the rook.
    if (!b->castle_960 && (white_castle || black_castle)) {
      m->move_type = CASTLE;
      return 1;
    }
  }

  // 5. Promotion piece.
  if (piece == PAWN && (promotion_rank[side] & square_bit[to])) {
    if (length != 5) {
      report("Error (invalid move format): %s", text);
      return 0;
    }
    // The promotion bit is added to type, so a capture that promotes keeps its CAPTURE bit.
    switch (text[4]) {
      case 'r': type |= PROMOTE_ROOK; break;
      case 'q': type |= PROMOTE_QUEEN; break;
      case 'n': type |= PROMOTE_KNIGHT; break;
      case 'b': type |= PROMOTE_BISHOP; break;
      default: report("Error (invalid piece): %s", text); return 0;
    }
  }
  m->move_type = type;
  return 1;
}

namespace {

// O-O (KING_SIDE) or O-O-O of the side to move, when legal.
int parse_castling(int wing, board* b, move* m) {
  const int side = b->side_to_move;
  const bitboard king = b->piece[side][KING];
  move candidate{};
  candidate.moving_piece = KING;
  candidate.move_type = CASTLE;
  if (b->castle_960) {
    // The right is checked first, since the target comes from the rook square recorded for that
    // wing.
    if (!(b->castling[side] & (wing == KING_SIDE ? CASTLE_KINGSIDE : CASTLE_QUEENSIDE))) return 0;
    candidate.from_square = static_cast<int8_t>(first_bit(king));
    candidate.to_square = b->castle_rook[side][wing];
  } else {
    const square e = side == WHITE ? 60 : 4;
    if (!(king & square_bit[e])) return 0;
    candidate.from_square = static_cast<int8_t>(e);
    candidate.to_square = static_cast<int8_t>(wing == KING_SIDE ? e + 2 : e - 2);
  }
  // Path and attack tests are left to is_legal_move, and m is written only once it agrees.
  if (!is_legal_move(&candidate, b)) return 0;
  *m = candidate;
  return 1;
}

}  // namespace

// Reads the text into a piece, a target, optional origin hints and a capture flag, then searches
// the generated moves for a match. The caller's text is shortened in place at the first mark.
int parse_san(char* text, board* b, move* m) {
  // 1, 2. Length, then the check and comment marks cut off.
  const size_t length = strnlen(text, 8);
  // The limit counts the marks too: exd8=Q+ is exactly seven characters.
  if (length < 2 || length > 7) return 0;
  text[strcspn(text, "+!?#")] = '\0';
  // The zero filling lets short text be read at fixed positions: for a lone "e" the rank character
  // is 0, the row becomes 56 and the range check rejects it.
  char t[20] = {};
  memcpy(t, text, strlen(text));
  const int n = static_cast<int>(strlen(t));

  int piece;
  int promotion = 0;
  bool capture = false;
  char to_file = 0, to_rank = 0, from_file = 0, from_rank = 0;
  const char* x = strchr(t, 'x');

  if (!(t[0] >= 'A' && t[0] <= 'Z')) {
    // 3. Pawn moves.
    piece = PAWN;
    if (!x) {
      to_file = t[0];
      to_rank = t[1];
    } else {
      capture = true;
      if (t[0] == 'x') {
        to_file = t[1];
        to_rank = t[2];
      } else {
        // In exd5 the origin file is t[0] and the target starts after the x, at t[2].
        from_file = t[0];
        to_file = t[2];
        to_rank = t[3];
      }
    }
    if (const char* eq = strchr(t, '=')) {
      switch (eq[1]) {
        case 'Q': promotion = PROMOTE_QUEEN; break;
        case 'R': promotion = PROMOTE_ROOK; break;
        case 'B': promotion = PROMOTE_BISHOP; break;
        case 'N': promotion = PROMOTE_KNIGHT; break;
        default: return 0;
      }
    }
  } else {
    // 4. Pieces, and castling (the whole text).
    switch (t[0]) {
      case 'N': piece = KNIGHT; break;
      case 'B': piece = BISHOP; break;
      case 'R': piece = ROOK; break;
      case 'Q': piece = QUEEN; break;
      case 'K': piece = KING; break;
      case 'O':
        if (strcmp(t, "O-O") != 0 && strcmp(t, "O-O-O") != 0) return 0;
        // After the exact comparison the length alone tells the wings apart: three characters for
        // O-O, five for O-O-O.
        return parse_castling(n == 3 ? KING_SIDE : QUEEN_SIDE, b, m);
      default: return 0;
    }
    // A from-file or a from-rank, told apart by the character.
    auto from_hint = [&](char c) {
      if (c >= 'a' && c <= 'h')
        from_file = c;
      else
        from_rank = c;
    };
    if (!x) {
      // The length fixes the layout: Nf3 has no hint, Nbd2 or N1d2 has one, and Ng1f3 gives the
      // full origin square.
      if (n == 3) {
        to_file = t[1];
        to_rank = t[2];
      } else if (n == 4) {
        from_hint(t[1]);
        to_file = t[2];
        to_rank = t[3];
      } else if (n == 5) {
        from_file = t[1];
        from_rank = t[2];
        to_file = t[3];
        to_rank = t[4];
      } else {
        return 0;
      }
    } else {
      capture = true;
      // The position of the x shows how many hint characters precede it: Nxe5 gives 1, Nbxd2 gives
      // 2 and Ng1xf3 gives 3.
      switch (x - t) {
        case 1:
          to_file = t[2];
          to_rank = t[3];
          break;
        case 2:
          from_hint(t[1]);
          to_file = t[3];
          to_rank = t[4];
          break;
        case 3:
          from_file = t[1];
          from_rank = t[2];
          to_file = t[4];
          to_rank = t[5];
          break;
        default: return 0;
      }
    }
  }

  // 5, 6. Columns and rows, all on the board.
  const int to_col = to_file - 'a';
  const int to_row = '8' - to_rank;
  // A hint that was not given becomes -1, which the search below takes as fitting any file or row.
  const int from_col = from_file ? from_file - 'a' : -1;
  const int from_row = from_rank ? '8' - from_rank : -1;
  if (to_col < 0 || to_col > 7 || to_row < 0 || to_row > 7) return 0;
  if (from_file && (from_col < 0 || from_col > 7)) return 0;
  if (from_rank && (from_row < 0 || from_row > 7)) return 0;
  const square to = to_row * 8 + to_col;

  // 7. The first generated move that fits and is legal.
  move_list_entry list[MOVE_LIST_SIZE];
  int count = 0;
  generate_moves(b, list, &count);
  for (int i = 0; i < count; i++) {
    if (list[i].type != piece || !(list[i].targets & square_bit[to])) continue;
    const square from = first_bit(list[i].from_bit);
    if (from_col >= 0 && (from & 7) != from_col) continue;
    if (from_row >= 0 && (from >> 3) != from_row) continue;
    move candidate{};
    candidate.from_square = static_cast<int8_t>(from);
    candidate.to_square = static_cast<int8_t>(to);
    candidate.moving_piece = static_cast<int8_t>(piece);
    uint8_t type = classify_move(b, &candidate);
    // classify_move produces only queen promotions, so for e8=N the queen bit is swapped for the
    // knight's. Without an = suffix the queen stays.
    if (promotion && (type & PROMOTE_QUEEN))
      type = static_cast<uint8_t>((type & ~PROMOTE_QUEEN) | promotion);
    // The x must agree with the board: Nxe5 fails when e5 is empty, and Ne5 fails when it would
    // capture. En passant carries CAPTURE, so it needs the x as well.
    if (((type & CAPTURE) != 0) != capture) continue;
    candidate.move_type = type;
    // Legality also settles apparent ambiguity: if two knights reach d2 but one is pinned, the
    // search passes over it and takes the other.
    if (is_legal_move(&candidate, b)) {
      *m = candidate;
      return 1;
    }
  }
  return 0;
}

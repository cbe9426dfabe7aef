/*
 * Two board checks that print each finding and carry on, so one call can show several. One
 * compares two boards field by field; perft runs it after unmaking a move, once its quick
 * comparison has found a difference, and ends the program if it returns 1. The other holds a
 * single board's square array, piece counts and en-passant target against its bitboards. Their
 * results read in opposite senses: 1 means a difference in the first and no fault in the second.
 */
#include "board/selftest.h"

#include <cstdio>
#include <cstring>

#include "board/tables.h"

int board_compare(const board* a, const board* b) {
  int differ = 0;
  auto report = [&differ](bool diff, const char* letter) {
    if (diff) {
      printf("%s\n", letter);
      differ = 1;
    }
  };
  // One letter is printed per differing piece type: a white queen promotion left standing prints
  // "a" twice, for the pawns and for the queens.
  for (int t = PAWN; t <= KING; t++) report(a->piece[WHITE][t] != b->piece[WHITE][t], "a");
  for (int t = PAWN; t <= KING; t++) report(a->piece[BLACK][t] != b->piece[BLACK][t], "b");
  report(a->all_pieces[WHITE] != b->all_pieces[WHITE], "c");
  report(a->all_pieces[BLACK] != b->all_pieces[BLACK], "d");
  report(a->rot90[WHITE] != b->rot90[WHITE], "e");
  report(a->rot90[BLACK] != b->rot90[BLACK], "f");
  report(a->rot_a1h8[WHITE] != b->rot_a1h8[WHITE], "g");
  report(a->rot_a1h8[BLACK] != b->rot_a1h8[BLACK], "h");
  report(a->rot_a8h1[WHITE] != b->rot_a8h1[WHITE], "i");
  report(a->rot_a8h1[BLACK] != b->rot_a8h1[BLACK], "j");
  if (a->castling[WHITE] != b->castling[WHITE]) {
    printf("k (%d, %d)\n", a->castling[WHITE], b->castling[WHITE]);
    differ = 1;
  }
  report(a->castling[BLACK] != b->castling[BLACK], "l");
  report(memcmp(a->castle_rook, b->castle_rook, sizeof a->castle_rook) != 0 ||
             a->castle_960 != b->castle_960,
         "ll");
  report(a->passant != b->passant, "m");
  report(a->capture_bonus[WHITE] != b->capture_bonus[WHITE], "n");
  report(a->capture_bonus[BLACK] != b->capture_bonus[BLACK], "o");
  report(a->fifty_move_countdown != b->fifty_move_countdown, "p");
  report(a->half_move_number != b->half_move_number, "q");
  report(a->side_to_move != b->side_to_move, "r");
  report(a->hash_key != b->hash_key, "s");
  report(a->pawn_hash_key != b->pawn_hash_key, "t");
  report(a->material[WHITE] != b->material[WHITE], "u");
  report(a->material[BLACK] != b->material[BLACK], "v");
  report(a->pawn_material[WHITE] != b->pawn_material[WHITE], "w");
  report(a->pawn_material[BLACK] != b->pawn_material[BLACK], "x");
  report(a->piece_count[WHITE] != b->piece_count[WHITE], "y");
  report(a->piece_count[BLACK] != b->piece_count[BLACK], "z");
  // Printed once per differing square, so a quiet move left standing gives two lines, for its from
  // and to squares.
  for (int i = 0; i < 64; i++) report(a->boardarr[i] != b->boardarr[i], "aa");
  return differ;
}

namespace {

// Indexed by piece type, so the order must follow PAWN to KING; consistent_board reads it only
// after testing that range.
const char* const kTypeName[6] = {"PAWN", "KNIGHT", "BISHOP", "ROOK", "QUEEN", "KING"};

// The piece counts of one colour, in the order kings, pawns, rooks,
// bishops, knights, queens, each with its upper limit.
int check_counts(const board* b, int k, const char* colour_name) {
  struct limit {
    int type;
    const char* name;
    int most;
  };
  const limit limits[6] = {{KING, "kings", 1},     {PAWN, "pawns", 8},
                           {ROOK, "rooks", 2},     {BISHOP, "bishops", 2},
                           {KNIGHT, "knights", 2}, {QUEEN, "queens", 9}};
  int ok = 1;
  for (const limit& l : limits) {
    const int n = bit_count(b->piece[k][l.type]);
    // A missing king is as wrong as a second one, so kings need exactly one; the other types have
    // only an upper limit.
    const bool bad = l.type == KING ? n != 1 : n > l.most;
    if (bad) {
      printf("nbr %s %s: %d\n", colour_name, l.name, n);
      ok = 0;
    }
  }
  return ok;
}

}  // namespace

int consistent_board(const board* b) {
  int ok = 1;

  // 1. En-passant target.  Squares next to the target are looked at only
  // when they are on the board.
  if (b->passant != 0) {
    // 0 stands for no target. It is also the index of a corner square, which no double step can
    // pass over.
    const int p = b->passant;
    if (p < 0 || p > 63 || (row_of_square(p) != 2 && row_of_square(p) != 5)) {
      printf("passant on a faulty rank (passant = %d)\n", p);
      ok = 0;
    }
    // The pawn that made the double step stands one row beyond the target: after e2e4 the target
    // is 44 and the pawn is on 36, which is p - 8. For Black's e7e5 it is 20 and 28, which is p +
    // 8.
    const bool above = p - 8 >= 0 && p - 8 < 64 && b->boardarr[p - 8] == PAWN;
    const bool below = p + 8 >= 0 && p + 8 < 64 && b->boardarr[p + 8] == PAWN;
    if (!above && !below) {
      printf("No pawn causing passant found.\n");
      ok = 0;
    }
  }

  // 2. Piece counts.
  ok &= check_counts(b, WHITE, "white");
  // The &= keeps an earlier failure while still running this check, so both colours get their
  // report.
  ok &= check_counts(b, BLACK, "black");

  // 3. The square array against the bitboards.
  const bitboard occupied = b->all_pieces[WHITE] | b->all_pieces[BLACK];
  for (int i = 0; i < 64; i++) {
    const int t = b->boardarr[i];
    const bitboard bit = square_bit[i];
    if (t >= PAWN && t <= KING) {
      // boardarr holds the type without the colour, so the bit may be in either side's bitboard.
      if (!((b->piece[WHITE][t] | b->piece[BLACK][t]) & bit)) {
        printf("boardarr.%s.piece: i = %d\n", kTypeName[t], i);
        ok = 0;
      }
      if (!(occupied & bit)) {
        printf("boardarr.%s.all_pieces: i = %d\n", kTypeName[t], i);
        ok = 0;
      }
      if (t == PAWN && (row_of_square(i) == 0 || row_of_square(i) == 7)) {
        printf("Pawn found on square %d\n", i);
        ok = 0;
      }
    } else if (t == EMPTY) {
      // An empty square must be clear in each of the twelve piece bitboards; j in the message is
      // the colour and k the type.
      for (int j = WHITE; j <= BLACK; j++)
        for (int k = PAWN; k <= KING; k++)
          if (b->piece[j][k] & bit) {
            printf("boardarr.EMPTY.piece: i = %d, j = %d, k = %d\n", i, j, k);
            ok = 0;
          }
      for (int j = WHITE; j <= BLACK; j++)
        if (b->all_pieces[j] & bit) {
          printf("boardarr.EMPTY.all_pieces: i = %d, j = %d\n", i, j);
          ok = 0;
        }
    } else {
      printf("boardarr.unknown_value = %d (i = %d)\n", t, i);
      ok = 0;
    }
  }
  return ok;
}

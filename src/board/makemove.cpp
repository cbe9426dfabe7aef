/*
 * Handles the rarer parts of making and unmaking a move: Chess960 castling, changes of castling
 * rights and the fatal stop on a bad undo record. The castling pair runs after make_move or
 * unmake_move has switched the side to move and settled the rights. It must finish the remaining
 * steps itself, since both callers return straight afterwards.
 */
#include "board/makemove.h"

#include <cstdio>
#include <cstdlib>

#include "base/log.h"
#include "board/fen.h"
#include "board/notation.h"
#include "board/selftest.h"

void unmake_move_fault(board* b, move* m) {
  write_log("Error, move->old_to_square is faulty.");
  printf("Error, move->old_to_square = %d\n", m->old_to_square);
  print_board(b);
  char text[100];
  move_to_text(m, text);
  printf("move %s\n", text);
  printf("consistent_board = %d\n", consistent_board(b));
  exit(1);
}

void make_castle_960(board* b, move* mv) {
  const int m = 1 - b->side_to_move;
  const castle_squares c = castling_squares(b, mv->from_square, mv->to_square);
  // Both pieces are lifted before either is set down. A king on f1 (61) castling with a rook on g1
  // (62) swaps squares with it, and a later take_piece would wipe the piece just placed.
  take_piece(b, m, KING, mv->from_square);
  take_piece(b, m, ROOK, c.rook_from);
  put_piece(b, m, KING, c.king_to);
  put_piece(b, m, ROOK, c.rook_to);
  // The steps of make_move after the rights, for a quiet king move.
  mv->old_to_square = EMPTY;
  b->half_move_number += 1;
  b->fifty_move_countdown = static_cast<int8_t>(b->fifty_move_countdown - 1);
  if (b->passant != 0) {
    b->hash_key ^= zobrist_passant[b->passant] ^ zobrist_passant[0];
    b->passant = 0;
  }
}

void unmake_castle_960(board* b, move* mv) {
  const int m = b->side_to_move;
  const castle_squares c = castling_squares(b, mv->from_square, mv->to_square);
  take_piece(b, m, KING, c.king_to);
  take_piece(b, m, ROOK, c.rook_to);
  put_piece(b, m, KING, mv->from_square);
  put_piece(b, m, ROOK, c.rook_from);
  b->half_move_number -= 1;
  if (b->passant != mv->old_passant) {
    b->hash_key ^= zobrist_passant[b->passant] ^ zobrist_passant[mv->old_passant];
    b->passant = mv->old_passant;
  }
  b->fifty_move_countdown = static_cast<int8_t>(b->fifty_move_countdown + 1);
}

void drop_rights(board* b, int k, int lost) {
  lost &= CASTLE_QUEENSIDE | CASTLE_KINGSIDE;
  // XOR toggles a key, so lost may name only rights still held.
  b->hash_key ^= makemove_detail::rights_keys(b, k, lost);
  b->castling[k] = static_cast<uint8_t>(b->castling[k] & ~lost);
}

void restore_rights(board* b, int k, int back) {
  back &= CASTLE_QUEENSIDE | CASTLE_KINGSIDE;
  b->hash_key ^= makemove_detail::rights_keys(b, k, back);
  b->castling[k] = static_cast<uint8_t>(b->castling[k] | back);
}

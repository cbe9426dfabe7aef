#include "eval/evaluate.h"

#include "board/tables.h"
#include "eval/endgame.h"
#include "eval/eval_tables.h"
#include "eval/pawns.h"
#include "eval/pieces.h"

int root_material[2] = {0, 0};
int root_pawn_material[2] = {0, 0};

namespace {

inline int side_score(const board* b, int w, int bl) {
  return b->side_to_move == WHITE ? w - bl : bl - w;
}

// 0 is kept for draws; both colours nudge it towards white.
inline int nonzero(const board* b, int s) {
  if (s != 0) return s;
  return b->side_to_move == WHITE ? 1 : -1;
}

void evaluate_bishops(board* b, int* white_total, int* black_total) {
  int* total[2] = {white_total, black_total};
  const bitboard wb = b->piece[WHITE][BISHOP], bb = b->piece[BLACK][BISHOP];
  const bitboard wp = b->piece[WHITE][PAWN], bp = b->piece[BLACK][PAWN];
  // Bishop squares (a1..c3 / f1..h3 for white) where own pawns on the long
  // diagonal hem it in, and the steps to those pawns.
  constexpr bitboard white_queen_corner = 0x0707070000000000ull;
  constexpr bitboard white_king_corner = 0xe0e0e00000000000ull;
  constexpr bitboard black_queen_corner = 0x0000000000070707ull;
  constexpr bitboard black_king_corner = 0x0000000000e0e0e0ull;

  for (int c = WHITE; c <= BLACK; c++) {
    const int e = opponent(c);
    const square ek = first_bit(b->piece[e][KING]);
    const bitboard own_pawns = b->piece[c][PAWN], enemy_pawns = b->piece[e][PAWN];
    for (bitboard x = b->piece[c][BISHOP]; x; x &= x - 1) {
      const square s = first_bit(x);
      const bitboard sb = square_bit[s];
      // 1.
      *total[c] += bishop_square_table[s];
      // 2. Trapped behind an enemy pawn.
      bool trapped;
      if (c == WHITE)
        trapped = (s == 8 && (enemy_pawns & square_bit[17])) ||
                  (s == 1 && (enemy_pawns & square_bit[10])) ||
                  (s == 15 && (enemy_pawns & square_bit[22])) ||
                  (s == 6 && (enemy_pawns & square_bit[13]));
      else
        trapped = (s == 48 && (enemy_pawns & square_bit[41])) ||
                  (s == 57 && (enemy_pawns & square_bit[50])) ||
                  (s == 55 && (enemy_pawns & square_bit[46])) ||
                  (s == 62 && (enemy_pawns & square_bit[53]));
      if (trapped) *total[c] -= 174;
      // 3. Hemmed in by its own pawn.
      int step = 0;
      if (c == WHITE) {
        if (sb & white_queen_corner) step = -7;
        else if (sb & white_king_corner) step = -9;
      } else {
        if (sb & black_queen_corner) step = 9;
        else if (sb & black_king_corner) step = 7;
      }
      if (step && (own_pawns & (square_bit[s + step] | square_bit[s + 2 * step])))
        *total[c] -= 10;
      // 4.
      if (b->king_attack_on[c]) b->king_tropism[c] += bishop_tropism[king_distance[s][ek]];
    }
    // 5.
    *total[c] += 8 * bit_count(b->piece[c][BISHOP] & current_pawn_info.outpost_squares[c]);
  }

  // 6. Bishop in front of a blocked centre pawn.
  if ((wb & square_bit[19]) && (bp & square_bit[11])) *white_total += 12;
  if ((wb & square_bit[20]) && (bp & square_bit[12])) *white_total += 12;
  if ((bb & square_bit[43]) && (wp & square_bit[51])) *black_total += 12;
  if ((bb & square_bit[44]) && (wp & square_bit[52])) *black_total += 12;

  // 7. A bishop against none with pawns on both wings.
  const bitboard pawns = wp | bp;
  if (endgame_kind != ENDGAME_NONE && (pawns & queenside_three_files) &&
      (pawns & kingside_three_files)) {
    if (wb && !bb) *white_total += 36;
    else if (bb && !wb) *black_total += 36;
  }

  // 8. Bishop pair.
  static constexpr int pair_bonus[3] = {0, 30, 60};
  const int pair = pair_bonus[current_pawn_info.center_state];
  if (bit_count(wb) >= 2) *white_total += pair;
  if (bit_count(bb) >= 2) *black_total += pair;
}

// King square values and, while the enemy can attack, castling and danger.
void evaluate_kings(board* b, int* white_total, int* black_total) {
  int* total[2] = {white_total, black_total};
  const pawn_info& p = current_pawn_info;
  for (int c = WHITE; c <= BLACK; c++) {
    const int e = opponent(c);
    const square k = first_bit(b->piece[c][KING]);
    // 1.
    *total[c] += b->material[e] >= 11900 ? king_square_table_opening[k]
                                         : king_square_table_ending[k];
    // 2.
    if (!b->king_attack_on[e]) continue;
    const int zb = p.shelter[SHELTER_B + c], zd = p.shelter[SHELTER_D + c];
    const int ze = p.shelter[SHELTER_E + c], zg = p.shelter[SHELTER_G + c];
    const int rights = b->castling[c];
    int shelter;
    if (rights == CASTLED) {
      *total[c] += 50;
      const int f = k & 7;
      shelter = f <= 2 ? zb : f == 3 ? zd : f == 4 ? ze : zg;
    } else {
      int m;
      if ((rights & CASTLE_QUEENSIDE) && (rights & CASTLE_KINGSIDE)) {
        *total[c] += 10;
        m = zg < ze ? zg : ze;
        if (zb < m) m = zb;
      } else if (rights & CASTLE_KINGSIDE) {
        *total[c] += 10;
        m = zg < ze ? zg : ze;
      } else {
        *total[c] += (rights & CASTLE_QUEENSIDE) ? 10 : -50;
        m = zb < ze ? zb : ze;
      }
      shelter = m > 3 ? m : 3;
    }
    if (!b->piece[e][QUEEN]) {
      // Sums beyond the table count as its last entry.
      const int t = b->king_tropism[e];
      b->king_tropism[e] = king_safety_reduction[t < 15 ? t : 15];
      shelter = king_safety_reduction[shelter];
    }
    b->king_shelter[c] = shelter;
    const int t = b->king_tropism[e];
    *total[c] -= king_danger[shelter][t < 15 ? t : 15];
  }
}

}  // namespace

int evaluate(board* b, int alpha, int beta) {
  // 1. Attack flags and the scratch area.
  for (int c = WHITE; c <= BLACK; c++) {
    const int m = b->material[c];
    b->king_attack_on[c] = static_cast<int8_t>(
        (b->piece[c][QUEEN] && m > 11300) || (bit_count(b->piece[c][ROOK]) >= 2 && m > 11500));
    b->king_tropism[c] = 0;
    b->king_shelter[c] = 0;
  }

  // 2. Material.
  int w = b->material[WHITE] + b->pawn_material[WHITE];
  int bl = b->material[BLACK] + b->pawn_material[BLACK];

  // 3. Trade-down: the side ahead in pieces likes exchanging pieces, not pawns.
  if (b->material[WHITE] > b->material[BLACK]) {
    if (b->material[BLACK] < root_material[BLACK])
      w += (root_material[BLACK] - b->material[BLACK]) / 10;
    if (b->pawn_material[WHITE] < root_pawn_material[WHITE]) bl += 1;
  } else if (b->material[BLACK] > b->material[WHITE]) {
    if (b->material[WHITE] < root_material[WHITE])
      bl += (root_material[WHITE] - b->material[WHITE]) / 10;
    if (b->pawn_material[BLACK] < root_pawn_material[BLACK]) w += 1;
  }

  // 4. Capture timing.
  w += b->capture_bonus[WHITE];
  bl += b->capture_bonus[BLACK];

  // 5. Pawn structure and endgame.
  evaluate_pawns(b, &w, &bl);
  evaluate_endgame(b, &w, &bl);

  // 6. First lazy exit.
  int s = side_score(b, w, bl);
  if (s - 350 >= beta || s + 350 <= alpha) return nonzero(b, s);

  // 7. Pieces.
  evaluate_bishops(b, &w, &bl);
  evaluate_knights(b, &w, &bl);
  evaluate_queens(b, &w, &bl);
  evaluate_rooks(b, &w, &bl);

  // 8. Kings.
  if (endgame_kind != ENDGAME_NONE) add_endgame_king_placement(b, &w, &bl);
  else evaluate_kings(b, &w, &bl);

  // 9. Second lazy exit.
  s = side_score(b, w, bl);
  if (s - 40 >= beta || s + 40 <= alpha) return nonzero(b, s);

  // 10. Mobility, only with queens, many pawns and many pieces.
  if (!(b->piece[WHITE][QUEEN] | b->piece[BLACK][QUEEN])) return nonzero(b, s);
  if (b->pawn_material[WHITE] + b->pawn_material[BLACK] < 1000) return nonzero(b, s);
  if (b->piece_count[WHITE] + b->piece_count[BLACK] < 8) return nonzero(b, s);
  evaluate_mobility(b, &w, &bl);
  s = side_score(b, w, bl);

  // 11.
  return nonzero(b, s);
}

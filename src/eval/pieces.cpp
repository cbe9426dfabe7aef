#include "eval/pieces.h"

#include <cstdlib>

#include "board/tables.h"
#include "eval/endgame.h"
#include "eval/eval_tables.h"
#include "eval/eval_thread.h"
#include "eval/pawns.h"

namespace {

inline square king_square(const board* b, int c) { return first_bit(b->piece[c][KING]); }

inline int file_distance(square a, square b) { return std::abs((a & 7) - (b & 7)); }

// The squares of s's file in front of s, seen from colour c.
inline bitboard front_file(int c, square s) { return get_ray(s, c == WHITE ? -8 : 8); }

// Rank 7 for white, rank 2 for black.
constexpr bitboard seventh_rank(int c) { return c == WHITE ? 0xff00ull : 0x00ff000000000000ull; }
// Rank 8 for white, rank 1 for black: where c finds the enemy king.
constexpr bitboard eighth_rank(int c) { return c == WHITE ? 0xffull : 0xff00000000000000ull; }

// Mobility counts the squares of each line through s up to, not including,
// the first square in stop: one table read per line, with the line's part of
// stop gathered into a byte by a multiplication (its squares lie on
// different bytes, or on different files, so no two bits meet).
inline int straight_mobility(square s, bitboard stop) {
  const int row = s >> 3, f = s & 7;
  const unsigned on_rank = static_cast<unsigned>(stop >> (8 * row)) & 255u;
  const unsigned on_file =
      static_cast<unsigned>((((stop >> f) & 0x0101010101010101ull) * 0x0102040810204080ull) >> 56);
  return line_mobility[f][on_rank] + line_mobility[row][on_file];
}

inline int diagonal_mobility(square s, bitboard stop) {
  const mobility_diagonal* d = mobility_diagonals[s];
  const int f = s & 7;
  const unsigned first = static_cast<unsigned>(((stop & d[0].squares) * 0x0101010101010101ull) >> 56);
  const unsigned second = static_cast<unsigned>(((stop & d[1].squares) * 0x0101010101010101ull) >> 56);
  return line_mobility[f][first | d[0].missed_files] + line_mobility[f][second | d[1].missed_files];
}

}  // namespace

// The per-colour halves below keep their sums in locals and add them once:
// stores through the total pointers would otherwise make the compiler reload
// the board after every term.

namespace {

template <int c>
inline int knight_terms(const board* b, int* tropism) {
  constexpr int e = opponent(c);
  const bitboard knights = b->piece[c][KNIGHT];
  const square ek = king_square(b, e);
  const bitboard own_pawns = b->piece[c][PAWN], enemy_pawns = b->piece[e][PAWN];
  const bool attack = b->king_attack_on[c] != 0;
  int total = 0, trop = 0;
  for (bitboard n = knights; n; n &= n - 1) {
    const square s = first_bit(n);
    // 1.
    total += knight_square_table[s];
    // 2. Outpost no enemy pawn can ever chase away, defended by a pawn.
    const int v = knight_outpost_table[c == WHITE ? s : s ^ 56];
    if (v && !(enemy_pawns & attack_span[e][s]) && (pawn_attacks[e][s] & own_pawns)) total += v;
    // 3.
    if (attack) trop += knight_tropism[king_distance[s][ek]];
  }
  if (const bitboard on_outpost = knights & eval_state.current_pawn_info->outpost_squares[c])
    total += 8 * swar_count(on_outpost);
  *tropism += trop;
  return total;
}

}  // namespace

void evaluate_knights(board* b, int* white_total, int* black_total) {
  int w = knight_terms<WHITE>(b, &b->king_tropism[WHITE]);
  int bl = knight_terms<BLACK>(b, &b->king_tropism[BLACK]);
  const bitboard wn = b->piece[WHITE][KNIGHT], bn = b->piece[BLACK][KNIGHT];
  const bitboard wp = b->piece[WHITE][PAWN], bp = b->piece[BLACK][PAWN];
  if ((wn & square_bit[19]) && (bp & square_bit[11])) w += 12;   // d6, d7
  if ((wn & square_bit[20]) && (bp & square_bit[12])) w += 12;   // e6, e7
  if ((bn & square_bit[43]) && (wp & square_bit[51])) bl += 12;  // d3, d2
  if ((bn & square_bit[44]) && (wp & square_bit[52])) bl += 12;  // e3, e2
  *white_total += w;
  *black_total += bl;
}

namespace {

template <int c>
inline int queen_terms(const board* b, int* tropism) {
  constexpr int e = opponent(c);
  const bitboard queens = b->piece[c][QUEEN];
  if (!queens) return 0;
  const square ek = king_square(b, e);
  int total = 0, trop = 0;
  for (bitboard q = queens; q; q &= q - 1) {
    const square s = first_bit(q);
    // 1.
    total += queen_square_table[s];
    // 2. Tropism: the nearer of the king distance and an unobstructed file.
    if (b->king_attack_on[c]) {
      const int fd = (b->piece[c][PAWN] & front_file(c, s)) ? 7 : file_distance(ek, s);
      const int by_distance = queen_tropism[king_distance[s][ek]];
      const int by_file = queen_file_tropism[fd];
      trop += by_distance > by_file ? by_distance : by_file;
    }
  }
  // Queen and rook together on the seventh.
  if ((queens & seventh_rank(c)) && (b->piece[c][ROOK] & seventh_rank(c))) total += 50;
  // A queen on the wrong wing, away from the enemy king.
  if (b->pawn_material[c] > 400) {
    const bitboard ekb = b->piece[e][KING];
    if (ekb & kingside_two_files)
      total -= 30 * swar_count(queens & queenside_two_files);
    else if (ekb & queenside_two_files)
      total -= 30 * swar_count(queens & kingside_two_files);
  }
  *tropism += trop;
  return total;
}

}  // namespace

void evaluate_queens(board* b, int* white_total, int* black_total) {
  const int w = queen_terms<WHITE>(b, &b->king_tropism[WHITE]);
  const int bl = queen_terms<BLACK>(b, &b->king_tropism[BLACK]);
  *white_total += w;
  *black_total += bl;
}

namespace {

// The rare terms are asked of the rooks they can concern (passed, backward,
// open and half-open files are unions of whole files), the rest per rook.
template <int c>
inline int rook_terms(const board* b, const pawn_info& p, bitboard occupied, int open_row,
                      int* tropism) {
  constexpr int e = opponent(c);
  const bitboard rooks = b->piece[c][ROOK];
  if (!rooks) return 0;
  const square ek = king_square(b, e);
  const bitboard own_pawns = b->piece[c][PAWN], enemy_pawns = b->piece[e][PAWN];
  int total = 0, trop = 0;
  // 2. Behind its own passed pawn (behind = further from promotion).
  for (bitboard r = rooks & p.passed_files[c]; r; r &= r - 1) {
    const square s = first_bit(r);
    const bitboard on_file = own_pawns & file_mask[s & 7];
    if (more_than_one(on_file)) continue;
    const int pawn_row = first_bit(on_file) >> 3;
    if (c == WHITE ? (s >> 3) > pawn_row : (s >> 3) < pawn_row) total += 24;
  }
  // 3. Behind an enemy passed pawn.
  for (bitboard r = rooks & p.passed_files[e]; r; r &= r - 1) {
    const square s = first_bit(r);
    const bitboard on_file = enemy_pawns & file_mask[s & 7];
    if (more_than_one(on_file)) continue;
    const int pawn_row = first_bit(on_file) >> 3;
    if (c == WHITE ? (s >> 3) < pawn_row : (s >> 3) > pawn_row) total += 5;
  }
  // 4. Seventh rank.
  if (const bitboard seventh = rooks & seventh_rank(c)) {
    if ((b->piece[e][KING] & eighth_rank(c)) || (enemy_pawns & seventh_rank(c)))
      total += more_than_one(seventh) ? 34 * swar_count(seventh) : 24;
  }
  // 5. Attacking a backward pawn from behind it.
  for (bitboard r = rooks & p.backward_files[e] & p.half_open_files[c]; r; r &= r - 1) {
    const square s = first_bit(r);
    const bitboard target = enemy_pawns & file_mask[s & 7];
    if (c == WHITE ? (last_bit(target) >> 3) < (s >> 3) : (first_bit(target) >> 3) > (s >> 3)) total += 15;
  }
  const bool attack = b->king_attack_on[c] != 0;
  for (bitboard r = rooks; r; r &= r - 1) {
    const square s = first_bit(r);
    const int f = s & 7;
    const bitboard sb = square_bit[s];
    // 1.
    total += rook_file_table[f];
    // 6. Files.
    int fd = 7;
    if (p.open_files & sb) {
      total += rook_open_file_bonus[open_row][f];
      fd = file_distance(ek, s);
    } else {
      if (p.open_files && !(rank_attacks_bb(s, occupied) & ~b->all_pieces[c] & p.open_files))
        total -= 16;
      if (p.half_open_files[c] & sb) {
        total += 10;
        fd = file_distance(ek, s);
      } else if (!(own_pawns & front_file(c, s))) {
        fd = file_distance(ek, s);
      }
    }
    // 7. Tropism.
    if (attack) {
      const int by_distance = rook_tropism[king_distance[s][ek]];
      const int by_file = rook_file_tropism[fd];
      trop += by_distance > by_file ? by_distance : by_file;
    }
  }
  *tropism += trop;
  return total;
}

}  // namespace

void evaluate_rooks(board* b, int* white_total, int* black_total) {
  const pawn_info& p = *eval_state.current_pawn_info;
  const bitboard occupied = b->all_pieces[WHITE] | b->all_pieces[BLACK];
  const int open_count = pop16[p.open_files & 0xff];  // one bit per open file
  const int open_row = open_count < 3 ? open_count : 3;
  const int w = rook_terms<WHITE>(b, p, occupied, open_row, &b->king_tropism[WHITE]);
  const int bl = rook_terms<BLACK>(b, p, occupied, open_row, &b->king_tropism[BLACK]);
  *white_total += w;
  *black_total += bl;
}

void evaluate_mobility(const board* b, int* white_total, int* black_total) {
  int* total[2] = {white_total, black_total};
  for (int c = WHITE; c <= BLACK; c++) {
    const bitboard blockers = b->all_pieces[opponent(c)] | b->piece[c][PAWN];
    int count = 0;
    for (bitboard r = b->piece[c][ROOK] | b->piece[c][QUEEN]; r; r &= r - 1)
      count += straight_mobility(first_bit(r), blockers);
    for (bitboard d = b->piece[c][BISHOP] | b->piece[c][QUEEN]; d; d &= d - 1)
      count += diagonal_mobility(first_bit(d), blockers);
    for (bitboard n = b->piece[c][KNIGHT]; n; n &= n - 1)
      count += swar_count(knight_attacks[first_bit(n)] & ~blockers);
    *total[c] += 2 * count;
  }
}

// Bishop squares (a1..c3 / f1..h3 for white) where own pawns on the long
// diagonal hem it in, and the steps to those pawns.
namespace {

constexpr bitboard white_queen_corner = 0x0707070000000000ull;
constexpr bitboard white_king_corner = 0xe0e0e00000000000ull;
constexpr bitboard black_queen_corner = 0x0000000000070707ull;
constexpr bitboard black_king_corner = 0x0000000000e0e0e0ull;

template <int c>
inline int bishop_terms(const board* b, int* tropism) {
  constexpr int e = opponent(c);
  const bitboard bishops = b->piece[c][BISHOP];
  if (!bishops) return 0;
  const square ek = first_bit(b->piece[e][KING]);
  const bitboard own_pawns = b->piece[c][PAWN], enemy_pawns = b->piece[e][PAWN];
  const bool attack = b->king_attack_on[c] != 0;
  int total = 0, trop = 0;
  for (bitboard x = bishops; x; x &= x - 1) {
    const square s = first_bit(x);
    // 1.
    total += bishop_square_table[s];
    // 4.
    if (attack) trop += bishop_tropism[king_distance[s][ek]];
  }
  // 2. Trapped behind an enemy pawn (only from a7, b8, h7, g8 for white).
  constexpr bitboard trap_squares = c == WHITE ? 0x0000000000008142ull : 0x4281000000000000ull;
  for (bitboard x = bishops & trap_squares; x; x &= x - 1) {
    const square s = first_bit(x);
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
    if (trapped) total -= 174;
  }
  // 3. Hemmed in by its own pawn.
  constexpr bitboard queen_corner = c == WHITE ? white_queen_corner : black_queen_corner;
  constexpr bitboard king_corner = c == WHITE ? white_king_corner : black_king_corner;
  constexpr int queen_step = c == WHITE ? -7 : 9;
  constexpr int king_step = c == WHITE ? -9 : 7;
  for (bitboard x = bishops & (queen_corner | king_corner); x; x &= x - 1) {
    const square s = first_bit(x);
    const int step = (square_bit[s] & queen_corner) ? queen_step : king_step;
    if (own_pawns & (square_bit[s + step] | square_bit[s + 2 * step])) total -= 10;
  }
  // 5.
  if (const bitboard on_outpost = bishops & eval_state.current_pawn_info->outpost_squares[c])
    total += 8 * swar_count(on_outpost);
  *tropism += trop;
  return total;
}

}  // namespace

void evaluate_bishops(board* b, int* white_total, int* black_total) {
  const bitboard wb = b->piece[WHITE][BISHOP], bb = b->piece[BLACK][BISHOP];
  const bitboard wp = b->piece[WHITE][PAWN], bp = b->piece[BLACK][PAWN];
  int w = bishop_terms<WHITE>(b, &b->king_tropism[WHITE]);
  int bl = bishop_terms<BLACK>(b, &b->king_tropism[BLACK]);

  // 6. Bishop blocking an enemy centre pawn on its starting square.
  if ((wb & square_bit[19]) && (bp & square_bit[11])) w += 12;
  if ((wb & square_bit[20]) && (bp & square_bit[12])) w += 12;
  if ((bb & square_bit[43]) && (wp & square_bit[51])) bl += 12;
  if ((bb & square_bit[44]) && (wp & square_bit[52])) bl += 12;

  // 7. A bishop against none with pawns on both wings.
  const bitboard pawns = wp | bp;
  if (eval_state.endgame_kind != ENDGAME_NONE && (pawns & queenside_three_files) &&
      (pawns & kingside_three_files)) {
    if (wb && !bb) w += 36;
    else if (bb && !wb) bl += 36;
  }

  // 8. Bishop pair.
  static constexpr int pair_bonus[3] = {0, 30, 60};
  const int pair = pair_bonus[eval_state.current_pawn_info->center_state];
  if (more_than_one(wb)) w += pair;
  if (more_than_one(bb)) bl += pair;
  *white_total += w;
  *black_total += bl;
}

// King square values and, while the enemy can attack, castling and danger.
void evaluate_kings(board* b, int* white_total, int* black_total) {
  int* total[2] = {white_total, black_total};
  const pawn_info& p = *eval_state.current_pawn_info;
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

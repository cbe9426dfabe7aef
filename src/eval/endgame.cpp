#include "eval/endgame.h"

#include "base/log.h"
#include "board/tables.h"
#include "eval/eval_thread.h"
#include "eval/pawns.h"


// clang-format off
const int kbnk_dark_bishop_table[64] = {
  150, 150, 140, 120, 100,  70,  40,   0,
  150, 160, 190, 210, 130, 100,  70,  40,
  140, 190, 210, 230, 160, 130, 100,  70,
  120, 210, 230, 250, 200, 170, 130, 100,
  100, 130, 170, 200, 250, 230, 210, 120,
   70, 100, 130, 160, 230, 210, 190, 140,
   40,  70, 100, 130, 210, 190, 160, 150,
    0,  40,  70, 100, 120, 140, 150, 150};

const int kbnk_light_bishop_table[64] = {
    0,  40,  70, 100, 120, 140, 150, 150,
   40,  70, 100, 130, 210, 190, 160, 150,
   70, 100, 130, 160, 230, 210, 190, 140,
  100, 130, 170, 200, 250, 230, 210, 120,
  120, 210, 230, 250, 200, 170, 130, 100,
  140, 190, 210, 230, 160, 130, 100,  70,
  150, 160, 190, 210, 130, 100,  70,  40,
  150, 150, 140, 120, 100,  70,  40,   0};

const int endgame_king_both_wings[64] = {
  -40, -20, -20, -20, -20, -20, -20, -40,
  -20,  30,  40,  40,  40,  40,  30, -20,
  -20,  30,  60,  60,  60,  60,  30, -20,
  -20,  30,  60,  60,  60,  60,  30, -20,
  -20,  20,  40,  40,  40,  40,  20, -20,
  -20,  20,  20,  20,  20,  20,  20, -20,
  -20,   0,   0,   0,   0,   0,   0, -20,
  -40, -20, -20, -20, -20, -20, -20, -40};

const int endgame_king_kingside[64] = {
  -60, -40, -20, -20, -20, -20, -20, -20,
  -60, -40, -20,  20,  40,  40,  40,  40,
  -60, -40, -20,  20,  60,  60,  60,  40,
  -60, -40, -20,  20,  60,  60,  60,  40,
  -60, -40, -20,  20,  40,  40,  40,  40,
  -60, -40, -20,  20,  20,  20,  20,  20,
  -60, -40, -20,   0,   0,   0,   0,   0,
  -60, -40, -20, -20, -20, -20, -20, -20};

const int endgame_king_queenside[64] = {
  -20, -20, -20, -20, -20, -20, -40, -60,
   40,  40,  40,  40,  20, -20, -40, -60,
   40,  60,  60,  60,  20, -20, -40, -60,
   40,  60,  60,  60,  20, -20, -40, -60,
   40,  40,  40,  40,  20, -20, -40, -60,
   20,  20,  20,  20,  20, -20, -40, -60,
    0,   0,   0,   0,   0, -20, -40, -60,
  -20, -20, -20, -20, -20, -20, -40, -60};
// clang-format on

namespace {

constexpr int pawn_count_bonus[9] = {0, 0, 100, 200, 300, 400, 500, 600, 700};

constexpr bitboard RANK_8 = 0xffull;
constexpr bitboard RANK_1 = 0xffull << 56;
constexpr int A8 = 0, B8 = 1, G8 = 6, B7 = 9, G7 = 14;
constexpr int B2 = 49, G2 = 54, A1 = 56, B1 = 57, G1 = 62, H1 = 63;

inline int king_square(const board* b, int c) { return lowest_bit(b->piece[c][KING]); }

inline bool is_only_piece(const board* b, int c, int type) {
  return b->piece_count[c] == 1 && b->piece[c][type] != 0;
}

inline int file_gap(int s, int t) {
  const int d = file_of_square(s) - file_of_square(t);
  return d < 0 ? -d : d;
}

// Squares a piece on q commands along direction d, up to the first blocker.
inline bitboard open_line(square q, int d, bitboard blockers) {
  const bitboard line = get_ray(q, d);
  const bitboard hit = line & blockers;
  if (hit == 0) return line;
  if (d > 0) return line & bits_below[first_bit(hit)];
  return line & bits_above[last_bit(hit)];
}

// Bonus for driving a lone (or nearly lone) king to the edge.
inline int mating_drive(int base, int edge_weight, int distance_weight, int weak_king,
                        int strong_king) {
  return base - edge_weight * edge_distance[weak_king] -
         distance_weight * king_distance[weak_king][strong_king] + edge_distance[strong_king];
}

// Squares the lone king is penned into by the rook's file and rank: the part
// of the board on the king's side of each (all eight lines when it stands on
// the rook's line).
inline int rook_box(square king, square rook) {
  const auto side = [](int k, int r) { return k < r ? r : k > r ? 7 - r : 8; };
  return side(file_of_square(king), file_of_square(rook)) * side(row_of_square(king), row_of_square(rook));
}

struct runner {
  int moves;  // 100 when the colour has no unstoppable pawn
  bool corner;
  bool check;
  square queen_square;
};

// The fastest unstoppable passed pawn of colour c.
runner fastest_runner(const board* b, int c, bitboard passed_files) {
  runner best = {100, false, false, 0};
  const int enemy = opponent(c);
  const square own_king = king_square(b, c);
  const square enemy_king = king_square(b, enemy);
  const int tempo = b->side_to_move == enemy ? 1 : 0;
  const bitboard all_pawns = b->piece[WHITE][PAWN] | b->piece[BLACK][PAWN];
  const int promotion_row = c == WHITE ? 0 : 7;
  const int double_step_row = c == WHITE ? 6 : 1;

  bitboard pawns = b->piece[c][PAWN] & passed_files;
  while (pawns) {
    const square p = first_bit(pawns);
    pawns &= pawns - 1;
    const square q = promotion_row * 8 + file_of_square(p);
    int n = king_distance[p][q];
    const bool king_in_front = file_of_square(own_king) == file_of_square(p) &&
                               (c == WHITE ? own_king < p : own_king > p);
    if (king_in_front) n++;
    if (row_of_square(p) == double_step_row) n--;
    if (n + tempo >= king_distance[enemy_king][q] || n >= best.moves) continue;

    best.moves = n;
    best.queen_square = q;
    best.corner = file_of_square(q) == 0 || file_of_square(q) == 7;
    // Lines of the new queen: both diagonals into the board, the back rank
    // both ways and the file; the promoting pawn itself does not block.
    const bitboard blockers = (all_pawns & ~square_bit[p]) | b->piece[c][KING];
    const int into_board = c == WHITE ? 8 : -8;
    const bitboard commanded = open_line(q, into_board - 1, blockers) |
                               open_line(q, into_board + 1, blockers) |
                               open_line(q, -1, blockers) | open_line(q, 1, blockers) |
                               open_line(q, into_board, blockers);
    best.check = (commanded & square_bit[enemy_king]) != 0;
  }
  return best;
}

// Both colours queen in a corner, `first` one move earlier: does the first
// queen win the other at once?
bool corner_race_won(const board* b, int first, const runner& mine, const runner& theirs) {
  const square from = mine.queen_square;
  const square to = theirs.queen_square;
  const square other_king = king_square(b, opponent(first));
  const bool same_file = file_of_square(from) == file_of_square(to);
  bool guarded;
  if (same_file) {
    // The other king on the neighbouring file next to its corner.
    const bool a_file = file_of_square(to) == 0;
    const bool rank_1 = to == A1 || to == H1;
    const square near = rank_1 ? (a_file ? B1 : G1) : (a_file ? B8 : G8);
    const square next = rank_1 ? (a_file ? B2 : G2) : (a_file ? B7 : G7);
    guarded = other_king == near || other_king == next;
  } else {
    const square beside = to == A1 ? B1 : to == H1 ? G1 : to == A8 ? B8 : G8;
    guarded = other_king == beside;
  }
  if (guarded) return false;

  const int d = direction[from][to];
  const bitboard path = (get_ray(from, d) & ~get_ray(to, d));
  const bitboard occupied = b->all_pieces[WHITE] | b->all_pieces[BLACK];
  return (path & occupied) == 0 || mine.check;
}

// King and pawn against king with the defender holding the opposition.
bool opposition_draw(const board* b) {
  const square wk = king_square(b, WHITE);
  const square bk = king_square(b, BLACK);
  if (b->pawn_material[WHITE] == 100 && b->pawn_material[BLACK] == 0) {
    const square p = first_bit(b->piece[WHITE][PAWN]);
    const int r = row_of_square(p);
    return b->side_to_move == WHITE && row_of_square(wk) == r + 1 && file_gap(wk, p) <= 1 &&
           row_of_square(bk) == r - 2 && file_gap(bk, p) <= 1 && (square_bit[bk] & RANK_8) == 0;
  }
  if (b->pawn_material[BLACK] == 100 && b->pawn_material[WHITE] == 0) {
    const square p = first_bit(b->piece[BLACK][PAWN]);
    const int r = row_of_square(p);
    return b->side_to_move == BLACK && row_of_square(wk) == r + 2 && file_gap(wk, p) <= 1 &&
           row_of_square(bk) == r - 1 && file_gap(bk, p) <= 1 && (square_bit[wk] & RANK_1) == 0;
  }
  return false;
}

void pawn_endgame(const board* b, int* total[2], const bitboard passed[2],
                  const bitboard doubled[2]) {
  // 1. Pawn count; a doubled isolated pair counts as one pawn.
  for (int c = WHITE; c <= BLACK; c++) {
    int count = bit_count(b->piece[c][PAWN]) - bit_count(doubled[c]) / 2;
    if (count > 8) count = 8;  // keeps the index inside the table whatever the board holds
    if (count < 0) count = 0;
    *total[c] += pawn_count_bonus[count];
  }

  // 2. King and pawn against king.
  if (opposition_draw(b)) {
    *total[WHITE] = 0;
    *total[BLACK] = 0;
    return;
  }

  // 3. Fastest unstoppable pawns.
  const runner w = fastest_runner(b, WHITE, passed[WHITE]);
  const runner k = fastest_runner(b, BLACK, passed[BLACK]);
  const int mw = w.moves, mb = k.moves;

  // 4. Race.
  if (b->side_to_move == WHITE) {
    if (mb > mw) {
      *total[BLACK] -= 600;
      return;
    }
    if (mb + 1 < mw) {
      *total[WHITE] -= 600;
      return;
    }
  } else {
    if (mw + 1 < mb) {
      *total[BLACK] -= 600;
      return;
    }
    if (mb < mw) {
      *total[WHITE] -= 600;
      return;
    }
  }
  if (mw == 100 || mb == 100) return;

  int first;
  if ((b->side_to_move == WHITE && mw == mb) || (b->side_to_move == BLACK && mb == mw + 1)) {
    first = WHITE;
  } else if ((b->side_to_move == BLACK && mb == mw) ||
             (b->side_to_move == WHITE && mw == mb + 1)) {
    first = BLACK;
  } else {
    // 5. The rules above leave no pair of values out.
    fatal_exit("Error in pawn endgame.\n", "Error in pawn endgame.");
  }
  const runner& mine = first == WHITE ? w : k;
  const runner& theirs = first == WHITE ? k : w;
  const bool won = w.corner && k.corner ? corner_race_won(b, first, mine, theirs) : mine.check;
  if (won) *total[opponent(first)] -= 600;
}

void krpkr(const board* b, int* total[2]) {
  const int pawn_side = b->pawn_material[WHITE] == 100 ? WHITE : BLACK;
  const int defender = opponent(pawn_side);
  const square p = first_bit(b->piece[pawn_side][PAWN]);
  const square d = king_square(b, defender);
  const int r = row_of_square(p);
  const bool in_front = pawn_side == WHITE ? row_of_square(d) < r : row_of_square(d) > r;
  if (!in_front) return;
  const int gap = file_gap(d, p);
  if (gap == 0) {
    *total[defender] = 0;
    *total[pawn_side] = pawn_side == WHITE ? 24 - 3 * r : 3 * r;
  } else if (gap == 1) {
    *total[defender] = 0;
    *total[pawn_side] = pawn_side == WHITE ? 48 - 6 * r : 6 * r;
  }
}

int classify(const board* b) {
  const int* m = b->material;
  const int* pc = b->piece_count;
  // 1. Enough material left for the middle-game terms.
  if (m[WHITE] > 10500 && m[BLACK] > 10500 && m[WHITE] + m[BLACK] > 21800) return ENDGAME_NONE;
  // 2. One rook or one queen against no piece.
  for (int c = WHITE; c <= BLACK; c++) {
    if (pc[opponent(c)] != 0) continue;
    if (is_only_piece(b, c, ROOK)) return ENDGAME_LONE_ROOK;
    if (is_only_piece(b, c, QUEEN)) return ENDGAME_LONE_QUEEN;
  }
  // 3. Pawns and kings only.
  if (pc[WHITE] == 0 && pc[BLACK] == 0) return ENDGAME_PAWNS;
  // 4. Rook and pawn against rook.
  if (is_only_piece(b, WHITE, ROOK) && is_only_piece(b, BLACK, ROOK) &&
      b->pawn_material[WHITE] + b->pawn_material[BLACK] == 100)
    return ENDGAME_KRPKR;
  // 5. Bishop and knight against the bare king.
  if (b->pawn_material[WHITE] == 0 && b->pawn_material[BLACK] == 0) {
    for (int c = WHITE; c <= BLACK; c++) {
      if (pc[c] == 2 && pc[opponent(c)] == 0 && b->piece[c][KNIGHT] != 0 &&
          b->piece[c][BISHOP] != 0)
        return ENDGAME_KBNK;
    }
  }
  // 6.
  return ENDGAME_GENERAL;
}

}  // namespace

void evaluate_endgame(const board* b, int* white_total, int* black_total) {
  int* total[2] = {white_total, black_total};
  const bitboard* passed_files = eval_state.current_pawn_info->passed_files;
  const bitboard* doubled_isolated = eval_state.current_pawn_info->doubled_isolated;
  eval_state.endgame_kind = classify(b);
  switch (eval_state.endgame_kind) {
    case ENDGAME_NONE:
      return;
    case ENDGAME_LONE_ROOK:
    case ENDGAME_LONE_QUEEN: {
      const int strong = b->piece_count[WHITE] == 1 ? WHITE : BLACK;
      const square sk = king_square(b, strong);
      const square wk = king_square(b, opponent(strong));
      if (eval_state.endgame_kind == ENDGAME_LONE_ROOK &&
          b->pawn_material[WHITE] + b->pawn_material[BLACK] == 0) {
        // Rook alone: with the king's approach worth a tenth of an edge step,
        // most moves scored alike beyond the search's reach and the king came
        // late; mates are shorter with the approach worth more and a smaller
        // pen for the lone king scoring better.
        const square r = lowest_bit(b->piece[strong][ROOK]);
        *total[strong] += mating_drive(400, 100, 60, wk, sk) - 3 * rook_box(wk, r);
        return;
      }
      *total[strong] += mating_drive(400, 100, 10, wk, sk);
      return;
    }
    case ENDGAME_GENERAL:
      for (int c = WHITE; c <= BLACK; c++) {
        if (b->material[c] > 10300 || b->pawn_material[c] > 200 || passed_files[c] != 0) continue;
        const int other = opponent(c);
        *total[other] += mating_drive(130, 40, 5, king_square(b, c), king_square(b, other));
      }
      return;
    case ENDGAME_PAWNS:
      pawn_endgame(b, total, passed_files, doubled_isolated);
      return;
    case ENDGAME_KRPKR:
      krpkr(b, total);
      return;
    case ENDGAME_KBNK: {
      const int strong = b->piece_count[WHITE] == 2 ? WHITE : BLACK;
      const square sk = king_square(b, strong);
      const square wk = king_square(b, opponent(strong));
      const int* corner = (b->piece[strong][BISHOP] & light_squares) != 0
                              ? kbnk_light_bishop_table
                              : kbnk_dark_bishop_table;
      *total[strong] -= king_distance[sk][wk] + corner[wk];
      return;
    }
  }
}

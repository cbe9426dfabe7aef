#include "eval/pawns.h"

#include "board/tables.h"
#include "eval/eval_tables.h"
#include "eval/eval_thread.h"

const pawn_info no_pawn_record{};

namespace {

// One step towards c's promotion rank.
constexpr int forward(int c) { return c == WHITE ? -8 : 8; }

// Rank counted from c's own side: 1 = c's first rank.
inline int relative_rank(int c, square s) { return c == WHITE ? 8 - (s >> 3) : (s >> 3) + 1; }

// The squares of s's file in front of s, seen from colour c.
inline bitboard front_file(int c, square s) { return get_ray(s, forward(c)); }

// At most two pawns defend or attack a square: counted without a full
// population count.
inline int up_to_two(bitboard x) { return (x != 0) + ((x & (x - 1)) != 0); }

inline int defenders(const board* b, int c, square x) {
  return up_to_two(pawn_attacks[opponent(c)][x] & b->piece[c][PAWN]);
}
inline int attackers(const board* b, int c, square x) {
  return up_to_two(pawn_attacks[c][x] & b->piece[opponent(c)][PAWN]);
}
inline bool empty_square(const board* b, square x) { return b->boardarr[x] == EMPTY; }

// The pawns of one file (not empty): rarely more than one, so the count is
// left to the doubled files.
inline int file_count(bitboard on_file) { return more_than_one(on_file) ? bit_count(on_file) : 1; }

// Rearmost pawn of c among the pawns in mask (the one furthest from promotion).
inline square rearmost(int c, bitboard pawns) {
  return c == WHITE ? last_bit(pawns) : first_bit(pawns);
}

int center_state(const board* b) {
  const bitboard wp = b->piece[WHITE][PAWN], bp = b->piece[BLACK][PAWN];
  if (!more_than_one((wp | bp) & (file_mask[3] | file_mask[4]))) return 2;
  const bitboard wd = wp & d_center_mask, we = wp & e_center_mask;
  const bitboard bd = bp & d_center_mask, be = bp & e_center_mask;
  // White pawns on d3..d6 / e3..e6 with a black pawn directly in front (s - 8).
  const bool d_blocked = ((wd >> 8) & bp) != 0;
  const bool e_blocked = ((we >> 8) & bp) != 0;
  if (!d_blocked || !e_blocked || (bd | be) == 0) return 1;
  if (row_of[first_bit(wd)] == row_of[first_bit(we)]) return 1;
  if (bd && be && row_of[first_bit(bd)] == row_of[first_bit(be)]) return 1;
  return 0;
}

// Penalty (as a negative score) for a pawn with a neighbour-file partner and
// no enemy pawn in front of it on its file.
int weakness(const board* b, pawn_info* p, int c, square s) {
  enum { SOUND, WEAK, BACKWARD };
  const int f = s & 7, fw = forward(c);
  const int d0 = defenders(b, c, s), a0 = attackers(b, c, s);
  int level;
  if (d0 > a0) return 0;
  if (d0 == 0 && a0 == 0) {
    level = WEAK;
  } else {
    level = d0 < a0 ? BACKWARD : WEAK;
    bool relief = false;
    const square stop = s + fw;
    const int rank = relative_rank(c, s);
    if (defenders(b, c, stop) >= attackers(b, c, stop)) {
      relief = true;
    } else if (rank == 2) {
      const square two = s + 2 * fw;
      relief = empty_square(b, two) && defenders(b, c, two) >= attackers(b, c, two);
    } else if (rank >= 4) {
      const bitboard own = b->piece[c][PAWN];
      for (int side = -1; side <= 1 && !relief; side += 2) {
        const int g = f + side;
        if (g < 0 || g > 7) continue;
        const square h = s - fw + side;
        if (!empty_square(b, h)) continue;
        const int dh = defenders(b, c, h), ah = attackers(b, c, h);
        if (dh < ah || dh + d0 < ah + a0) continue;
        if (own & square_bit[h - fw]) relief = true;
        else if (rank == 5 && empty_square(b, h - fw) && (own & square_bit[h - 2 * fw]))
          relief = true;
      }
    }
    if (relief) level--;
  }
  const bool enemy_on_file = (b->piece[opponent(c)][PAWN] & file_mask[f]) != 0;
  if (level == WEAK) return enemy_on_file ? -3 : -6;
  if (level == BACKWARD) {
    p->backward_files[c] |= file_mask[f];
    p->outpost_squares[opponent(c)] |= square_bit[s + fw];
    return enemy_on_file ? -12 : -20;
  }
  return 0;
}

// Breakthrough partner of a pawn of c on s on the neighbouring file f + side.
bool breakthrough_partner(const board* b, int c, square s, int side) {
  const int f = s & 7, g = f + side, fw = forward(c);
  if (g < 0 || g > 7) return false;
  const square partner = s - fw + side;
  if (!(b->piece[c][PAWN] & square_bit[partner])) return false;
  const bitboard enemy = b->piece[opponent(c)][PAWN];
  if (enemy & front_file(c, partner)) return false;
  const int beyond = g + side;
  if (beyond >= 0 && beyond <= 7 && (enemy & front_file(c, partner + side))) return false;
  return true;
}

// One file's part of the shelter value of colour c's pawns.
inline int shelter_part(bitboard own, bitboard enemy, int f, int c) {
  const bitboard fm = file_mask[f];
  if (!((own | enemy) & fm)) return shelter_no_pawn[f];
  int part;
  // Storm: the enemy pawn nearest rank 8 on the file.
  if (!(enemy & fm)) {
    part = shelter_missing_own[f] / 2;
  } else {
    const square e = first_bit(enemy & fm);
    const int rank = relative_rank(c, e);
    part = (6 - rank > 0 ? 6 - rank : 0) & 3;
  }
  // Cover by the own pawns.
  if (!(own & fm)) part += shelter_missing_own[f];
  else if (own & fm & second_rank[c]) part += 0;
  else if (own & fm & third_rank[c]) part += 1;
  else part += 2;
  return part;
}

inline int capped_shelter(int total) { return total > 14 ? 15 : total; }

// Step 3 for colour c (a template: every colour test folds away).
template <int c>
void pawn_terms(const board* b, pawn_info* p, bitboard* passed_set) {
  const bitboard own = b->piece[c][PAWN], enemy = b->piece[opponent(c)][PAWN];
  const int fw = forward(c);
  int score = 0, isolated = 0, isolated_open = 0;
  for (bitboard left = own; left; left &= left - 1) {
    const square s = first_bit(left);
    const int f = s & 7, rank = relative_rank(c, s);
    const bitboard on_file = own & file_mask[f];
    // 3.1
    score += pawn_square_table[c == WHITE ? s : s ^ 56];
    // 3.2 Isolated.
    if ((own & neighbour_files[f]) == 0) {
      isolated++;
      const int k = file_count(on_file);
      if (k >= 2) {
        p->doubled_isolated[c] = on_file;
        score += k == 2 ? 10 : 15;
      }
      if (!(enemy & square_bit[s + fw])) isolated_open++;
    } else {
      // 3.3 Weakness, only with no enemy pawn in front on the file.
      if (!(enemy & front_file(c, s))) score += weakness(b, p, c, s);
      // 3.4 Doubled and duo.
      const int k = file_count(on_file);
      if (k == 2) score -= 4;
      else if (k == 3) score -= 7;
      else if (k >= 4) score -= 10;
      if (own & rank_neighbours[s]) score += 2;
    }
    // 3.5 Passed.
    if ((enemy & passed_pawn_mask[c][s]) == 0) {
      if (s == rearmost(c, on_file)) score += passed_pawn_bonus[rank];
      p->passed_files[c] |= file_mask[f];
      *passed_set |= file_mask[f];
      if (b->all_pieces[opponent(c)] & ~enemy & square_bit[s + fw])
        score -= passed_pawn_blockade[rank];
    } else {
      // 3.6 Breakthrough.
      const square front = s + fw;
      if ((rank == 6 || rank == 7) && (enemy & passed_pawn_mask[c][front]) == 0 &&
          (enemy & square_bit[front]) &&
          (breakthrough_partner(b, c, s, -1) || breakthrough_partner(b, c, s, +1)))
        score += breakthrough_bonus[rank];
    }
  }
  // 4. Isolated penalties.
  if (isolated > 0) {
    score -= isolated_penalty[isolated];
    if (isolated_open > 0) score -= isolated_open_penalty[isolated_open];
  }
  p->pawn_score[c] += score;
}

// Step 5 for colour c.
template <int c>
void shelter_zones(const board* b, pawn_info* p) {
  const bitboard own = b->piece[c][PAWN], enemy = b->piece[opponent(c)][PAWN];
  int part[8];
  for (int f = 0; f < 8; f++) part[f] = shelter_part(own, enemy, f, c);
  p->shelter[SHELTER_B + c] = static_cast<uint8_t>(capped_shelter(part[0] + part[1] + part[2]));
  p->shelter[SHELTER_G + c] = static_cast<uint8_t>(capped_shelter(part[5] + part[6] + part[7]));
  p->shelter[SHELTER_E + c] = static_cast<uint8_t>(capped_shelter(part[3] + part[4] + part[5]));
  p->shelter[SHELTER_D + c] = static_cast<uint8_t>(capped_shelter(part[2] + part[3] + part[4]));
}

void compute_pawns(const board* b, pawn_info* p) {
  // 1. Centre state.
  p->center_state = static_cast<uint8_t>(center_state(b));

  // 2. Blocked centre pawns on their starting squares.
  const bitboard wp = b->piece[WHITE][PAWN], bp = b->piece[BLACK][PAWN];
  const bitboard d2e2 = square_bit[51] | square_bit[52];
  const bitboard d7e7 = square_bit[11] | square_bit[12];
  p->pawn_score[WHITE] = (((wp & d2e2) >> 8) & bp) ? -12 : 0;
  p->pawn_score[BLACK] = (((bp & d7e7) << 8) & wp) ? -12 : 0;

  // 3. Every pawn, white's then black's, in square order.
  bitboard passed_set[2] = {0, 0};
  pawn_terms<WHITE>(b, p, &passed_set[WHITE]);
  pawn_terms<BLACK>(b, p, &passed_set[BLACK]);

  // 5. Shelter zones: pawn_shelter of files b, g, e and d, each file's part
  // worked out once.
  shelter_zones<WHITE>(b, p);
  shelter_zones<BLACK>(b, p);

  // 6. Open and half-open files.
  bool white_free = false, black_free = false;
  for (int f = 0; f < 8; f++) {
    if (wp & file_mask[f]) continue;
    white_free = true;
    if (bp & file_mask[f]) p->half_open_files[WHITE] |= file_mask[f];
    else p->open_files |= file_mask[f];
  }
  if (!white_free) p->pawn_score[WHITE] -= 20;
  for (int f = 0; f < 8; f++) {
    if (bp & file_mask[f]) continue;
    black_free = true;
    if (wp & file_mask[f]) p->half_open_files[BLACK] |= file_mask[f];
  }
  if (!black_free) p->pawn_score[BLACK] -= 20;

  // 7. Connected passed pawns, per pair of adjacent passed files.
  for (int c = WHITE; c <= BLACK; c++) {
    if (!more_than_one(passed_set[c] & 0xff)) continue;  // fewer than two files (a bit each on rank 8)
    const bitboard own = b->piece[c][PAWN];
    for (int f = 6; f >= 0; f--) {
      if (!(passed_set[c] & file_mask[f]) || !(passed_set[c] & file_mask[f + 1])) continue;
      const int r1 = relative_rank(c, rearmost(c, own & file_mask[f]));
      const int r2 = relative_rank(c, rearmost(c, own & file_mask[f + 1]));
      p->pawn_score[c] += connected_passed_bonus[r1 < r2 ? r1 : r2];
    }
  }
}

// Out of line: a miss is rare, and the probe stays small without it.
[[gnu::noinline]] void store_pawn_record(const board* b, pawn_info* entry) {
  *entry = pawn_info{};
  compute_pawns(b, entry);
  entry->key = b->pawn_hash_key;
  entry->valid = 1;
}

}  // namespace

int pawn_shelter(const board* b, int file, int c) {
  const bitboard own = b->piece[c][PAWN], enemy = b->piece[opponent(c)][PAWN];
  int total = 0;
  for (int f = file - 1; f <= file + 1; f++) total += shelter_part(own, enemy, f, c);
  return capped_shelter(total);
}

void evaluate_pawns(const board* b, int* white_total, int* black_total) {
  // 1. Probe. A hit is read where it lies: the later terms read a few of its
  // fields, so copying the whole record would only cost.
  eval_state.pawn_hash_probes++;
  pawn_info* entry = &eval_state.pawn_hashtable[b->pawn_hash_key & PAWN_HASH_MASK];
  if (entry->valid && entry->key == b->pawn_hash_key) {
    eval_state.pawn_hash_hits++;
  } else {
    // 2. Compute from scratch and always replace.
    store_pawn_record(b, entry);
  }
  eval_state.current_pawn_info = entry;
  *white_total += entry->pawn_score[WHITE];
  *black_total += entry->pawn_score[BLACK];
}

void clear_pawn_hashtable() {
  if (!eval_state.pawn_hashtable) return;
  for (uint32_t i = 0; i < PAWN_HASH_ENTRIES; i++) eval_state.pawn_hashtable[i].valid = 0;
}

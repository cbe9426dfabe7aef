/*
 * Hands out the replies to a check one per call, as a state machine that lives in the caller's
 * step, count, scratch and candidates. Captures of the checker come first, then en passant, king
 * captures, quiet king moves and finally blocks ordered by exchange value. Each call works from
 * the board again, so the position must be the same at every call, with any move tried in between
 * taken back. Rating a block lifts the blocker and flips the side to move for a moment, and both
 * are put back before the call returns.
 */
#include "board/evasion.h"

#include "board/attacks.h"
#include "board/movegen.h"
#include "board/see.h"
#include "board/tables.h"

namespace {

constexpr int NO_CAPTURE = -1000000;

// The squares and the piece are filled in first because classify_move is given the same record.
inline void hand_out(const board* b, move* out, square from, square to, int type) {
  out->from_square = static_cast<int8_t>(from);
  out->to_square = static_cast<int8_t>(to);
  out->moving_piece = static_cast<int8_t>(type);
  out->move_type = classify_move(b, out);
}

// Clearing the lowest bit leaves nothing only if there was just one: binary 1010 & 1001 is 1000,
// so two checkers answer false. Zero is ruled out separately.
inline bool single_bit(bitboard x) { return x && !(x & (x - 1)); }

// Exchange value for the opponent of taking a blocker worth value on s,
// with the blocker's own bits already lifted by the caller.
inline int opponent_exchange(board* b, square s, int value) {
  b->side_to_move = static_cast<int8_t>(1 - b->side_to_move);
  square first_square;
  int first_type;
  const int v = static_exchange(b, s, value, &first_square, &first_type, 0);
  b->side_to_move = static_cast<int8_t>(1 - b->side_to_move);
  return v;
}

}  // namespace

int next_evasion(board* b, move* out, capture_entry* candidates, int32_t* step,
                 int32_t* count, bitboard* scratch) {
  const int side = b->side_to_move;
  const int opp = 1 - side;
  const bitboard us = b->all_pieces[side];
  const bitboard them = b->all_pieces[opp];
  const square k = first_bit(b->piece[side][KING]);
  const bitboard own_king = b->piece[side][KING];

  // A break leaves only the switch, so a step with nothing to offer runs straight on into the next
  // one within the same call.
  for (;;) {
    switch (*step) {
      case 0: {
        // 0. The single checker's exchange value and cheapest capturer.
        const bitboard checkers = attackers_of(b, k) & them;
        *count = 0;
        // One capture or block cannot answer two checkers, so in a double check count stays 0 and
        // steps 1 and 8 offer nothing.
        if (single_bit(checkers)) {
          const square c = first_bit(checkers);
          square from;
          int type;
          const int v = static_exchange(b, c, piece_value[b->boardarr[c]], &from, &type, own_king);
          if (v != NO_CAPTURE && v != KING_CAPTURE_SCORE) {
            candidates[0] = {square_bit[from], square_bit[c], type, v, 0};
            *count = 1;
          }
        }
        *step = 1;
        break;
      }
      case 1: {
        // 1. Captures of the checker, cheapest capturer first.
        capture_entry* c = &candidates[0];
        if (*count > 0 && c->attacker && c->score >= -999999) {
          const square to = first_bit(c->victim);
          hand_out(b, out, first_bit(c->attacker), to, c->attacker_type);
          c->used |= c->attacker;
          // The attackers are looked up again on each call and used takes out those already handed
          // out, so no capturer comes twice. The king is left to step 6.
          const bitboard rest = attackers_of(b, to) & us & ~own_king & ~c->used;
          c->attacker = 0;
          for (int t = PAWN; t <= QUEEN; t++) {
            const bitboard of_type = rest & b->piece[side][t];
            if (of_type) {
              c->attacker = square_bit[first_bit(of_type)];
              c->attacker_type = t;
              // Only has to pass the -999999 test on the next call; the order comes from the loop
              // over the types.
              c->score = 10;
              break;
            }
          }
          return 1;
        }
        *step = 2;
        break;
      }
      // pawn_attacks is read backwards from the target: the squares an enemy pawn there would
      // attack are those from which our pawns can take.
      case 2:
        // 2. Pawns that can take en passant.
        if (b->passant != 0) {
          *scratch = passant_capture_usable(b)
                         ? b->piece[side][PAWN] & pawn_attacks[opp][b->passant]
                         : 0;
          *step = 3;
        } else {
          *step = 5;
        }
        break;
      case 3:
      case 4:
        // 3, 4. At most two en-passant captures.
        *step += 1;
        if (*scratch) {
          const square from = first_bit(*scratch);
          *scratch &= *scratch - 1;
          hand_out(b, out, from, b->passant, PAWN);
          return 1;
        }
        break;
      case 5:
        // 5. King targets.
        *scratch = king_destinations(b, k);
        if (*count > 0) *scratch &= ~candidates[0].used;
        *step = 6;
        break;
      case 6: {
        // 6. King captures, most valuable victim first.
        const bitboard victims = *scratch & them;
        if (!victims) {
          *step = 7;
          break;
        }
        // The enemy king comes last so an illegal position cannot stall here.
        static constexpr int order[6] = {QUEEN, ROOK, BISHOP, KNIGHT, PAWN, KING};
        square to = first_bit(victims);
        for (int t : order) {
          const bitboard of_type = victims & b->piece[opp][t];
          if (of_type) {
            to = first_bit(of_type);
            break;
          }
        }
        *scratch &= ~square_bit[to];
        // Once the last victim is gone, scratch holds just the quiet king moves for step 7.
        if (!(*scratch & them)) *step = 7;
        hand_out(b, out, k, to, KING);
        return 1;
      }
      case 7: {
        // 7. King non-captures.
        if (!*scratch) {
          *step = 8;
          break;
        }
        const square to = first_bit(*scratch);
        *scratch &= *scratch - 1;
        if (!*scratch) *step = 8;
        hand_out(b, out, k, to, KING);
        return 1;
      }
      case 8: {
        // 8. One blocker candidate per square between king and checker.
        *count = 0;
        const bitboard checkers = attackers_of(b, k) & them;
        const square c = first_bit(checkers);
        // A knight's check cannot be blocked. single_bit is tested first, so boardarr is not
        // indexed when there is no checker.
        if (single_bit(checkers) && b->boardarr[c] != KNIGHT) {
          const bitboard occupied = us | them;
          const bitboard own_pawns = b->piece[side][PAWN];
          // Squares count from a8 = 0 to h1 = 63, so a white pawn comes from a higher number: for
          // a block on e4 (36), one is e3 (44) and two is e2 (52).
          const int behind = side == WHITE ? 8 : -8;
          // The two rays point at each other and overlap only between the pieces: king on e1 and
          // rook on e8 leave e2 to e7, six squares. An adjacent checker leaves none.
          bitboard between = ray[k][direction[k][c] + 9] & ray[c][direction[c][k] + 9];
          for (; between; between &= between - 1) {
            const square s = first_bit(between);
            // (a) A pawn push onto s, single or double step.
            square pawn = -1;
            const square one = s + behind;
            if (one >= 0 && one <= 63) {
              if (own_pawns & square_bit[one]) {
                pawn = one;
              } else if (!(occupied & square_bit[one])) {
                const square two = one + behind;
                if (two >= 0 && two <= 63 && (own_pawns & second_rank[side] & square_bit[two]))
                  pawn = two;
              }
            }
            if (pawn >= 0) {
              const bitboard saved_pawns = b->piece[side][PAWN];
              const bitboard saved_rot90 = b->rot90[side];
              b->piece[side][PAWN] &= ~square_bit[pawn];
              b->rot90[side] &= ~square_bit[rot90_map[pawn]];
              const int v = opponent_exchange(b, s, 100);
              b->piece[side][PAWN] = saved_pawns;
              b->rot90[side] = saved_rot90;
              // The opponent's gain is our loss, hence the sign; NO_CAPTURE turns into +1000000
              // and sorts to the front. The square gets no piece candidate now, but step 9 adds
              // the pieces that reach it after the pawn.
              candidates[(*count)++] = {square_bit[pawn], square_bit[s], PAWN, -v, 0};
              continue;
            }
            // (b) The cheapest piece that reaches s.
            const bitboard blockers = attackers_of(b, s) & us & ~own_pawns & ~own_king;
            // Pawns are not among the blockers because attackers_of finds them by their diagonal
            // captures, which cannot reach an empty square.
            for (int t = KNIGHT; t <= QUEEN; t++) {
              const bitboard of_type = blockers & b->piece[side][t];
              if (!of_type) continue;
              const square from = first_bit(of_type);
              // The piece may come from any direction, so it is lifted from every occupancy
              // layout; otherwise it would still shield s from sliders behind it.
              const bitboard saved[5] = {b->piece[side][t], b->all_pieces[side], b->rot90[side],
                                         b->rot_a1h8[side], b->rot_a8h1[side]};
              b->piece[side][t] &= ~square_bit[from];
              b->all_pieces[side] &= ~square_bit[from];
              b->rot90[side] &= ~square_bit[rot90_map[from]];
              b->rot_a1h8[side] &= ~square_bit[rot_a1h8_map[from]];
              b->rot_a8h1[side] &= ~square_bit[rot_a8h1_map[from]];
              const int v = opponent_exchange(b, s, piece_value[t]);
              b->piece[side][t] = saved[0];
              b->all_pieces[side] = saved[1];
              b->rot90[side] = saved[2];
              b->rot_a1h8[side] = saved[3];
              b->rot_a8h1[side] = saved[4];
              candidates[(*count)++] = {square_bit[from], square_bit[s], t, -v, 0};
              break;
            }
          }
        }
        *step = 9;
        break;
      }
      case 9: {
        // 9. Best blocker first; later candidates win ties.
        int best = -1;
        for (int i = *count - 1; i >= 0; i--) {
          if (candidates[i].attacker && (best < 0 || candidates[i].score > candidates[best].score))
            best = i;
        }
        if (best < 0 || candidates[best].score < -999999) {
          *step = 10;
          return 0;
        }
        capture_entry* c = &candidates[best];
        const square to = first_bit(c->victim);
        hand_out(b, out, first_bit(c->attacker), to, c->attacker_type);
        // Bars this piece for this square only; it can still be handed out as a blocker on another
        // one.
        c->used |= c->attacker;
        const bitboard rest =
            attackers_of(b, to) & us & ~b->piece[side][PAWN] & ~own_king & ~c->used;
        if (rest) {
          const square from = first_bit(rest);
          c->attacker = square_bit[from];
          c->attacker_type = b->boardarr[from];
          // No exchange is worked out for further blockers on this square. The flat -500 puts them
          // behind candidates that lose less, such as -200, and ahead of those that lose more,
          // such as -600.
          c->score = -500;
        } else {
          c->attacker = 0;
        }
        return 1;
      }
      // Step 10 is final: further calls with the same state keep returning 0.
      default:
        *step = 10;
        return 0;
    }
  }
}

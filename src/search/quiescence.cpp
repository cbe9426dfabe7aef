#include "search/quiescence.h"

#include "board/attacks.h"
#include "board/evasion.h"
#include "board/makemove.h"
#include "board/see.h"
#include "board/tables.h"
#include "eval/evaluate.h"
#include "search/picker.h"
#include "search/search.h"
#include "search/stats.h"

namespace {

// Captures with a winning exchange, capturing and plain queen promotions.
struct quiescence_source {
  int stage;
  int32_t count;
  int32_t evasion_step;
  // The entry handed out last, refilled at the next call: a node that cuts
  // off on its capture never works out the next attacker.
  int32_t pending_refill;
  bitboard seventh_rank_pawns;
  capture_entry captures[PICKER_CAPTURES];
};

inline int lowest(bitboard b) { return lowest_bit(b); }

inline void set_move(move* out, int from, int to, int piece, uint8_t type) {
  out->from_square = static_cast<int8_t>(from);
  out->to_square = static_cast<int8_t>(to);
  out->moving_piece = static_cast<int8_t>(piece);
  out->move_type = type;
}

inline void set_capture(const board* b, const capture_entry& e, move* out) {
  const int to = lowest(e.victim);
  uint8_t type = CAPTURE;
  if (e.attacker_type == PAWN && (promotion_rank[b->side_to_move] & e.victim)) type |= PROMOTE_QUEEN;
  set_move(out, lowest(e.attacker), to, e.attacker_type, type);
}

// Hands out the next move of a node not in check; e is the stand-pat score.
bool next_capture(board* b, quiescence_source* qs, int alpha, int e, move* out) {
  const int side = b->side_to_move;
  const bitboard seventh = second_rank[1 - side];
  switch (qs->stage) {
    case 0: {
      // Victims from the queen down, each kept only if the exchange wins.
      // An exchange never wins more than its victim, so without a pawn about
      // to promote a victim too cheap to pass the delta test can be left out
      // (and every cheaper one with it): nothing handed out changes.
      qs->count = 0;
      const bool promoting = (b->piece[side][PAWN] & seventh) != 0;
      // Victims nothing of ours attacks have no exchange: skip them all at
      // once with the attack map, built when the first victim is met.
      bitboard reach = 0;
      bool reach_known = false;
      for (int t = QUEEN; t >= PAWN; --t) {
        if (!promoting && alpha >= e + piece_value[t] + 50) break;
        bitboard victims = b->piece[1 - side][t];
        if (!victims) continue;
        if (!reach_known) {
          reach = squares_attacked_by(b, side);
          reach_known = true;
        }
        for (victims &= reach; victims; victims &= victims - 1) {
          const int sq = lowest(victims);
          square asq = -1;
          int atype = EMPTY;
          // The victim is attacked: the exchange itself, without the quick no-attacker test.
          const int v = exchange_sequence(b, sq, piece_value[t], &asq, &atype, 0);
          if (asq < 0 || v <= 0) continue;
          capture_entry& c = qs->captures[qs->count++];
          c.attacker = square_bit[asq];
          c.victim = square_bit[sq];
          c.attacker_type = atype;
          c.score = v;
          c.used = 0;
        }
      }
      qs->stage = 1;
    }
      [[fallthrough]];
    case 1:
      // Capturing promotions, first in list order; spent without refill.
      for (int i = 0; i < qs->count; ++i) {
        capture_entry& c = qs->captures[i];
        if (c.attacker && c.attacker_type == PAWN && (c.attacker & seventh) && c.score > 0) {
          set_capture(b, c, out);
          c.attacker = 0;
          return true;
        }
      }
      qs->stage = 2;
      [[fallthrough]];
    case 2:
      qs->seventh_rank_pawns = b->piece[side][PAWN] & seventh;
      qs->stage = 3;
      [[fallthrough]];
    case 3:
      while (qs->seventh_rank_pawns) {
        const int from = lowest(qs->seventh_rank_pawns);
        qs->seventh_rank_pawns &= qs->seventh_rank_pawns - 1;
        const int to = pawn_push[side][from];
        if (to < 0 || ((b->all_pieces[WHITE] | b->all_pieces[BLACK]) & square_bit[to])) continue;
        set_move(out, from, to, PAWN, QUIET | PROMOTE_QUEEN);
        return true;
      }
      qs->stage = 4;
      [[fallthrough]];
    default: {
      if (qs->pending_refill >= 0) {
        capture_entry& c = qs->captures[qs->pending_refill];
        qs->pending_refill = -1;
        const int victim = lowest(c.victim);
        square asq = -1;
        int atype = EMPTY;
        const int v = static_exchange(b, victim, piece_value[b->boardarr[victim]], &asq, &atype, c.used);
        if (asq < 0 || v == -MATE_SCORE) {
          c.attacker = 0;
        } else {
          c.attacker = square_bit[asq];
          c.attacker_type = atype;
          c.score = v;
        }
      }
      int best = -1;
      for (int i = qs->count - 1; i >= 0; --i) {
        const capture_entry& c = qs->captures[i];
        if (c.attacker && (best < 0 || c.score > qs->captures[best].score)) best = i;
      }
      if (best < 0) return false;
      capture_entry& c = qs->captures[best];
      // Delta test: nothing left can lift the stand-pat score above alpha.
      if (alpha >= e + c.score + 50) {
        qs->count = 0;
        return false;
      }
      set_capture(b, c, out);
      c.used |= c.attacker;
      qs->pending_refill = best;
      return true;
    }
  }
}

}  // namespace

int quiescence(board* b, int alpha, int beta, int ply, int depth) {
  const int side = b->side_to_move;
  // 1. The move that led here left a king en prise.
  if (in_check(b, 1 - side)) return KING_CAPTURE_SCORE;

  // 2. Count the node. A capture sequence can run to millions of nodes below
  // one alpha-beta node, so time and input are polled here too.
  thread_state.nodes_searched += 1;
  thread_state.quiescence_nodes += 1;
  if (ply > thread_state.sel_depth) thread_state.sel_depth = ply;
  if (nodes_since_poll() >= 1000u && poll_search(b)) return 0;

  // 3. Stand-pat score; 0 is kept for the path-dependent draws.
  int e = evaluate(b, alpha, beta);
  if (e == 0) e = side == WHITE ? 1 : -1;

  // 4, 5. In check there is no standing pat.
  const bool check = in_check(b, side);
  int best;
  if (check) {
    best = -MATE_SCORE;
  } else {
    if (e >= beta) return e;
    if (e > alpha) alpha = e;
    best = e;
  }

  // 6. Moves.
  quiescence_source qs;
  qs.stage = 0;
  qs.count = 0;
  qs.evasion_step = 0;
  qs.pending_refill = -1;
  qs.seventh_rank_pawns = 0;
  move mv;
  for (;;) {
    if (check) {
      if (!next_evasion(b, &mv, qs.captures, &qs.evasion_step, &qs.count, &qs.seventh_rank_pawns)) break;
    } else if (!next_capture(b, &qs, alpha, e, &mv)) {
      break;
    }
    fill_undo(b, &mv);
    make_move(b, &mv, depth);
    const int v = -quiescence(b, -beta, -alpha, ply + 1, depth - 1);
    unmake_move(b, &mv, depth);
    if (v == -KING_CAPTURE_SCORE) continue;
    // The first legal evasion decides a node in check, unless it is mated:
    // a mate is claimed only when no evasion escapes it.
    if (check) {
      if (v > best) best = v;
      if (best >= -MATE_BOUND) return best;
      continue;
    }
    if (v > best) best = v;
    if (best >= beta) return best;
    if (best > alpha) alpha = best;
  }

  // 7. Out of moves.
  if (check) return best > -MATE_SCORE ? best : ply - MATE_SCORE;
  return best;
}

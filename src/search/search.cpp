#include "search/search.h"

#include <cstdint>

#include "base/settings.h"
#include "board/attacks.h"
#include "board/makemove.h"
#include "board/tables.h"
#include "eval/evaluate.h"
#include "search/hash.h"
#include "search/picker.h"
#include "search/pv.h"
#include "search/quiescence.h"
#include "search/repetition.h"
#include "search/state.h"
#include "search/stats.h"
#include "search/threads.h"
#include "search/time.h"

void make_null_move(board* b) {
  b->side_to_move = static_cast<int8_t>(1 - b->side_to_move);
  b->hash_key ^= zobrist_side;
  b->fifty_move_countdown = static_cast<int8_t>(b->fifty_move_countdown - 1);
  b->half_move_number += 1;
  if (b->passant) {
    b->hash_key ^= zobrist_passant[b->passant] ^ zobrist_passant[0];
    b->passant = 0;
  }
}

void unmake_null_move(board* b, int saved_passant) {
  b->side_to_move = static_cast<int8_t>(1 - b->side_to_move);
  b->hash_key ^= zobrist_side;
  b->fifty_move_countdown = static_cast<int8_t>(b->fifty_move_countdown + 1);
  b->half_move_number -= 1;
  if (saved_passant != b->passant) {
    b->hash_key ^= zobrist_passant[b->passant] ^ zobrist_passant[saved_passant];
    b->passant = static_cast<int8_t>(saved_passant);
  }
}

bool poll_search(board* b) {
  if (search_stopped()) return true;
  thread_state.last_poll_nodes = thread_state.nodes_searched;
  if (thread_state.helper) {
    // The clock and the input are the main thread's; a helper shows its count
    // and, ten times as often as the main thread polls, makes way for it
    // when it is late.
    __atomic_store_n(&thread_state.published_nodes, thread_state.nodes_searched, __ATOMIC_RELAXED);
    __atomic_store_n(&thread_state.published_sel_depth, thread_state.sel_depth, __ATOMIC_RELAXED);
    thread_state.last_poll_nodes = thread_state.nodes_searched - 900u;
    yield_to_late_main_thread();
    return search_stopped();
  }
  if (helpers_running()) main_thread_polled();
  if (time_check())
    search_aborted = 1;
  else if ((ponder_enabled || xboard_mode) && search_input_poll)  // xboard's move-now and game-ending commands too
    search_input_poll(b);
  if (!search_aborted && helper_pass_ready()) search_aborted = SEARCH_TAKES_HELPER_PASS;
  // Stopped: every later node polls again and unwinds at once, also deep in a
  // capture sequence.
  if (search_aborted) thread_state.last_poll_nodes = thread_state.nodes_searched - 1000u;
  return search_aborted != 0;
}

namespace {

// Does the move, not yet made, attack the enemy king directly or by discovery?
bool gives_check(const board* b, const move& mv) {
  const int side = b->side_to_move;
  const int king = first_bit(b->piece[1 - side][KING]);
  const bitboard king_bit = square_bit[king];
  const int from = mv.from_square;
  const int to = mv.to_square;

  if (mv.move_type & CASTLE) {
    occupancy occ = board_occupancy(b);
    const castle_squares c = castling_squares(b, from, to);
    occupancy_remove(&occ, from);
    occupancy_remove(&occ, c.rook_from);
    occupancy_add(&occ, c.king_to);
    occupancy_add(&occ, c.rook_to);
    return (rook_attacks_bb(c.rook_to, occ) & king_bit) != 0;
  }
  bitboard through = square_bit[from];
  int passant = -1;
  if (mv.move_type & EN_PASSANT) {
    passant = makemove_detail::passant_victim(from, to);
    through |= square_bit[passant];
  }
  // The occupancy after the move, built only when a slider look-up needs it.
  occupancy occ;
  bool occ_built = false;
  auto after_move = [&]() -> const occupancy& {
    if (!occ_built) {
      occ = board_occupancy(b);
      occupancy_remove(&occ, from);
      if (passant >= 0) occupancy_remove(&occ, passant);
      occupancy_add(&occ, to);
      occ_built = true;
    }
    return occ;
  };

  // Direct check by the piece that lands on the to-square; a slider needs a
  // look-up only when it lands on a line through the king.
  const int piece = (mv.move_type & PROMOTION_MASK) ? promotion_piece[mv.move_type & PROMOTION_MASK]
                                                    : mv.moving_piece;
  const bitboard to_bit = square_bit[to];
  switch (piece) {
    case PAWN:
      if (pawn_attacks[side][to] & king_bit) return true;
      break;
    case KNIGHT:
      if (knight_attacks[to] & king_bit) return true;
      break;
    case BISHOP:
      if ((bishop_lines[king] & to_bit) && (bishop_attacks_bb(to, after_move()) & king_bit)) return true;
      break;
    case ROOK:
      if ((rook_lines[king] & to_bit) && (rook_attacks_bb(to, after_move()) & king_bit)) return true;
      break;
    case QUEEN:
      if (((rook_lines[king] | bishop_lines[king]) & to_bit) && (queen_attacks_bb(to, after_move()) & king_bit))
        return true;
      break;
    default:
      break;
  }

  // Discovered check: an own slider behind a vacated square.
  if (!((rook_lines[king] | bishop_lines[king]) & through)) return false;
  const bitboard others = ~square_bit[from];
  const bitboard straight = (b->piece[side][ROOK] | b->piece[side][QUEEN]) & others;
  const bitboard diagonal = (b->piece[side][BISHOP] | b->piece[side][QUEEN]) & others;
  return (straight && (rook_attacks_bb(king, after_move()) & straight)) ||
         (diagonal && (bishop_attacks_bb(king, after_move()) & diagonal));
}

// Both bishops on squares of one colour.
inline bool same_colour_bishops(const board* b) {
  const bitboard both = b->piece[WHITE][BISHOP] | b->piece[BLACK][BISHOP];
  if (!b->piece[WHITE][BISHOP] || !b->piece[BLACK][BISHOP]) return false;
  return (both & light_squares) == both || (both & dark_squares) == both;
}

}  // namespace

int alpha_beta(board* b, int alpha, int beta, int depth, int null_move_ok, int ply, int extend,
               int white_checks, int black_checks, int pv_node, move* best_move) {
  // 1. Count the node; an aborted search unwinds with zeros.
  prefetch_hash(b);
  thread_state.nodes_searched += 1;
  if (search_stopped()) return 0;

  // 2. Time and input, once every 1000 nodes (wrapping counters).
  if (nodes_since_poll() >= 1000u && poll_search(b)) return 0;

  const int side = b->side_to_move;
  const int other = 1 - side;

  // 3. The move that led here left a king en prise.
  if (in_check(b, other)) return KING_CAPTURE_SCORE;
  if (ply > thread_state.sel_depth) thread_state.sel_depth = ply;

  // 4. Check extension, or the extension the parent asked for.
  const bool check = in_check(b, side);
  bool extended = false;
  if (check) {
    ++depth;
    if (side == WHITE)
      ++white_checks;
    else
      ++black_checks;
    extended = true;
  } else if (extend) {
    ++depth;
    extended = true;
  }

  // 5. Material balance.
  const int balance = b->material[side] + b->pawn_material[side] - b->material[other] - b->pawn_material[other];

  // 6. Razoring.
  bool razored = false;
  if (!pv_node && !extended && depth == 3 && balance + 1000 <= alpha && b->piece_count[other] > 3) {
    depth = 2;
    razored = true;
  }

  // 7. Futility set-up.
  bool futility = false;
  int futility_base = 0;
  if (!pv_node) {
    if (!extended && depth == 2 && balance + 700 <= alpha) {
      futility = true;
      futility_base = balance + 700;
    }
    if (!check && depth == 1 && balance + 400 <= alpha) {
      futility = true;
      futility_base = balance + 400;
    }
  }
  int best = futility ? futility_base : -MATE_SCORE;

  // 8. Repetition and fifty-move rule.
  // A position seen before on this path or in the game scores as a draw.
  if (check_repetition(b, 2)) return 0;
  if (b->fifty_move_countdown <= 0) return 0;

  // 9. Hash probe.
  thread_state.hash_probes += 1;
  uint8_t hash_move[2] = {0, 0};
  uint8_t refutation_move[2] = {0, 0};
  int score = 0;
  const int alpha_in = alpha;
  const int beta_in = beta;
  const int null_in = null_move_ok;
  int probe = probe_hash(depth, b, hash_move, refutation_move, &alpha, &beta, &best, ply, &score, &null_move_ok,
                         pv_node);
  if (probe & HASH_CUTOFF) {
    thread_state.hash_cutoffs += 1;
    return score;
  }
  if (probe & (HASH_MOVE_FOUND | REFUTATION_MOVE_FOUND))
    thread_state.hash_move_hits += 1;
  else if (alpha != alpha_in || beta != beta_in)
    thread_state.hash_bound_hits += 1;
  else if (null_in && !null_move_ok)
    thread_state.hash_null_hints += 1;

  // 10. Dead draws: no pawns and at most one piece each.
  if (!b->pawn_material[WHITE] && !b->pawn_material[BLACK] && b->piece_count[WHITE] <= 1 &&
      b->piece_count[BLACK] <= 1) {
    const int dead = side == WHITE ? -1 : 1;
    if (same_colour_bishops(b) || (b->piece_count[WHITE] == 0 && b->material[BLACK] < 10500) ||
        (b->piece_count[BLACK] == 0 && b->material[WHITE] < 10500)) {
      store_hash(depth, b, nullptr, 0, EXACT, ply, dead);
      return dead;
    }
  }

  move scratch;
  int mate_threat = 0;
  if (!pv_node) {
    // 11. Null move.
    if (!futility && !check && !extended && null_move_ok && b->piece_count[WHITE] > 0 &&
        b->piece_count[BLACK] > 0 && beta <= balance + 100 && white_checks < 3 && black_checks < 3 &&
        beta > -999850) {
      int reduction = 0;
      if (depth == 1) {
        if (balance + 20 > alpha) reduction = 2;
      } else if (evaluate(b, alpha, beta) > alpha) {
        reduction = (depth > 7 || (depth > 5 && b->piece_count[WHITE] >= 3 && b->piece_count[BLACK] >= 3)) ? 3 : 2;
      }
      if (reduction) {
        if (ply == 1) --reduction;
        const int saved_passant = b->passant;
        make_null_move(b);
        int v;
        if (depth - reduction < 2)
          v = -quiescence(b, -beta, -beta + 1, ply + 1, depth - reduction - 1);
        else
          v = -alpha_beta(b, -beta, -beta + 1, depth - reduction - 1, 0, ply + 1, 0, white_checks, black_checks, 0,
                          &scratch);
        unmake_null_move(b, saved_passant);
        if (search_stopped()) return 0;  // an unwound score: never stored
        thread_state.null_move_tries += 1;
        if (v < -MATE_BOUND) {
          mate_threat = 1;
        } else if (v >= beta) {
          // A mate found after passing proves nothing: in zugzwang every
          // real move may spoil it.
          if (v > MATE_BOUND) v = beta;
          store_hash(depth, b, nullptr, 0, LOWER_BOUND, ply, v);
          thread_state.null_move_cutoffs += 1;
          return v;
        }
      }
    }
  } else if (depth > 3 && !(probe & (HASH_MOVE_FOUND | REFUTATION_MOVE_FOUND))) {
    // 12. Internal iterative deepening for a move to try first.
    move iid;
    iid.from_square = -1;
    alpha_beta(b, alpha, beta, depth - 2, 0, ply, 0, white_checks, black_checks, 0, &iid);
    if (iid.from_square >= 0) {
      refutation_move[0] = static_cast<uint8_t>(iid.from_square);
      refutation_move[1] = static_cast<uint8_t>(iid.to_square);
      probe |= REFUTATION_MOVE_FOUND;
    }
  }

  // 13. Move loop.
  move_picker_state picker;
  init_picker(&picker);
  const killer_entry* killer = killer_for_ply(ply);
  move searched_moves[SEARCHED_MOVES_KEPT];
  int kept = 0;
  int legal = 0;
  int searched = 0;
  int tried = 0;
  int top = -MATE_SCORE;
  int bound = UPPER_BOUND;
  move best_found;
  const bitboard seventh = second_rank[other];
  const square enemy_king = first_bit(b->piece[other][KING]);
  const bitboard check_zone = rook_lines[enemy_king] | bishop_lines[enemy_king] | knight_attacks[enemy_king];
  move mv;
  while (pick_move(b, &picker, probe, refutation_move, hash_move, killer, &mv, check, depth)) {
    const int stage = picker.stage;
    fill_undo(b, &mv);
    // A child above the horizon probes the tables first thing: its entries
    // start loading while this node decides and makes the move.
    if (HAS_PREFETCH && depth >= 2) prefetch_hash_key(hash_key_after(b, &mv));
    const bool capture_or_promotion = (mv.move_type & (CAPTURE | PROMOTION_MASK)) != 0;

    // 13.1 Gives check; worked out only where a rule asks for it.
    int gives_cache = -1;
    auto gives = [&]() {
      if (gives_cache < 0) {
        // A move touching no square of the enemy king's lines or knight
        // squares can neither check nor uncover a check.
        const bool near = (check_zone & (square_bit[mv.from_square] | square_bit[mv.to_square])) ||
                          (mv.move_type & (CASTLE | EN_PASSANT));
        gives_cache = near && gives_check(b, mv) ? 1 : 0;
      }
      return gives_cache != 0;
    };

    // 13.2 Futility pruning.
    if (futility && !mate_threat) {
      int gain = 0;
      if (mv.move_type & PROMOTE_QUEEN)
        gain = 800;
      else if (mv.move_type & PROMOTE_ROOK)
        gain = 400;
      else if (mv.move_type & PROMOTION_MASK)
        gain = 200;
      if (mv.move_type & EN_PASSANT)
        gain += 100;
      else if (mv.move_type & CAPTURE)
        gain += piece_value[b->boardarr[mv.to_square]];
      if (alpha >= gain + futility_base && !gives()) {
        thread_state.futility_pruned += 1;
        if (legal == 0) {
          make_move(b, &mv, depth);
          if (!in_check(b, side)) ++legal;
          unmake_move(b, &mv, depth);
        }
        continue;
      }
    }

    // 13.3 History standing.
    const int good = piece_history_good_value(side, mv.moving_piece, mv.to_square);
    const int bad = piece_history_bad_value(side, mv.moving_piece, mv.to_square);

    // 13.4 Push extension.
    const int push = (depth == 1 && mv.moving_piece == PAWN && (seventh & square_bit[mv.to_square])) ? 1 : 0;

    // 13.5 Late-move pruning at the horizon.
    // While every move searched is mated, the rest are searched too: a mate
    // score holds only when no move escapes it.
    if (!pv_node && depth == 1 && !push && !mate_threat && !check && !capture_or_promotion && !extended &&
        !razored && searched > 6 && good <= bad && best >= -MATE_BOUND && !gives())
      continue;

    // Late-move reduction candidate, decided on the board before the move.
    const bool first_pv_move = pv_node && searched == 0;
    bool late = false;
    if (!first_pv_move && !pv_node && !check && !extended && depth >= 2) {
      if (ply == 1)
        late = good < bad && searched >= 8;
      else if (ply == 2)
        late = good < bad && searched >= 4;
      else if (ply == 3)
        late = good <= bad && searched >= 2;
      else
        late = searched >= 2;
      late = late && !capture_or_promotion && !push && !mate_threat && !razored && !gives();
    }

    // 13.6 Make.
    make_move(b, &mv, depth);

    // 13.7 Search. A child searched as a PV node last leaves its line in the
    // row below this node's.
    const int extend_child = push + mate_threat;
    int t = 0;
    bool child_line = false;
    if (first_pv_move) {
      if (depth + push < 2 && depth + mate_threat < 2) {
        t = -quiescence(b, -beta, -alpha, ply + 1, depth - 1);
      } else {
        pv_clear(&thread_state.pv, ply + 1);
        child_line = true;
        t = -alpha_beta(b, -beta, -alpha, depth - 1, 1, ply + 1, extend_child, white_checks, black_checks, 1,
                        &scratch);
      }
    } else {
      bool reduced = false;
      bool reduction_failed = false;
      if (late) {
        if (depth == 2 && good < bad && best + 10 <= alpha && best >= -MATE_BOUND) {
          unmake_move(b, &mv, depth);
          continue;
        }
        if (depth == 2)
          t = -quiescence(b, -alpha - 1, -alpha, ply + 1, 0);
        else
          t = -alpha_beta(b, -alpha - 1, -alpha, depth - 2, 1, ply + 1, 0, white_checks, black_checks, 0, &scratch);
        thread_state.lmr_tries += 1;
        if (t <= alpha) {
          thread_state.lmr_accepted += 1;
          reduced = true;
        } else {
          reduction_failed = true;
        }
      }
      if (!reduced) {
        const int e = reduction_failed ? extend_child + 1 : extend_child;
        if (depth + push < 2 && depth + mate_threat < 2 && !reduction_failed) {
          t = -quiescence(b, -beta, -alpha, ply + 1, depth - 1);
        } else {
          const int u =
              alpha_beta(b, -alpha - 1, -alpha, depth - 1, 1, ply + 1, e, white_checks, black_checks, 0, &scratch);
          t = -u;
          if (t > alpha && t < beta && u != KING_CAPTURE_SCORE && depth > 2) {
            if (pv_node) {
              pv_clear(&thread_state.pv, ply + 1);
              child_line = true;
            }
            t = -alpha_beta(b, -beta, u, depth - 1, 1, ply + 1, e, white_checks, black_checks, pv_node, &scratch);
          }
        }
      }
    }

    // 13.8 Unmake. A stopped search unwinds here: the scores below it are
    // unfinished and must reach neither the tables nor the histories.
    unmake_move(b, &mv, depth);
    if (search_stopped()) return 0;
    ++tried;

    // 13.9 Illegal moves are ignored.
    if (t == KING_CAPTURE_SCORE || t == -KING_CAPTURE_SCORE) continue;
    ++legal;
    const int earlier = kept;
    if (kept < SEARCHED_MOVES_KEPT) searched_moves[kept++] = mv;
    if (t > alpha) bound = EXACT;
    ++searched;
    if (t > top) {
      top = t;
      best_found = mv;
      *best_move = mv;
      // The line of the move this node stores, kept from here up.
      if (pv_node) pv_update(&thread_state.pv, ply, mv, child_line);
    }
    if (t > best) best = t;
    if (t > alpha) alpha = t;

    // 13.10 Beta cut-off.
    if (t >= beta) {
      record_cutoff(b, &mv, depth, ply, stage, searched_moves, earlier);
      thread_state.beta_cutoffs += 1;
      if (tried == 1) thread_state.first_move_cutoffs += 1;
      store_refutation(depth, b, &mv, ply, t);
      store_hash(depth, b, &mv, 1, LOWER_BOUND, ply, t);
      return t;
    }
  }

  // 15. Mate, stalemate, or the best score found.
  if (legal == 0) {
    const int v = check ? ply - MATE_SCORE : 0;
    store_hash(depth, b, nullptr, 0, EXACT, ply, v);
    return v;
  }
  if (searched == 0) best = evaluate(b, alpha, beta);
  const bool has_move = top > -MATE_SCORE;
  store_hash(depth, b, has_move ? &best_found : nullptr, has_move ? 1 : 0, bound, ply, best);
  return best;
}

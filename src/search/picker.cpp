/*
 * Deals out the moves of a node one per call, in stages, so that work for later stages is done
 * only if the search gets that far. The two table moves come first, then winning captures,
 * promotions, the killer, moves with good history, even captures, the remaining quiet moves and
 * the losing captures; in check, the evasion generator takes over after the table moves. What was
 * already handed out lives in move_picker_state, and the caller must bring back the same board
 * before asking again. The killer and history tables that steer the order are kept here too, in
 * thread_state, and are fed by cut-offs.
 */
#include "search/picker.h"

#include <cstdlib>
#include <cstring>

#include "board/attacks.h"
#include "board/evasion.h"
#include "board/movegen.h"
#include "board/see.h"
#include "board/tables.h"
#include "search/hash.h"

// Stands in for plies outside the table; its zero bits make the picker skip the killer stage.
static const killer_entry empty_killer = {0, 0, 0};

// Sizes the table at two plies per unit of depth plus the root: max_depth 10 gives 21 entries, for
// plies 0 to 20. If the allocation fails the size stays 0, so stores are dropped and lookups give
// the empty killer, and the search runs on without killers.
void alloc_killer_table(int max_depth) {
  free_killer_table();
  const int n = 2 * (max_depth > 0 ? max_depth : 0) + 1;
  thread_state.killer_table = static_cast<killer_entry*>(std::calloc(static_cast<size_t>(n), sizeof(killer_entry)));
  thread_state.killer_table_size = thread_state.killer_table ? n : 0;
}

void free_killer_table() {
  std::free(thread_state.killer_table);
  thread_state.killer_table = nullptr;
  thread_state.killer_table_size = 0;
}

// The pointer leads into the live table, not to a copy: a killer stored for this ply while a node
// holds it is seen by the picker's next call. It must not be kept across alloc_killer_table or
// free_killer_table.
const killer_entry* killer_for_ply(int ply) {
  if (ply >= 0 && ply < thread_state.killer_table_size) return &thread_state.killer_table[ply];
  return &empty_killer;
}

// Out-of-range plies and squares are dropped silently, so callers need not test them first.
void store_killer(int ply, int from, int to, int score) {
  if (ply < 0 || ply >= thread_state.killer_table_size || from < 0 || from > 63 || to < 0 || to > 63) return;
  thread_state.killer_table[ply].from_bit = square_bit[from];
  thread_state.killer_table[ply].to_bit = square_bit[to];
  thread_state.killer_table[ply].score = score;
}

// Clears only the per-piece counters; the from-to table has its own clear_history_table.
void clear_move_history() {
  std::memset(thread_state.piece_history_good, 0, sizeof thread_state.piece_history_good);
  std::memset(thread_state.piece_history_bad, 0, sizeof thread_state.piece_history_bad);
}

void clear_history_table() { std::memset(thread_state.history_table, 0, sizeof thread_state.history_table); }

namespace {

inline int lowest(bitboard b) { return lowest_bit(b); }

// Rank 7 for WHITE, rank 2 for BLACK: where a pawn stands before promoting.
inline bitboard seventh_rank(int side) { return second_rank[1 - side]; }
inline bitboard sixth_rank(int side) { return third_rank[1 - side]; }

using picker_detail::quiet_type;

// A pawn capture onto the last rank is handed out as a queen promotion only. The under-promotions
// are left to the caller, as perft_search does when it turns one such move into four.
inline uint8_t capture_type(int side, int to, int piece) {
  if (piece == PAWN && (promotion_rank[side] & square_bit[to])) return CAPTURE | PROMOTE_QUEEN;
  return CAPTURE;
}

// Fills four fields only; what unmaking needs is added by the caller, in perft_search through
// fill_undo.
inline void set_move(move* out, int from, int to, int piece, uint8_t type) {
  out->from_square = static_cast<int8_t>(from);
  out->to_square = static_cast<int8_t>(to);
  out->moving_piece = static_cast<int8_t>(piece);
  out->move_type = type;
}

// Pseudo-legal targets of the side to move's piece of the given type on sq.
bitboard piece_targets(const board* b, int side, int sq, int type) {
  const bitboard own = b->all_pieces[side];
  const bitboard enemy = b->all_pieces[1 - side];
  switch (type) {
    case PAWN: {
      bitboard t = 0;
      const int one = pawn_push[side][sq];
      if (one >= 0 && !((own | enemy) & square_bit[one])) {
        t |= square_bit[one];
        // The double step is looked at only inside the test for the single one, so a pawn cannot
        // jump over a piece.
        if (second_rank[side] & square_bit[sq]) {
          const int two = pawn_push[side][one];
          if (two >= 0 && !((own | enemy) & square_bit[two])) t |= square_bit[two];
        }
      }
      t |= pawn_attacks[side][sq] & enemy;
      // Square 0 means no en passant here. The target square is empty, so table_move gets the type
      // of such a capture from quiet_type, not from capture_type.
      if (b->passant != 0) t |= pawn_attacks[side][sq] & square_bit[b->passant];
      return t;
    }
    case KNIGHT:
      return knight_attacks[sq] & ~own;
    case BISHOP:
      return bishop_attacks_bb(b, sq) & ~own;
    case ROOK:
      return rook_attacks_bb(b, sq) & ~own;
    case QUEEN:
      return queen_attacks_bb(b, sq) & ~own;
    case KING:
      return king_destinations(b, sq);
    default:
      return 0;
  }
}

// Completes a two-byte table move if it is pseudo-legal here.
bool table_move(const board* b, int from, int to, move* out) {
  // The move may come from another position, through a table entry or a killer set in a sibling
  // node, so nothing about it is taken for granted: the squares must be on the board, a piece of
  // the side to move must stand on from, and that piece must reach to. Whether the own king is
  // left en prise is not tested.
  if (from < 0 || from > 63 || to < 0 || to > 63) return false;
  const int side = b->side_to_move;
  if (!(b->all_pieces[side] & square_bit[from])) return false;
  const int piece = b->boardarr[from];
  if (!(piece_targets(b, side, from, piece) & square_bit[to])) return false;
  const uint8_t type = (b->all_pieces[1 - side] & square_bit[to]) ? capture_type(side, to, piece)
                                                                  : quiet_type(b, from, to, piece);
  set_move(out, from, to, piece, type);
  return true;
}

inline int32_t capture_history(int side, const capture_entry& e) {
  return history_value(side, lowest(e.attacker), lowest(e.victim));
}

// The unspent entry with the highest score, scanned from the end; ties go to
// the first met, or at depth >= 4 to the larger history. only_even keeps the
// entries scoring exactly 0.
int choose_capture(const move_picker_state* ps, int side, int depth, bool only_even) {
  // The list was built queens first, so scanning from its end lets the cheaper victim win a tie at
  // low depth. Entries with no attacker are spent and passed over.
  int best = -1;
  for (int i = ps->capture_count - 1; i >= 0; --i) {
    const capture_entry& e = ps->captures[i];
    if (!e.attacker) continue;
    if (only_even && e.score != 0) continue;
    if (best < 0 || e.score > ps->captures[best].score) {
      best = i;
    } else if (depth >= 4 && e.score == ps->captures[best].score &&
               capture_history(side, e) > capture_history(side, ps->captures[best])) {
      best = i;
    }
  }
  return best;
}

// Next attacker for the victim after the current one has been handed out.
void refill(const board* b, capture_entry* e) {
  // The attacker just handed out joins used, so the exchange is worked out again for the next one,
  // and the entry gets a new score. It may thus drop from the winning captures to the even or
  // losing ones.
  e->used |= e->attacker;
  const int victim = lowest(e->victim);
  square sq = -1;
  int type = EMPTY;
  const int v = static_exchange(b, victim, piece_value[b->boardarr[victim]], &sq, &type, e->used);
  if (sq < 0 || v == -MATE_SCORE) {
    // A spent entry stays in the list: its used mask still tells the killer and history stages
    // which captures of this victim are gone.
    e->attacker = 0;
    return;
  }
  e->attacker = square_bit[sq];
  e->attacker_type = type;
  e->score = v;
}

// The entry's capture; its refill waits for the next call (pending_refill).
void hand_out_capture(const board* b, move_picker_state* ps, capture_entry* e, move* out) {
  const int side = b->side_to_move;
  const int to = lowest(e->victim);
  set_move(out, lowest(e->attacker), to, e->attacker_type, capture_type(side, to, e->attacker_type));
  // Refilling later saves an exchange evaluation when the search stops at this move.
  ps->pending_refill = e;
}

capture_entry* capture_of_victim(move_picker_state* ps, bitboard victim) {
  for (int i = 0; i < ps->capture_count; ++i)
    if (ps->captures[i].victim == victim) return &ps->captures[i];
  return nullptr;
}

// Compares squares only, so a table move matches whatever its promotion piece.
struct table_moves {
  bool has_ref, has_hash;
  int ref_from, ref_to, hash_from, hash_to;
  bool equals(int from, int to) const {
    return (has_ref && ref_from == from && ref_to == to) || (has_hash && hash_from == from && hash_to == to);
  }
};

}  // namespace

// Returns 1 with the next move in out, or 0 when none is left; out then means nothing. ps->stage
// is where the next call resumes. A stage with several moves keeps its number until it runs dry
// and then falls through to the next, so the order of the cases is the order of the moves.
int pick_staged_move(board* b, move_picker_state* ps, int probe_bits, const uint8_t refutation_move[2],
                     const uint8_t hash_move[2], const killer_entry* killer, move* out, int in_check,
                     int depth) {
  const int side = b->side_to_move;
  const bitboard enemy = b->all_pieces[1 - side];
  table_moves tm;
  tm.has_ref = (probe_bits & REFUTATION_MOVE_FOUND) != 0;
  tm.has_hash = (probe_bits & HASH_MOVE_FOUND) != 0;
  tm.ref_from = tm.has_ref ? refutation_move[0] : -1;
  tm.ref_to = tm.has_ref ? refutation_move[1] : -1;
  tm.hash_from = tm.has_hash ? hash_move[0] : -1;
  tm.hash_to = tm.has_hash ? hash_move[1] : -1;
  // Must come before any stage looks at the captures, because the entry still names the attacker
  // already handed out. The exchange reads the board, so the last move must have been unmade.
  if (ps->pending_refill) {
    refill(b, ps->pending_refill);
    ps->pending_refill = nullptr;
  }

  // Once the table moves are through, a node in check never enters the normal stages.
  if (in_check && ps->stage >= 2) goto evasions;

  switch (ps->stage) {
    case 0:
      // The stage moves on before the move is tried, so a refused table move is not tried again.
      ps->stage = 1;
      if (tm.has_ref && table_move(b, tm.ref_from, tm.ref_to, out)) return 1;
      [[fallthrough]];
    case 1:
      ps->stage = 2;
      // When both tables name the same move, stage 0 has dealt with it already.
      if (tm.has_hash && !(tm.has_ref && tm.hash_from == tm.ref_from && tm.hash_to == tm.ref_to) &&
          table_move(b, tm.hash_from, tm.hash_to, out))
        return 1;
      if (in_check) {
        ps->evasion_step = 0;
        ps->capture_count = 0;
        ps->seventh_rank_pawns = 0;
        goto evasions;
      }
      [[fallthrough]];
    case 2: {
      // Capture list: one entry per attacked enemy piece, queens first.
      // Victims nothing of ours attacks have no exchange and no entry.
      ps->capture_count = 0;
      // The king is not among the victims: the loop runs from queen down to pawn.
      const bitboard reach = squares_attacked_by(b, side);
      for (int t = QUEEN; t >= PAWN; --t) {
        for (bitboard victims = b->piece[1 - side][t] & reach; victims; victims &= victims - 1) {
          const int sq = lowest(victims);
          bitboard excluded = 0;
          // A capture already given as a table move must not come again. If the refutation move
          // takes on this square, its piece is left out of this entry, yet may still take other
          // victims. Table bytes can exceed 63, hence the test before square_bit is indexed.
          if (tm.has_ref && tm.ref_to == sq && tm.ref_from < 64) excluded |= square_bit[tm.ref_from];
          if (tm.has_hash && tm.hash_to == sq && tm.hash_from < 64) excluded |= square_bit[tm.hash_from];
          // Only real attackers can be excluded from the first capture.
          if (excluded) excluded &= attackers_of(b, sq);
          square asq = -1;
          int atype = EMPTY;
          // The victim is attacked: the exchange itself, without the quick no-attacker test.
          const int v = exchange_sequence(b, sq, piece_value[t], &asq, &atype, excluded);
          if (asq < 0 || v == -MATE_SCORE) continue;
          capture_entry& e = ps->captures[ps->capture_count++];
          e.attacker = square_bit[asq];
          e.victim = square_bit[sq];
          e.attacker_type = atype;
          e.score = v;
          // Keeping the table attackers in used makes later refills skip them as well.
          e.used = excluded;
        }
      }
      ps->stage = 3;
    }
      [[fallthrough]];
    case 3: {
      const int i = choose_capture(ps, side, depth, false);
      // Entries at 0 or below stay in the list for stages 11 and 13.
      if (i >= 0 && ps->captures[i].score > 0) {
        hand_out_capture(b, ps, &ps->captures[i], out);
        return 1;
      }
      ps->stage = 4;
    }
      [[fallthrough]];
    case 4:
      // The mask is kept after this stage: stages 6 and 7 use it to leave out these pawns, whose
      // pushes come from stage 5 and whose captures come from the capture list.
      ps->seventh_rank_pawns = b->piece[side][PAWN] & seventh_rank(side);
      ps->pending_pushes = ps->seventh_rank_pawns;
      ps->stage = 5;
      [[fallthrough]];
    case 5:
      while (ps->pending_pushes) {
        const int from = lowest(ps->pending_pushes);
        // The pawn is struck off before the tests, so a blocked one cannot hold up the loop.
        ps->pending_pushes &= ps->pending_pushes - 1;
        const int to = pawn_push[side][from];
        if (to < 0 || ((b->all_pieces[WHITE] | b->all_pieces[BLACK]) & square_bit[to])) continue;
        if (tm.equals(from, to)) continue;
        set_move(out, from, to, PAWN, QUIET | PROMOTE_QUEEN);
        return 1;
      }
      ps->stage = 6;
      [[fallthrough]];
    case 6:
      ps->stage = 7;
      if (killer->from_bit && killer->to_bit && !(killer->from_bit & ps->seventh_rank_pawns)) {
        const int from = lowest(killer->from_bit);
        const int to = lowest(killer->to_bit);
        capture_entry* e = capture_of_victim(ps, killer->to_bit);
        if (e) {
          // A killer that is the entry's current attacker goes out the usual way, with a refill to
          // follow. Another attacker of the same victim is marked as used instead, and the entry
          // keeps its current attacker and score.
          if (e->attacker == killer->from_bit) {
            hand_out_capture(b, ps, e, out);
            return 1;
          }
          if (!(e->used & killer->from_bit) && table_move(b, from, to, out)) {
            e->used |= killer->from_bit;
            return 1;
          }
        } else if (!tm.equals(from, to) && table_move(b, from, to, out)) {
          return 1;
        }
      }
      [[fallthrough]];
    case 7: {
      // Moves given by earlier stages are taken out of the targets here; captures from the list
      // are not, and are sorted out through the used masks in stage 9.
      generate_moves(b, ps->list, &ps->list_count);
      for (int i = 0; i < ps->list_count; ++i) {
        move_list_entry& m = ps->list[i];
        if (tm.has_ref && tm.ref_from < 64 && m.from_bit == square_bit[tm.ref_from] && tm.ref_to < 64)
          m.targets &= ~square_bit[tm.ref_to];
        if (tm.has_hash && tm.hash_from < 64 && m.from_bit == square_bit[tm.hash_from] && tm.hash_to < 64)
          m.targets &= ~square_bit[tm.hash_to];
        if (killer->from_bit && m.from_bit == killer->from_bit) m.targets &= ~killer->to_bit;
        if (m.type == PAWN && (m.from_bit & ps->seventh_rank_pawns)) m.targets = 0;
      }
      ps->quiet_cursor = 0;
      ps->stage = 8;
    }
      [[fallthrough]];
    case 8: {
      // The five quiet-or-capture targets with the best history.
      for (history_slot& sl : ps->slots) sl = {0, 0, -1, 1, -1};
      int32_t min_value = -1;
      int min_slot = 0;
      for (int i = 0; i < ps->list_count; ++i) {
        const int from = lowest(ps->list[i].from_bit);
        for (bitboard t = ps->list[i].targets; t; t &= t - 1) {
          const int to = lowest(t);
          const int32_t h = history_value(side, from, to);
          if (h <= min_value) continue;
          // The new move replaces the weakest slot, and the loop below finds the next weakest.
          // With histories 5, 3, 9, 7, 4 and then 8, the first five fill the slots, the minimum
          // becomes 3, and 8 takes the place of 3.
          ps->slots[min_slot] = {ps->list[i].from_bit, square_bit[to], h, 1, i};
          min_value = 1000000;
          for (int k = 0; k < 5; ++k) {
            if (ps->slots[k].value < min_value) {
              min_value = ps->slots[k].value;
              min_slot = k;
            }
          }
        }
      }
      ps->stage = 9;
    }
      [[fallthrough]];
    case 9:
      for (;;) {
        int best = -1;
        for (int k = 0; k < 5; ++k)
          if (ps->slots[k].available && (best < 0 || ps->slots[k].value > ps->slots[best].value)) best = k;
        // Unfilled slots hold -1 and end the loop here. Moves without positive history remain in
        // the targets for the later stages.
        if (best < 0 || ps->slots[best].value <= 0) break;
        history_slot& sl = ps->slots[best];
        sl.available = 0;
        const int from = lowest(sl.from_bit);
        const int to = lowest(sl.to_bit);
        const int piece = ps->list[sl.list_index].type;
        if (!(enemy & sl.to_bit)) {
          // Without this, stage 10 or 12 would hand out the same quiet move again. Captures need
          // no such step, since those stages mask out enemy squares.
          ps->list[sl.list_index].targets &= ~sl.to_bit;
          set_move(out, from, to, piece, quiet_type(b, from, to, piece));
          return 1;
        }
        capture_entry* e = capture_of_victim(ps, sl.to_bit);
        if (e && e->attacker == sl.from_bit) {
          hand_out_capture(b, ps, e, out);
          return 1;
        }
        // If the used mask already holds this piece, the capture was handed out before and the
        // loop goes on to the next slot.
        if (!e || !(e->used & sl.from_bit)) {
          if (e) e->used |= sl.from_bit;
          set_move(out, from, to, piece, capture_type(side, to, piece));
          return 1;
        }
      }
      ps->stage = 10;
      [[fallthrough]];
    case 10: {
      // Pawn pushes onto the seventh rank.
      int pick = -1;
      int pick_to = -1;
      int32_t pick_value = -1000000;
      // Below depth 4 the first push found is taken, which saves the history lookups; the inner
      // break leaves only the target loop, so this condition ends the outer one.
      for (int i = 0; i < ps->list_count && !(depth < 4 && pick >= 0); ++i) {
        const move_list_entry& m = ps->list[i];
        if (m.type != PAWN || !(m.from_bit & sixth_rank(side))) continue;
        const int from = lowest(m.from_bit);
        for (bitboard t = m.targets & ~enemy; t; t &= t - 1) {
          const int to = lowest(t);
          if (depth < 4) {
            pick = i;
            pick_to = to;
            break;
          }
          const int32_t h = history_value(side, from, to);
          if (h > pick_value) {
            pick_value = h;
            pick = i;
            pick_to = to;
          }
        }
      }
      if (pick >= 0) {
        move_list_entry& m = ps->list[pick];
        m.targets &= ~square_bit[pick_to];
        set_move(out, lowest(m.from_bit), pick_to, PAWN, QUIET);
        return 1;
      }
      ps->stage = 11;
    }
      [[fallthrough]];
    case 11: {
      // Even exchanges.
      const int i = choose_capture(ps, side, depth, depth >= 4);
      if (i >= 0 && ps->captures[i].score >= 0) {
        hand_out_capture(b, ps, &ps->captures[i], out);
        return 1;
      }
      ps->stage = 12;
    }
      [[fallthrough]];
    case 12: {
      // Remaining quiet moves.
      int pick = -1;
      int pick_to = -1;
      int32_t pick_value = 0;
      // Below depth 4 the scan resumes at the last piece used: those before it have no quiet
      // targets left, and targets only shrink. Deeper nodes scan everything on each call, so
      // history gained while earlier moves were searched still changes the order.
      for (int i = depth < 4 ? ps->quiet_cursor : 0; i < ps->list_count; ++i) {
        const move_list_entry& m = ps->list[i];
        const bitboard quiet = m.targets & ~enemy;
        if (!quiet) continue;
        if (depth < 4) {
          ps->quiet_cursor = i;
          pick = i;
          pick_to = lowest(quiet);
          break;
        }
        const int from = lowest(m.from_bit);
        for (bitboard t = quiet; t; t &= t - 1) {
          const int to = lowest(t);
          const int32_t h = history_value(side, from, to);
          if (pick < 0 || h > pick_value) {
            pick_value = h;
            pick = i;
            pick_to = to;
          }
        }
      }
      if (pick >= 0) {
        move_list_entry& m = ps->list[pick];
        m.targets &= ~square_bit[pick_to];
        const int from = lowest(m.from_bit);
        set_move(out, from, pick_to, m.type, quiet_type(b, from, pick_to, m.type));
        return 1;
      }
      ps->stage = 13;
    }
      [[fallthrough]];
    case 13:
    default: {
      // Losing captures.
      const int i = choose_capture(ps, side, depth, false);
      // Takes whatever entry still has an attacker, whatever its score. The stage stays at 13, so
      // further calls after the end also return 0.
      if (i < 0) return 0;
      hand_out_capture(b, ps, &ps->captures[i], out);
      return 1;
    }
  }

evasions:
  while (ps->evasion_step < 10) {
    const int r = next_evasion(b, out, ps->captures, &ps->evasion_step, &ps->capture_count,
                               &ps->seventh_rank_pawns);
    // Keeps the stage at 2 or more, which sends the next call straight back here, and lets it rise
    // with the evasion step.
    ps->stage = ps->evasion_step + 2;
    if (!r) break;
    // Already tried in stage 0 or 1, so the generator is asked for another.
    if (tm.equals(out->from_square, out->to_square)) continue;
    return 1;
  }
  return 0;
}

// Credits the move that caused a cut-off and charges the quiet ones searched before it. The board
// must be the one before the move, since the pieces are read from their from squares. Nothing
// checks whether searched contains m: a quiet m listed there would be counted as both good and
// bad.
void record_cutoff(const board* b, const move* m, int depth, int ply, int stage, const move* searched,
                   int searched_count) {
  const int side = b->side_to_move;
  // 1. History: 2^depth, wrapping.
  thread_state.history_table[side][m->from_square][m->to_square] += 1u << (static_cast<unsigned>(depth) & 31u);
  // 2. Quiet moves that failed to cut off.
  for (int i = 0; i < searched_count; ++i) {
    const move& s = searched[i];
    if (s.move_type & (CAPTURE | PROMOTION_MASK)) continue;
    const int type = b->boardarr[s.from_square];
    // The type indexes the table, so anything that is not a piece is passed over.
    if (type < PAWN || type > KING) continue;
    thread_state.piece_history_bad[side][type][s.to_square] += 1u;
  }
  // 3. The move that did.
  thread_state.piece_history_good[side][m->moving_piece & 15][m->to_square] += 1u;
  // 4. Killer, unless the move came from a stage that precedes the killer.
  if (stage > 7 && ply >= 0 && ply < thread_state.killer_table_size) {
    // The stage is the one the picker stood at when it gave the move: 3 for a winning capture and
    // 7 for the killer itself, which store nothing, but 9 for a move with good history, which
    // does. The killer's score is left as it was, unlike in store_killer.
    thread_state.killer_table[ply].from_bit = square_bit[m->from_square];
    thread_state.killer_table[ply].to_bit = square_bit[m->to_square];
  }
}

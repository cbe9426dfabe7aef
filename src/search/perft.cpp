#include "search/perft.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/log.h"
#include "board/attacks.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/notation.h"
#include "board/selftest.h"
#include "board/tables.h"
#include "search/hash.h"
#include "search/picker.h"
#include "search/repetition.h"
#include "search/root.h"
#include "search/stats.h"

namespace {

// board_compare looks at every field up to the castling rooks and their
// flag; the evaluation scratch follows.
constexpr size_t COMPARED = offsetof(board, king_attack_on);
static_assert(offsetof(board, castle_960) < COMPARED, "the evaluation scratch ends the record");

// Quick equality over the compared fields and the padding between them,
// which make and unmake never write; the detailed compare runs only when
// this finds a difference, and it alone decides. On x86-64 word by word,
// which the compiler vectorises: the library's memcmp is a call that also
// orders its answer. The 32-bit program has no vector registers to spare.
static_assert(sizeof(void*) < 8 || COMPARED % 16 == 0, "the compared fields end on a pair of words");
inline bool same_board(const board* a, const board* b) {
  if constexpr (sizeof(void*) >= 8) {
    using pair = uint64_t __attribute__((vector_size(16)));
    const char* x = reinterpret_cast<const char*>(a);
    const char* y = reinterpret_cast<const char*>(b);
    pair diff = {0, 0};
#pragma GCC unroll 32
    for (size_t i = 0; i < COMPARED; i += sizeof(pair)) {
      pair u, v;
      std::memcpy(&u, x + i, sizeof u);
      std::memcpy(&v, y + i, sizeof v);
      diff |= u ^ v;
    }
    return (diff[0] | diff[1]) == 0;
  } else {
    return std::memcmp(a, b, COMPARED) == 0;
  }
}

// Starts loading the table entries a probe of key reads: the nodes just above
// the leaves are bound by memory latency, not by work. x86-64 has the
// prefetch instruction; the 32-bit program must run on processors without
// SSE, which brought it, so there an ordinary load of the line does the job.
// The processor runs on while that load is on the way but cannot retire past
// it, so callers ask for the entries of several moves at once.
// A refutation entry of 24 bytes may run into the next cache line: its
// last byte is asked for too.
inline void fetch_entries(uint64_t key) {
  const void* t = &hash_detail::transposition_slot(key);
  const char* r = reinterpret_cast<const char*>(&hash_detail::refutation_slot_of(key));
  const char* r_end = r + sizeof(refutation_slot) - 1;
  if constexpr (HAS_PREFETCH) {
    __builtin_prefetch(t);
    __builtin_prefetch(r);
    __builtin_prefetch(r_end);
  } else {
    static_cast<void>(*static_cast<const volatile char*>(t));
    static_cast<void>(*reinterpret_cast<const volatile char*>(r));
    static_cast<void>(*reinterpret_cast<const volatile char*>(r_end));
  }
}

[[noreturn]] void unmake_fault(const board* saved, const board* b, const move* m) {
  printf("Makemove/unmakemove error!\n");
  printf("board1:\n");
  print_board(saved);
  printf("board2:\n");
  print_board(b);
  print_move(m);
  fatal_exit("", "Makemove/unmakemove error!");
}

// attackers_of the enemy king masked with the own pieces, asked of the own
// pieces alone.
inline bool can_take_king(const board* b) { return in_check(b, 1 - b->side_to_move); }

constexpr uint8_t UNDER_PROMOTIONS[3] = {PROMOTE_ROOK, PROMOTE_BISHOP, PROMOTE_KNIGHT};

}  // namespace

int pick_untried(const board*, const root_move_entry* list, int count, const uint8_t* tried) {
  int best = -1;
  for (int i = 0; i < count; i++) {
    if (tried[i]) continue;
    if (best < 0 || list[i].score > list[best].score) best = i;
  }
  return best;
}

namespace {

// What a node learns from its probe.
struct node_probe {
  int bits;  // probe_hash's answer
  bool hit;  // a cut-off: the node still runs, but stores nothing
  int best;
  uint8_t hash_move[2];
  uint8_t refutation_move[2];
};

// Steps 2 to 5, the same at every depth: repetition, the probe and its
// statistics, a king en prise and the fifty-move rule. True when the node
// ends here with *result.
inline bool node_entry(board* b, int* alpha, int* beta, int depth, int ply, node_probe* np,
                       int* result) {
  // 2. Third occurrence.
  if (check_repetition(b)) {
    *result = 0;
    return true;
  }

  // 3. Probe; a cut-off only keeps this node from storing.
  thread_state.hash_probes += 1;
  np->hash_move[0] = np->hash_move[1] = 0;
  np->refutation_move[0] = np->refutation_move[1] = 0;
  np->best = -MATE_SCORE;
  int null_move_ok = 1;
  int score = 0;
  const int alpha_in = *alpha;
  const int beta_in = *beta;
  np->bits = probe_hash(depth, b, np->hash_move, np->refutation_move, alpha, beta, &np->best, ply,
                        &score, &null_move_ok, 0);
  np->hit = (np->bits & HASH_CUTOFF) != 0;
  if (np->hit)
    thread_state.hash_cutoffs += 1;
  else if (np->bits & (HASH_MOVE_FOUND | REFUTATION_MOVE_FOUND))
    thread_state.hash_move_hits += 1;
  else if (*alpha != alpha_in || *beta != beta_in)
    thread_state.hash_bound_hits += 1;
  else if (!null_move_ok)
    thread_state.hash_null_hints += 1;

  // 4. The move that led here left a king en prise.
  if (can_take_king(b)) {
    if (!np->hit) store_hash(depth, b, nullptr, 0, EXACT, ply, KING_CAPTURE_SCORE);
    *result = KING_CAPTURE_SCORE;
    return true;
  }

  // 5. Fifty-move rule.
  if (b->fifty_move_countdown <= 0) {
    if (!np->hit) store_hash(depth, b, nullptr, 0, EXACT, ply, 0);
    *result = 0;
    return true;
  }
  return false;
}

// A node just above the leaves whose countdown is at least this has leaves
// that no cut-off reaches: their countdown is 93 or more, so the fifty-move
// rule is far, and at most seven plies have passed since the last capture,
// pawn move or set-up, too few for a third occurrence (two full cycles).
constexpr int PLAIN_LEAVES_COUNTDOWN = 94;

// Such a leaf: counted unless the move that led here left a king en prise,
// without the probe, the store and the repetition entry a leaf makes.
inline int plain_leaf(board* b) {
  if (can_take_king(b)) return KING_CAPTURE_SCORE;
  thread_state.nodes_searched += 1;
  return 0;
}

// 6. A leaf.
inline int perft_leaf(board* b, int alpha, int beta, int ply) {
  node_probe np;
  int result;
  if (node_entry(b, &alpha, &beta, 0, ply, &np, &result)) return result;
  thread_state.nodes_searched += 1;
  if (!np.hit) {
    const int bound = alpha >= 0 ? UPPER_BOUND : beta > 0 ? EXACT : LOWER_BOUND;
    store_hash(0, b, nullptr, 0, bound, ply, 0);
  }
  return 0;
}

}  // namespace

int perft_search(board* b, int alpha, int beta, int depth, int ply) {
  if (depth <= 0) return perft_leaf(b, alpha, beta, ply);
  const int side = b->side_to_move;

  // 1.
  const int check = in_check(b, side) ? 1 : 0;

  // 2 to 5.
  node_probe np;
  int result;
  if (node_entry(b, &alpha, &beta, depth, ply, &np, &result)) return result;
  int best = np.best;

  // 7. Every move, without cut-offs.
  move_picker_state picker;
  init_picker(&picker);
  const killer_entry* killer = killer_for_ply(ply);
  int legal = 0;
  int handed_out = 0;
  int top = -MATE_SCORE;
  int bound = UPPER_BOUND;
  bool failed_high = false;
  move best_move{};
  // Every unmake must give this board back.
  board saved;
  std::memcpy(&saved, b, COMPARED);
  // The moves of these leaves are still made, tested, unmade and compared.
  const bool plain = depth == 1 && b->fifty_move_countdown >= PLAIN_LEAVES_COUNTDOWN;

  auto pick = [&](move* out) {
    return pick_move(b, &picker, np.bits, np.refutation_move, np.hash_move, killer, out, check, depth) != 0;
  };
  auto search_move = [&](move mv) {
    ++handed_out;
    fill_undo(b, &mv);
    const int versions = (mv.move_type & PROMOTE_QUEEN) ? 4 : 1;
    for (int v = 0; v < versions; v++) {
      if (v > 0) {
        mv.move_type =
            static_cast<uint8_t>((mv.move_type & ~PROMOTION_MASK) | UNDER_PROMOTIONS[v - 1]);
        if (!plain) fetch_entries(hash_key_after(b, &mv));
      }

      // 7.1 Make, search, unmake.
      make_move(b, &mv, depth);
      const int s = plain        ? -plain_leaf(b)
                    : depth == 1 ? -perft_leaf(b, -beta, -alpha, ply + 1)
                                 : -perft_search(b, -beta, -alpha, depth - 1, ply + 1);
      unmake_move(b, &mv, depth);

      // 7.2 The board must be exactly as before.
      if (!same_board(b, &saved) && board_compare(&saved, b)) unmake_fault(&saved, b, &mv);

      // 7.3 Illegal moves are not counted.
      if (s == KING_CAPTURE_SCORE || s == -KING_CAPTURE_SCORE) continue;
      ++legal;
      if (s > alpha) bound = EXACT;
      if (s > top) {
        top = s;
        best_move = mv;
      }
      if (s > best) best = s;
      if (best > alpha) alpha = best;

      // 7.4 Fail-high bookkeeping, once; the loop goes on.
      if (!failed_high && best >= beta) {
        failed_high = true;
        thread_state.beta_cutoffs += 1;
        if (handed_out == 1) thread_state.first_move_cutoffs += 1;
        thread_state.history_table[side][mv.from_square][mv.to_square] += 1u << (static_cast<unsigned>(depth) & 31u);
        store_killer(ply, mv.from_square, mv.to_square, s);
        store_refutation(depth, b, &mv, ply, s);
        if (!np.hit) store_hash(depth, b, &mv, 1, LOWER_BOUND, ply, s);
      }
    }
  };

  move mv;
  if (plain) {
    while (pick(&mv)) search_move(mv);
  } else if (depth > 1) {
    while (pick(&mv)) {
      fetch_entries(hash_key_after(b, &mv));
      search_move(mv);
    }
  } else {
    // The leaves score 0 (or mark an illegal move), so this node fails high
    // on its first legal move or never; until then the bookkeeping may still
    // change what the picker hands out (history, killer), so moves are taken
    // one at a time.
    bool more = true;
    while (legal == 0 && (more = pick(&mv))) {
      fetch_entries(hash_key_after(b, &mv));
      search_move(mv);
    }
    // From here on nothing a move does changes the picker's answers: they
    // are taken a group ahead, and the leaves' entries of a whole group are
    // asked for at once.
    constexpr unsigned GROUP = 16;
    move ahead[2 * GROUP];
    unsigned picked = 0, taken = 0;
    while (more || taken < picked) {
      if (more && picked - taken <= GROUP) {
        uint64_t keys[GROUP];
        unsigned n = 0;
        while (n < GROUP && (more = pick(&ahead[picked % (2 * GROUP)])))
          keys[n++] = hash_key_after(b, &ahead[picked++ % (2 * GROUP)]);
        for (unsigned i = 0; i < n; i++) fetch_entries(keys[i]);
        continue;
      }
      search_move(ahead[taken++ % (2 * GROUP)]);
    }
  }

  // 8. The best score found.
  if (legal > 0) {
    if (!np.hit && !failed_high) {
      const int has_move = top > -MATE_SCORE ? 1 : 0;
      store_hash(depth, b, has_move ? &best_move : nullptr, has_move, bound, ply, best);
    }
    return best;
  }

  // 9. Mate or stalemate.
  const int v = check ? ply - MATE_SCORE : 0;
  if (!np.hit) store_hash(depth, b, nullptr, 0, EXACT, ply, v);
  return v;
}

int perft(board* b, int depth) {
  // A position whose side to move can take the king has no moves to count;
  // the root list would refuse it fatally.
  if (depth < 1 || can_take_king(b)) {
    if (depth >= 1) printf("Illegal position: the side to move can capture the king.\n");
    printf("Perft to depth %d: %d nodes.\n", depth, 0);
    return 0;
  }

  // 1. Root list, tables and the work record.
  root_move_entry* list = nullptr;
  int count = 0;
  build_root_move_list(b, &list, &count);
  clear_history_table();
  uint8_t* tried = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(count > 0 ? count : 1), 1));
  if (!tried) fatal_exit("Out of memory for perft.\n", "Out of memory for perft.");
  move work{};
  fill_undo(b, &work);
  thread_state.nodes_searched = 0;

  for (int n = 0; n < count; n++) {
    // 2. The next root move.
    const int i = pick_untried(b, list, count, tried);
    if (i < 0) fatal_exit("BEST == -1\n", "BEST == -1");
    work.from_square = static_cast<int8_t>(first_bit(list[i].from_bit));
    work.to_square = static_cast<int8_t>(first_bit(list[i].to_bit));
    work.moving_piece = static_cast<int8_t>(list[i].type);
    work.move_type = static_cast<uint8_t>(list[i].move_type);
    make_move(b, &work, depth);
    fetch_entries(b->hash_key);
    perft_search(b, -MATE_SCORE, MATE_SCORE, depth - 1, 1);
    unmake_move(b, &work, depth);
    tried[i] = 1;

    // 3. The under-promotions of a queen promotion.
    if (list[i].move_type & PROMOTE_QUEEN) {
      for (uint8_t promotion : UNDER_PROMOTIONS) {
        list[i].move_type = (list[i].move_type & ~PROMOTION_MASK) | promotion;
        work.move_type = static_cast<uint8_t>(list[i].move_type);
        make_move(b, &work, depth);
        fetch_entries(b->hash_key);
        perft_search(b, -MATE_SCORE, MATE_SCORE, depth - 1, 1);
        unmake_move(b, &work, depth);
      }
    }
  }

  // 4. The count.
  const int nodes = counter_value(thread_state.nodes_searched);
  free_root_move_list(list);
  std::free(tried);
  b->capture_bonus[WHITE] = 0;
  b->capture_bonus[BLACK] = 0;
  printf("Perft to depth %d: %d nodes.\n", depth, nodes);
  return nodes;
}

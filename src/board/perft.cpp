#include "board/perft.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/attacks.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/notation.h"
#include "board/selftest.h"
#include "board/tables.h"
#include "game/record.h"
#include "search/hash.h"
#include "search/picker.h"
#include "search/stats.h"
#include "shell/log.h"

namespace {

// The fields board_compare looks at lie in two padding-free runs: from the
// bitboards to fifty_move_countdown, and from hash_key to the end of boardarr.
constexpr size_t FIRST_RUN = offsetof(board, fifty_move_countdown) + 1;
constexpr size_t SECOND_RUN = offsetof(board, boardarr) + 64 - offsetof(board, hash_key);
static_assert(offsetof(board, passant) == offsetof(board, castling) + 2 &&
                  offsetof(board, castling) == 10 * 16 &&
                  offsetof(board, capture_bonus) == offsetof(board, passant) + 1 &&
                  offsetof(board, fifty_move_countdown) == offsetof(board, capture_bonus) + 2,
              "first compared run has no padding");
constexpr size_t COPIED = offsetof(board, boardarr) + 64;
static_assert(SECOND_RUN == 5 * 8 + 64, "second compared run has no padding");
static_assert(FIRST_RUN == 166, "first compared run is 160 bytes of bitboards and six bytes");

// Quick equality over exactly the fields board_compare reports on; the
// detailed compare runs only when this finds a difference.
inline uint64_t word_at(const void* p, size_t offset) {
  uint64_t w;
  std::memcpy(&w, static_cast<const char*>(p) + offset, sizeof w);
  return w;
}

inline bool same_board(const board* a, const board* b) {
  // 1. The 20 bitboards, word by word (no library call on this path).
  uint64_t diff = 0;
  for (size_t i = 0; i < 160; i += 8) diff |= word_at(a, i) ^ word_at(b, i);
  // 2. castling .. fifty_move_countdown: six bytes.
  uint32_t low_a, low_b;
  uint16_t high_a, high_b;
  std::memcpy(&low_a, reinterpret_cast<const char*>(a) + 160, 4);
  std::memcpy(&low_b, reinterpret_cast<const char*>(b) + 160, 4);
  std::memcpy(&high_a, reinterpret_cast<const char*>(a) + 164, 2);
  std::memcpy(&high_b, reinterpret_cast<const char*>(b) + 164, 2);
  diff |= (low_a ^ low_b) | static_cast<uint32_t>(high_a ^ high_b);
  diff |= static_cast<uint32_t>(a->half_move_number ^ b->half_move_number);
  diff |= static_cast<uint32_t>(a->side_to_move ^ b->side_to_move);
  // 3. hash_key .. boardarr: 13 words.
  const size_t base = offsetof(board, hash_key);
  for (size_t i = 0; i < SECOND_RUN; i += 8) diff |= word_at(a, base + i) ^ word_at(b, base + i);
  return diff == 0;
}

// Table entries are fetched ahead of the probe: the node is bound by
// memory latency, not by work. The builtin, not the instruction itself: the
// 32-bit program must run on processors without SSE, where the compiler
// leaves it out.
inline void prefetch_entries(uint64_t key) {
  __builtin_prefetch(&transposition_table[key & (TRANSPOSITION_ENTRIES - 1)]);
  __builtin_prefetch(&refutation_table[key & (REFUTATION_ENTRIES - 1)]);
}

// Castling keys that a change of rights from `before` to `after` flips.
inline uint64_t rights_keys(int k, int before, int after) {
  const int lost = (before ^ after) & (CASTLE_QUEENSIDE | CASTLE_KINGSIDE);
  uint64_t keys = 0;
  if (lost & CASTLE_QUEENSIDE) keys ^= zobrist_castle[k][1];
  if (lost & CASTLE_KINGSIDE) keys ^= zobrist_castle[k][2];
  return keys;
}

// hash_key after m, as make_move would leave it; only used to prefetch, so a
// wrong guess costs time and nothing else.
inline uint64_t key_after(const board* b, const move* m) {
  using makemove_detail::has_rights;
  const int k = b->side_to_move;
  const int o = 1 - k;
  const square from = m->from_square;
  const square to = m->to_square;
  const int mover = m->moving_piece;
  const unsigned type = m->move_type;
  uint64_t key = b->hash_key ^ zobrist_side;
  if (mover == KING) {
    if (type & CASTLE) {
      key ^= rights_keys(k, b->castling[k], 0) ^ zobrist_castle[k][4];
      const bool short_side = to == 62 || to == 6;
      const square rook_from = short_side ? to + 1 : to - 2;
      const square rook_to = short_side ? to - 1 : to + 1;
      key ^= zobrist_piece[ROOK][k][rook_from] ^ zobrist_piece[ROOK][k][rook_to];
    } else if (has_rights(b->castling[k])) {
      key ^= rights_keys(k, b->castling[k], 0);
    }
  } else if (mover == ROOK && has_rights(b->castling[k]) && (rook_corners[k] & square_bit[from])) {
    key ^= rights_keys(k, b->castling[k] & (file_of_square(from) == 0 ? CASTLE_QUEENSIDE : CASTLE_KINGSIDE), 0);
  }
  if (type & CAPTURE) {
    if (type & EN_PASSANT) {
      key ^= zobrist_piece[PAWN][o][makemove_detail::passant_victim(from, to)];
    } else {
      const int victim = b->boardarr[to];
      if (victim >= PAWN && victim <= QUEEN) key ^= zobrist_piece[victim][o][to];
      if (victim == ROOK && (rook_corners[o] & square_bit[to]) && has_rights(b->castling[o]))
        key ^= rights_keys(o, b->castling[o] & (file_of_square(to) == 0 ? CASTLE_QUEENSIDE : CASTLE_KINGSIDE), 0);
    }
  }
  int new_passant = 0;
  if (mover == PAWN && (second_rank[k] & square_bit[from]) && (fourth_rank[k] & square_bit[to]))
    new_passant = k == WHITE ? from - 8 : from + 8;
  if (b->passant != new_passant) key ^= zobrist_passant[b->passant] ^ zobrist_passant[new_passant];
  const int landing = (type & PROMOTION_MASK) ? promotion_piece[type & PROMOTION_MASK] : mover;
  key ^= zobrist_piece[mover][k][from] ^ zobrist_piece[landing][k][to];
  return key;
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

int perft_search(board* b, int alpha, int beta, int depth, int ply) {
  const int side = b->side_to_move;

  // 1. Leaves never need it; above them it also gives the prefetched
  // entries time to arrive.
  const int check = depth > 0 && in_check(b, side) ? 1 : 0;

  // 2. Third occurrence.
  if (check_repetition(b)) return 0;

  // 3. Probe; a cut-off only keeps this node from storing.
  hash_probes += 1;
  uint8_t hash_move[2] = {0, 0};
  uint8_t refutation_move[2] = {0, 0};
  int best = -MATE_SCORE;
  int null_move_ok = 1;
  int score = 0;
  const int alpha_in = alpha;
  const int beta_in = beta;
  const int probe = probe_hash(depth, b, hash_move, refutation_move, &alpha, &beta, &best, ply,
                               &score, &null_move_ok, 0);
  const bool hit = (probe & HASH_CUTOFF) != 0;
  if (hit)
    hash_cutoffs += 1;
  else if (probe & (HASH_MOVE_FOUND | REFUTATION_MOVE_FOUND))
    hash_move_hits += 1;
  else if (alpha != alpha_in || beta != beta_in)
    hash_bound_hits += 1;
  else if (!null_move_ok)
    hash_null_hints += 1;

  // 4. The move that led here left a king en prise.
  if (can_take_king(b)) {
    if (!hit) store_hash(depth, b, nullptr, 0, EXACT, ply, KING_CAPTURE_SCORE);
    return KING_CAPTURE_SCORE;
  }

  // 5. Fifty-move rule.
  if (b->fifty_move_countdown <= 0) {
    if (!hit) store_hash(depth, b, nullptr, 0, EXACT, ply, 0);
    return 0;
  }

  // 6. A leaf.
  if (depth <= 0) {
    nodes_searched += 1;
    if (!hit) {
      const int bound = alpha >= 0 ? UPPER_BOUND : beta > 0 ? EXACT : LOWER_BOUND;
      store_hash(depth, b, nullptr, 0, bound, ply, 0);
    }
    return 0;
  }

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
  move mv;
  // Moves picked ahead of their turn, oldest first.
  constexpr int AHEAD = 2;
  move queue[AHEAD];
  int queued = 0;
  int queue_head = 0;
  bool picker_done = false;
  auto pick = [&](move* out) {
    if (picker_done) return false;
    if (!pick_move(b, &picker, probe, refutation_move, hash_move, killer, out, check, depth)) {
      picker_done = true;
      return false;
    }
    prefetch_entries(key_after(b, out));
    return true;
  };
  for (;;) {
    if (queued > 0) {
      mv = queue[queue_head];
      queue_head = (queue_head + 1) % AHEAD;
      --queued;
    } else if (!pick(&mv)) {
      break;
    }
    ++handed_out;
    fill_undo(b, &mv);

    // Above the leaves, once this node has failed high, nothing a move does
    // changes what the picker reads: the next moves are picked now so that
    // their leaves' entries arrive while this one is searched.
    if (depth == 1 && failed_high)
      while (queued < AHEAD && pick(&queue[(queue_head + queued) % AHEAD])) ++queued;

    const int versions = (mv.move_type & PROMOTE_QUEEN) ? 4 : 1;
    for (int v = 0; v < versions; v++) {
      if (v > 0) {
        mv.move_type =
            static_cast<uint8_t>((mv.move_type & ~PROMOTION_MASK) | UNDER_PROMOTIONS[v - 1]);
        prefetch_entries(key_after(b, &mv));
      }

      // 7.1 Make, search, unmake.
      // Everything but the evaluation scratch, which nothing here compares.
      board saved;
      std::memcpy(&saved, b, COPIED);
      make_move(b, &mv, depth);
      const int s = -perft_search(b, -beta, -alpha, depth - 1, ply + 1);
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
        beta_cutoffs += 1;
        if (handed_out == 1) first_move_cutoffs += 1;
        history_table[side][mv.from_square][mv.to_square] += 1u << (static_cast<unsigned>(depth) & 31u);
        store_killer(ply, mv.from_square, mv.to_square, s);
        store_refutation(depth, b, &mv, ply, s);
        if (!hit) store_hash(depth, b, &mv, 1, LOWER_BOUND, ply, s);
      }
    }

  }

  // 8. The best score found.
  if (legal > 0) {
    if (!hit && !failed_high) {
      const int has_move = top > -MATE_SCORE ? 1 : 0;
      store_hash(depth, b, has_move ? &best_move : nullptr, has_move, bound, ply, best);
    }
    return best;
  }

  // 9. Mate or stalemate.
  const int v = check ? ply - MATE_SCORE : 0;
  if (!hit) store_hash(depth, b, nullptr, 0, EXACT, ply, v);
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
  nodes_searched = 0;

  for (int n = 0; n < count; n++) {
    // 2. The next root move.
    const int i = pick_untried(b, list, count, tried);
    if (i < 0) fatal_exit("BEST == -1\n", "BEST == -1");
    work.from_square = static_cast<int8_t>(first_bit(list[i].from_bit));
    work.to_square = static_cast<int8_t>(first_bit(list[i].to_bit));
    work.moving_piece = static_cast<int8_t>(list[i].type);
    work.move_type = static_cast<uint8_t>(list[i].move_type);
    make_move(b, &work, depth);
    prefetch_entries(b->hash_key);
    perft_search(b, -MATE_SCORE, MATE_SCORE, depth - 1, 1);
    unmake_move(b, &work, depth);
    tried[i] = 1;

    // 3. The under-promotions of a queen promotion.
    if (list[i].move_type & PROMOTE_QUEEN) {
      for (uint8_t promotion : UNDER_PROMOTIONS) {
        list[i].move_type = (list[i].move_type & ~PROMOTION_MASK) | promotion;
        work.move_type = static_cast<uint8_t>(list[i].move_type);
        make_move(b, &work, depth);
        prefetch_entries(b->hash_key);
        perft_search(b, -MATE_SCORE, MATE_SCORE, depth - 1, 1);
        unmake_move(b, &work, depth);
      }
    }
  }

  // 4. The count.
  const int nodes = counter_value(nodes_searched);
  free_root_move_list(list);
  std::free(tried);
  b->capture_bonus[WHITE] = 0;
  b->capture_bonus[BLACK] = 0;
  printf("Perft to depth %d: %d nodes.\n", depth, nodes);
  return nodes;
}

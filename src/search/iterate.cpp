#include "search/iterate.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "base/log.h"
#include "base/settings.h"
#include "board/attacks.h"
#include "board/makemove.h"
#include "board/notation.h"
#include "board/san.h"
#include "board/tables.h"
#include "search/hash.h"
#include "search/picker.h"
#include "search/pv.h"
#include "search/quiescence.h"
#include "search/report.h"
#include "search/root.h"
#include "search/search.h"
#include "search/state.h"
#include "search/stats.h"
#include "search/strength.h"
#include "search/threads.h"
#include "search/time.h"

int iteration_counter = 2;
int moves_searched_this_pass = 0;
int moves_searched_last_pass = 0;
int depth_researches = 0;
int depth_fail_lows = 0;
int best_so_far = -MATE_SCORE;
int previous_best = -MATE_SCORE;
int recapture_flag = 0;
int32_t search_start_ms = -1;
int root_list_cut = 0;
int multi_pv = 1;
int root_legal_moves = 0;
move root_move_now{};

namespace {

constexpr int ILLEGAL = KING_CAPTURE_SCORE;

// The move record of a root entry, undo fields taken from the board.
move root_move(const board* b, const root_move_entry& e) {
  move m = root_entry_move(e);
  fill_undo(b, &m);
  return m;
}

bool thinking() { return (search_state & SEARCH_THINKING) != 0; }
bool analysing() { return (search_state & SEARCH_ANALYZING) != 0; }

// Root moves that do not leave the king attacked.
int count_legal(board* b, const std::vector<root_move_entry>& list) {
  int legal = 0;
  for (const root_move_entry& e : list) {
    move m = root_move(b, e);
    make_move(b, &m, 0);
    if (!in_check(b, 1 - b->side_to_move)) legal++;
    unmake_move(b, &m, 0);
  }
  return legal;
}

// The depth and first move of the last thinking line shown in this search
// (depth 0: none yet).
int shown_depth = 0;
move shown_first{};

// The console's "depth score time nodes line", for a person: the score in
// pawns from the side to move (a mate in N as #N), the seconds since the
// search began, the nodes so far and the line in SAN with move numbers.
void print_console_line(board* b, int depth, int score, move* line, int n) {
  const int shown = protocol_score(score);
  char text[16];
  if (shown > 100000)
    std::snprintf(text, sizeof text, "#%d", shown - 100000);
  else if (shown < -100000)
    std::snprintf(text, sizeof text, "-#%d", -shown - 100000);
  else
    std::snprintf(text, sizeof text, "%+.2f", shown / 100.0);
  std::printf("%2d %7s %7.2f %10u ", depth, text, elapsed_since(search_start_ms) / 1000.0,
              nodes_all_threads());
  for (int i = 0; i < n; i++) {
    const int number = b->half_move_number / 2 + 1;
    if (b->side_to_move == WHITE)
      std::printf(" %d.", number);
    else if (i == 0)
      std::printf(" %d...", number);
    char san[SAN_TEXT_SIZE];
    move_to_san(b, line[i], san);
    std::printf(" %s", san);
    make_move(b, &line[i], 0);
  }
  for (int i = n - 1; i >= 0; i--) unmake_move(b, &line[i], 0);
  std::printf("\n");
}

// One thinking line, "ply score time nodes line": time in centiseconds since
// the search began, nodes searched so far, and the line of root move first
// (known: its line from the search; null: the line kept for the depth). On the
// opponent's time the line is the engine's own: the search for the move to
// predict shows that move in parentheses and its score from the engine's side,
// pondering shows the predicted move in parentheses before its line.
void print_line(board* b, int depth, int score, const move& first, const pv_line* known) {
  // The console shows a person the engine's own thinking only: pondering goes
  // on behind the prompt.
  const bool console = !xboard_mode && !uci_mode;
  if (console && !thinking()) return;
  move line[MAX_PV_LENGTH];
  const int n = known ? show_line(b, known, first, line, MAX_PV_LENGTH, depth)
                      : principal_variation(b, first, line, MAX_PV_LENGTH, depth);
  if (console) {
    print_console_line(b, depth, score, line, n);
    return;
  }
  char text[16];
  char predicted[16] = "";
  int from = 0;
  if (search_state & SEARCH_FINDING_PONDER_MOVE) {
    score = -score;
    if (n > 0) move_to_text(&line[0], predicted);
    from = 1;
  } else if (search_state & SEARCH_PONDERING) {
    const move* before = search_previous_move ? search_previous_move(b) : nullptr;
    if (before) move_to_text(before, predicted);
  }
  std::printf("%d %d %d %u ", depth, protocol_score(score), elapsed_since(search_start_ms) / 10,
              nodes_all_threads());
  if (predicted[0]) std::printf("(%s)", predicted);
  for (int i = from; i < n; i++) {
    move_to_text(&line[i], text);
    std::printf(i == 0 && !predicted[0] ? "%s" : " %s", text);
  }
  std::printf("\n");
}

// The thinking lines of a completed depth: the best `lines` root moves, best
// first (equal scores in list order), each with its own score. An interface
// records the last line it got with the move, so that is the one noted.
void print_thinking_lines(int depth, const std::vector<root_move_entry>& list, int lines, board* b) {
  std::vector<int> order;
  for (int i = 0; i < static_cast<int>(list.size()); i++)
    if (list[i].score != ILLEGAL) order.push_back(i);
  std::stable_sort(order.begin(), order.end(),
                   [&](int x, int y) { return list[x].score > list[y].score; });
  if (order.size() > static_cast<size_t>(lines)) order.resize(static_cast<size_t>(lines));
  for (size_t k = 0; k < order.size(); k++) {
    const move m = root_move(b, list[order[k]]);
    shown_depth = depth;
    shown_first = m;
    print_line(b, depth, list[order[k]].score, m, nullptr);
  }
}

// The lowest of the best `lines` scores of this pass, once that many moves have
// one; the moves below it need only prove they are worse.
struct top_scores {
  std::vector<int> best;  // descending
  size_t lines = 1;
  void clear() { best.clear(); }
  // Adds v; answers the bound the rest must beat, or false while fewer than
  // `lines` moves are scored.
  bool add(int v, int* bound) {
    best.insert(std::upper_bound(best.begin(), best.end(), v, std::greater<int>()), v);
    if (best.size() > lines) best.pop_back();
    if (best.size() < lines) return false;
    *bound = best.back();
    return true;
  }
};

// The opponent has just captured and one reply stands far above the rest.
// Illegal moves take no part: with their 500000 they would always head the
// list, and the rule would never fire where the king has a forbidden step.
void check_recapture(const board* b, const std::vector<root_move_entry>& list) {
  recapture_flag = 0;
  const move* const before = search_previous_move ? search_previous_move(b) : nullptr;
  if (!before || !(before->move_type & CAPTURE)) return;
  const move& played = *before;
  int best = -1, second = -1;
  for (int i = 0; i < static_cast<int>(list.size()); i++)
    if (list[i].score != ILLEGAL && (best < 0 || list[i].score > list[best].score)) best = i;
  for (int i = 0; i < static_cast<int>(list.size()); i++)
    if (i != best && list[i].score != ILLEGAL && (second < 0 || list[i].score > list[second].score))
      second = i;
  if (second < 0) return;
  const root_move_entry& bm = list[best];
  const root_move_entry& sm = list[second];
  if (bm.score - sm.score <= 200) return;
  const bool takes_back = (bm.move_type & CAPTURE) && played.to_square >= 0 &&
                          played.to_square < 64 && bm.to_bit == square_bit[played.to_square];
  if (!takes_back && bm.score >= 100) return;
  recapture_flag = 1;
  if (thinking()) {
    std::printf("recapture\n");
    write_log("recapture");
  }
}

}  // namespace

void print_final_thinking_line(board* b, const move& m) {
  if (!post_enabled || shown_depth == 0 || same_move(m, shown_first)) return;
  int score = 0;
  const pv_line* line = kept_root_line(b, m, &score);
  if (!line) return;
  print_line(b, shown_depth, score, m, line);
  shown_first = m;
}

int mate_in_moves(int score) {
  if (score > KING_CAPTURE_SCORE) return std::max(1, (MATE_SCORE - score + 1) / 2);
  if (score < -KING_CAPTURE_SCORE) return -std::max(1, (MATE_SCORE + score + 1) / 2);
  return 0;
}

int protocol_score(int score) {
  const int mate = mate_in_moves(score);
  if (mate > 0) return 100000 + mate;
  if (mate < 0) return -100000 + mate;
  return score;
}

int aspiration_transition(int state, bool fail_low, bool fail_high) {
  static constexpr int on_low[8] = {0, 2, 3, 0, 0, 7, 4, 3};
  static constexpr int on_high[8] = {0, 5, 7, 4, 0, 6, 0, 6};
  if (state < 1 || state > 7) return 0;
  return fail_low ? on_low[state] : fail_high ? on_high[state] : 0;
}

void aspiration_widen(aspiration_window* w, int new_state, int score) {
  w->low50 -= 15;
  w->high50 += 15;
  w->low100 -= 20;
  w->high100 += 20;
  switch (new_state) {
    case 2:
      w->beta = w->alpha + 1;
      w->alpha = score - 100 + w->low100;
      break;
    case 3:
      w->alpha = -MATE_SCORE;
      break;
    case 4:
      w->alpha = -MATE_SCORE;
      w->beta = MATE_SCORE;
      break;
    case 5:
      w->alpha = w->beta - 1;
      w->beta = score + 100 + w->high100;
      break;
    case 6:
      w->beta = MATE_SCORE;
      break;
    case 7:
      w->alpha = std::min(w->alpha, w->start_alpha);
      w->beta = std::max(w->beta, w->start_beta);
      break;
  }
}

void aspiration_next_depth(aspiration_window* w, int score) {
  w->alpha = score - 50 + w->low50;
  w->beta = score + 50 + w->high50;
  w->start_alpha = w->alpha;
  w->start_beta = w->beta;
}

int iterative_deepening(board* b, root_move_entry* caller_list, int count, int depth_limit,
                        int mode, int* depth_reached, int64_t* nodes_last_depth,
                        int64_t* nodes_earlier_depth, int left_book) {
  // 1. Helpers left unwinding by the last search are idle; private copy of
  // the list; fresh history.
  wait_for_helpers();
  // A weakened level searches the same part of the tables whatever Hash is,
  // so that the setting cannot change its play; the limit stays until the
  // next search, as the line and the move to predict are read after this one.
  limit_hash_tables(search_strength.nodes ? STRENGTH_TRANSPOSITIONS : 0);
  search_start_ms = now_ms();
  std::vector<root_move_entry> list(caller_list, caller_list + (count > 0 ? count : 0));
  std::vector<uint8_t> searched_mark(list.size());
  // Each root move's line from its last search in this depth.
  std::vector<pv_line> move_lines(list.size());
  forget_root_lines();
  shown_depth = 0;
  clear_history_table();
  iteration_counter = 2;
  search_aborted = 0;
  best_so_far = -MATE_SCORE;
  recapture_flag = 0;  // the last search's flag must not cut this one's depth 2

  // 2. Budget.
  allocate_time(b, mode, left_book);

  // 3. Mode and per-depth counters.
  search_state = mode == MODE_THINK              ? SEARCH_THINKING
                 : mode == MODE_FIND_PONDER_MOVE ? SEARCH_FINDING_PONDER_MOVE
                 : mode == MODE_ANALYZE          ? SEARCH_ANALYZING
                                                 : SEARCH_PONDERING;
  depth_researches = 0;
  depth_fail_lows = 0;

  // 4. Root in check. The helper threads search the same root until this
  // search ends.
  const bool root_in_check = in_check(b, b->side_to_move);
  if (analysing()) {
    root_legal_moves = count_legal(b, list);
    root_move_now = list.empty() ? move{} : root_move(b, list[0]);
  }

  // Several lines: exact scores for the best `lines` moves, so no aspiration.
  // The move to predict needs one.
  const int lines = mode == MODE_FIND_PONDER_MOVE ? 1 : std::clamp(multi_pv, 1, MULTI_PV_MAX);
  top_scores top;
  top.lines = static_cast<size_t>(lines);
  // A weakened level is one player's search: its node limit counts the main
  // thread only, and helpers would make it play stronger than its level.
  if (!search_strength.nodes) start_helpers(b, list.data(), static_cast<int>(list.size()), depth_limit);

  // 5. Depth 2 with the full window (depth 1 when that is the limit).
  int depth = depth_limit < 2 ? 1 : 2;
  aspiration_window w{-MATE_SCORE, MATE_SCORE, -MATE_SCORE, MATE_SCORE, 0, 0, 0, 0};
  int& alpha = w.alpha;
  int& beta = w.beta;
  int draw_counter = -2;
  int completed = 0;
  int64_t nodes_last = 0, nodes_earlier = 0, nodes_previous_depth = 0;
  *nodes_last_depth = 0;
  *nodes_earlier_depth = 0;
  moves_searched_last_pass = count;
  moves_searched_this_pass = 0;
  bool first_pass = true;
  bool aborted = false;
  const bitboard push_ranks = second_rank[WHITE] | second_rank[BLACK];
  const int side = b->side_to_move;

  for (;;) {
    int state = 1;
    thread_state.sel_depth = 0;
    uint32_t pass_start_nodes = thread_state.nodes_searched;
    // A helper that completes this depth first, before or while the main
    // thread searches it, hands the main thread its pass (one line only: a
    // helper scores no further lines).
    helper_pass_wanted = lines == 1 && helpers_running() ? depth : INT_MAX;
    bool helper_pass = helper_pass_ready();
    // Passes of this depth until the window holds the score.
    while (!helper_pass) {
      // Start of a pass.
      previous_best = best_so_far;
      best_so_far = -MATE_SCORE;
      std::fill(searched_mark.begin(), searched_mark.end(), 0);
      if (!first_pass) moves_searched_last_pass = moves_searched_this_pass;
      first_pass = false;
      moves_searched_this_pass = 0;
      pass_start_nodes = thread_state.nodes_searched;
      if (depth > 2) check_recapture(b, list);
      if (lines > 1) {
        alpha = -MATE_SCORE;
        beta = MATE_SCORE;
        top.clear();
      }
      const int pass_alpha = alpha;

      for (size_t taken = 0; taken < list.size(); taken++) {
        // 1. The unmarked move with the highest score.
        int pick = -1;
        for (size_t i = 0; i < list.size(); i++)
          if (!searched_mark[i] && (pick < 0 || list[i].score > list[pick].score))
            pick = static_cast<int>(i);
        if (pick < 0) fatal_exit("BEST == -1\n", "BEST == -1");
        root_move_entry& entry = list[pick];

        // 2. What the move is.
        move m = root_move(b, entry);
        const int good = piece_history_good_value(side, m.moving_piece, m.to_square);
        const int bad = piece_history_bad_value(side, m.moving_piece, m.to_square);
        const bool push = m.moving_piece == PAWN && (entry.to_bit & push_ranks);

        if (analysing()) root_move_now = m;
        if (search_root_move) search_root_move(b, depth, m, static_cast<int>(taken) + 1);

        // 3. Make it; the enemy king attacked now means the move gives check.
        make_move(b, &m, depth);
        const bool check = in_check(b, b->side_to_move);

        // 4. Search it. A search as a PV node leaves the move's line in row 1.
        move scratch{};
        int v;
        bool child_line = false;
        if (depth < 2) {
          // One ply: the replies are captures only.
          v = -quiescence(b, -beta, -alpha, 1, 0);
        } else if (taken == 0 || (lines > 1 && moves_searched_this_pass < lines)) {
          pv_clear(&thread_state.pv, 1);
          child_line = true;
          v = -alpha_beta(b, -beta, -alpha, depth - 1, 1, 1, 0, 0, 0, 1, &scratch);
        } else {
          if (!root_in_check && depth > 2 && !(m.move_type & (CAPTURE | PROMOTION_MASK)) &&
              !push && !check && moves_searched_this_pass >= 14 && good < bad && bad >= 10)
            v = -alpha_beta(b, -alpha - 1, -alpha, depth - 2, 1, 1, 0, 0, 0, 0, &scratch);
          else
            v = alpha + 1;
          if (v > alpha && v != -ILLEGAL) {
            v = -alpha_beta(b, -alpha - 1, -alpha, depth - 1, 1, 1, 0, 0, 0, 0, &scratch);
            if (v > alpha && v != -ILLEGAL) {
              pv_clear(&thread_state.pv, 1);
              child_line = true;
              v = -alpha_beta(b, -beta, -alpha, depth - 1, 1, 1, 0, 0, 0, 1, &scratch);
            }
          }
        }

        // 5. Unmake it.
        unmake_move(b, &m, depth);
        if (search_aborted) {
          if (search_aborted == SEARCH_TAKES_HELPER_PASS)
            helper_pass = true;
          else
            aborted = true;
          break;
        }
        pv_root_line(thread_state.pv, m, child_line, &move_lines[pick]);

        // 6. Its score.
        if (v == -ILLEGAL) {
          entry.score = ILLEGAL;
        } else {
          entry.score = v;
          moves_searched_this_pass++;
          // A new best move inside the window, shown at once in an analysis.
          if (taken > 0 && v > best_so_far && v > pass_alpha && v < beta && post_enabled &&
              analysing() && lines == 1)
            print_line(b, depth, v, m, &move_lines[pick]);
          if (v > best_so_far) best_so_far = v;
          // A weakened level wants exact scores of the moves near the best too.
          if (lines > 1) {
            int bound = 0;
            if (top.add(v, &bound) && bound - 1 - search_strength.margin > alpha)
              alpha = bound - 1 - search_strength.margin;
          } else if (v - 1 - search_strength.margin > alpha) {
            alpha = v - 1 - search_strength.margin;
          }
        }

        // 7. Done with it; a fail high ends the pass.
        searched_mark[pick] = 1;
        if (best_so_far >= beta) break;
      }
      if (aborted || helper_pass) break;

      // Aspiration: move to the next state or finish the depth.
      const int score = best_so_far;
      const bool fail_low = score <= alpha;
      const bool fail_high = !fail_low && score >= beta;
      const int next = aspiration_transition(state, fail_low, fail_high);
      if (next == 0) break;
      if (thinking()) std::printf(fail_low ? "Failed low " : "Failed high ");
      if (fail_low) depth_fail_lows++;
      if (thinking()) std::printf("(state => %d)\n", next);
      depth_researches++;
      aspiration_widen(&w, next, score);
      state = next;
    }
    if (aborted) break;
    if (helper_pass) {
      // The helper's scores stand for the whole list, its depth for ours.
      search_aborted = 0;
      helper_passes_taken++;
      depth = take_helper_pass(list.data(), move_lines.data(), static_cast<int>(list.size()));
      draw_counter = -depth;
      best_so_far = -MATE_SCORE;
      moves_searched_this_pass = 0;
      for (const root_move_entry& e : list)
        if (e.score != ILLEGAL) {
          moves_searched_this_pass++;
          best_so_far = std::max(best_so_far, e.score);
        }
    }

    // Completed depth.
    // 1. Window of the next depth.
    completed = depth;
    aspiration_next_depth(&w, best_so_far);
    w.alpha -= search_strength.margin;
    w.start_alpha = w.alpha;

    // 2. Clocks and counters.
    iteration_start = now_ms();
    const int64_t pass_nodes = static_cast<uint32_t>(thread_state.nodes_searched - pass_start_nodes);
    nodes_earlier = nodes_previous_depth;
    nodes_previous_depth = nodes_last;
    nodes_last = pass_nodes;
    *nodes_last_depth = nodes_last;
    *nodes_earlier_depth = nodes_earlier;
    // The depth after the one completed, also when a helper's pass skipped some.
    iteration_counter = std::max(iteration_counter + 1, depth + 1);
    depth_researches = 0;
    depth_fail_lows = 0;

    // 3. Progress, with the lines of this depth.
    keep_root_lines(b, move_lines.data(), list.data(), static_cast<int>(list.size()));
    if (thinking()) std::printf("depth = %d\n", depth);
    if (post_enabled) print_thinking_lines(depth, list, lines, b);
    if (search_depth_report) search_depth_report(b, depth, best_so_far, list.data(), static_cast<int>(list.size()));

    // 4. The caller sees the scores of completed depths only.
    for (size_t i = 0; i < list.size(); i++) caller_list[i] = list[i];

    // 5. Time; an analysis has none.
    if (search_state != SEARCH_PONDERING && !analysing() && iteration_time_stop()) break;
    if (!analysing() && strength_nodes_spent(true)) break;

    // 6. Other reasons to stop.
    if (b->fifty_move_countdown + draw_counter <= 0 && best_so_far == 0) break;
    // A mate ends the search once the depth covers its length in plies:
    // a shallower search may have missed a shorter mate or a defence.
    if ((best_so_far < -MATE_BOUND || best_so_far > MATE_BOUND) &&
        depth >= MATE_SCORE - (best_so_far < 0 ? -best_so_far : best_so_far))
      break;
    // An analysis shows the line of a forced move too.
    if (moves_searched_this_pass < 2 && !root_list_cut && !analysing()) break;
    if (depth >= depth_limit) break;

    // 7. Next depth.
    draw_counter--;
    depth++;
    if (search_aborted) {
      aborted = true;
      break;
    }
  }

  // End of the call: the helpers are told to stop, but the move does not
  // wait for them (a helper the system has not run yet would hold it up).
  stop_helpers();
  // 1. The unfinished depth was thought in vain.
  if (aborted && thinking()) {
    std::printf("Search aborted.\n");
    aborted_searches++;
    // Saturating: an analysis session can stop searches for weeks.
    vain_thinking_ms = static_cast<int>(std::min<int64_t>(
        INT32_MAX, static_cast<int64_t>(vain_thinking_ms) + elapsed_since(iteration_start)));
  }

  // 2. Time and speed of this search.
  const int32_t elapsed = elapsed_since(engine_clock_start);
  if (thinking()) {
    const int64_t nodes = nodes_all_threads();
    std::printf("Elapsed time: ");
    format_duration(elapsed);
    std::printf("\nSearch speed: ");
    print_node_rate(nodes, elapsed);
    std::printf("\n");
    total_search_ms += elapsed;
    total_nodes += nodes;
  }

  // 3. The game's thinking time.
  game_time_used += elapsed;

  // 4. Refutations of this search grow old.
  next_refutation_age();

  // 5. Reset for the next search.
  b->capture_bonus[WHITE] = 0;
  b->capture_bonus[BLACK] = 0;
  search_aborted = 0;
  if (thinking()) {
    thinking_searches++;
    depth_total += completed;
    std::printf("Ply = %d\n", completed);
  }

  // 6. Result.
  *depth_reached = completed;
  if (!(search_state & (SEARCH_ABORTED | SEARCH_PONDERING))) search_state |= SEARCH_COMPLETED;
  return search_state;
}

#include "search/report.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/log.h"
#include "base/settings.h"
#include "board/legal.h"
#include "board/makemove.h"
#include "board/tables.h"
#include "eval/eval_thread.h"
#include "eval/pawns.h"
#include "search/hash.h"
#include "search/root.h"
#include "search/search.h"
#include "search/state.h"
#include "search/stats.h"
#include "search/strength.h"
#include "search/threads.h"
#include "search/time.h"

namespace {

// A rate whose denominator is 0 prints as 0.
double ratio(double num, double den) { return den == 0 ? 0.0 : num / den; }


void print_statistics() {
  // 1, 2. This search.
  std::printf("Visited nodes            : tot=%d, q=%d\n", counter_value(nodes_all_threads()),
              counter_value(thread_state.quiescence_nodes));
  std::printf("Futility pruned moves    : %d\n", counter_value(thread_state.futility_pruned));
  std::printf("\n");

  // 3. Speed of all thinking searches.
  std::printf("Average search speed     : abs=");
  print_node_rate(total_nodes, static_cast<int32_t>(total_search_ms));
  if (ponder_enabled) {
    std::printf(", eff=");
    print_node_rate(total_nodes, static_cast<int32_t>(total_search_ms - well_used_ponder_ms));
  }
  std::printf("\n");

  // 4 .. 8. Rates.
  std::printf("Hash rate                : norm=%4.2f%%, pawn=%4.2f%%\n",
              100 * ratio(static_cast<double>(hash_useful_total), static_cast<double>(hash_probes_total)),
              100 * ratio(eval_state.pawn_hash_hits, eval_state.pawn_hash_probes));
  std::printf("Cutoff rate              : %4.2f%%\n",
              100 * ratio(static_cast<double>(thread_state.first_move_cutoffs), static_cast<double>(thread_state.beta_cutoffs)));
  std::printf("Nullmove rate            : %4.2f%%\n",
              100 * ratio(static_cast<double>(thread_state.null_move_cutoffs), static_cast<double>(thread_state.null_move_tries)));
  std::printf("Late move reduction rate : %4.2f%%\n",
              100 * ratio(static_cast<double>(thread_state.lmr_accepted), static_cast<double>(thread_state.lmr_tries)));
  std::printf("Avg. depth               : %4.2f\n", ratio(depth_total, thinking_searches));

  // 9. Pondering guesses.
  if (ponder_enabled) {
    const int guesses = successful_predictions + failed_predictions;
    std::printf("Predictions              : %4.2f (%d/%d)\n", ratio(successful_predictions, guesses),
                successful_predictions, guesses);
  }

  // 10. Growth per ply: the square root of the growth over two plies.
  double growth = 0;
  if (ebf_nodes_earlier != 0) {
    const double x = static_cast<double>(ebf_nodes_last) / static_cast<double>(ebf_nodes_earlier);
    growth = 10;
    for (int i = 0; i < 10; i++) growth = (growth + x / growth) / 2;
  }
  std::printf("Eff. branching factor    : %4.2f\n", growth);

  // 11 .. 13. Time.
  std::printf("Vain thinking            : ");
  format_duration(vain_thinking_ms);
  std::printf("\n");
  if (ponder_enabled) {
    std::printf("Well used pondering time : ");
    format_duration(well_used_ponder_ms);
    std::printf("\n");
  }
  std::printf("Aborts                   : %4.2f%%\n", 100 * ratio(aborted_searches, thinking_searches));
}

}  // namespace

int search_report(board* b, root_move_entry* list, int count, move* chosen, int quiet,
                  int64_t nodes_last_depth, int64_t nodes_earlier_depth) {
  // 1. Totals.
  hash_probes_total += thread_state.hash_probes;
  hash_useful_total += static_cast<uint64_t>(thread_state.hash_cutoffs) + thread_state.hash_move_hits + thread_state.hash_bound_hits +
                       thread_state.hash_null_hints;
  if (nodes_last_depth != 0 && nodes_earlier_depth != 0) {
    ebf_nodes_last += nodes_last_depth;
    ebf_nodes_earlier += nodes_earlier_depth;
  }

  // 2. Statistics.
  if (!quiet) print_statistics();

  // 3. Usable moves. A search stopped before its first depth leaves the
  // illegal entries unmarked, so every entry is checked here.
  for (int i = 0; i < count; i++) {
    if (list[i].score == KING_CAPTURE_SCORE) continue;
    move m = root_entry_move(list[i]);
    if (!is_legal_move(&m, b)) list[i].score = KING_CAPTURE_SCORE;
  }
  hashing_enabled = 0;
  int best = -1;
  for (int i = 0; i < count; i++)
    if (list[i].score != KING_CAPTURE_SCORE && (best < 0 || list[i].score > list[best].score))
      best = i;
  if (best < 0) fatal_exit("ERROR, NO LEGAL MOVE FOUND!\n", "ERROR, NO LEGAL MOVE FOUND!");

  // 4. The usable moves of the best score, in list order.
  std::vector<int> tied;
  for (int i = 0; i < count; i++)
    if (list[i].score == list[best].score) tied.push_back(i);

  int pick = tied[0];
  int value = list[pick].score;
  if (search_strength.spread > 0) {
    // A weakened level draws among the moves near the best instead.
    pick = strength_draw(list, count, search_strength);
    value = list[pick].score;
  } else if (tied.size() > 1 && !(search_state & SEARCH_ABORTED)) {
    // A search stopped by a command answers at once: no re-scoring then.
    // 6. Score the tied moves again one ply deep and draw among the best.
    search_aborted = 0;
    thread_state.last_poll_nodes = thread_state.nodes_searched;
    std::vector<int> rescored(tied.size());
    size_t done = 0;
    for (; done < tied.size(); done++) {
      move m = root_entry_move(list[tied[done]]);
      fill_undo(b, &m);
      move scratch{};
      make_move(b, &m, 2);
      rescored[done] = -alpha_beta(b, -MATE_SCORE, MATE_SCORE, 1, 1, 1, 0, 0, 0, 1, &scratch);
      unmake_move(b, &m, 2);
      if (search_aborted) break;
    }
    // The clock or input may stop the re-scoring: the move it stopped in has
    // no new score, and the draw is among the best of those scored before it.
    search_aborted = 0;
    std::vector<int> winners;
    if (done == 0) {
      winners = tied;
    } else {
      int top = rescored[0];
      for (size_t k = 0; k < done; k++) top = std::max(top, rescored[k]);
      for (size_t k = 0; k < done; k++)
        if (rescored[k] == top) winners.push_back(tied[k]);
      value = top;
    }
    pick = winners[random_index(static_cast<int>(winners.size()) - 1)];
  }

  // 7. The chosen move; the list is done with.
  const move m = root_entry_move(list[pick]);
  chosen->from_square = m.from_square;
  chosen->to_square = m.to_square;
  chosen->moving_piece = m.moving_piece;
  chosen->move_type = m.move_type;
  free_root_move_list(list);
  hashing_enabled = 1;

  // 8. Value.
  if (!quiet) std::printf("Value = %d\n", value);
  return value;
}

void print_node_rate(int64_t nodes, int32_t ms) {
  if (ms == 0) {
    std::printf("inf");
    return;
  }
  const int64_t r = static_cast<int64_t>(static_cast<double>(nodes) / (ms / 1000.0));
  if (r < 1000)
    std::printf("%lldNPS", static_cast<long long>(r));
  else if (r < 10000)
    std::printf("%3.2fkNPS", r / 1000.0);
  else if (r < 100000)
    std::printf("%4.2fkNPS", r / 1000.0);
  else if (r < 1000000)
    std::printf("%5.2fkNPS", r / 1000.0);
  else if (r < 10000000)
    std::printf("%3.2fmegaNPS", r / 1000000.0);
  else
    std::printf("%4.2fmegaNPS", r / 1000000.0);
}

int random_index(int n) {
  return static_cast<int>((n + 1) * (std::rand() * (1.0 / 2147483648.0)));
}

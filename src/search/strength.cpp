/*
 * Weakens the engine to a chosen level in two ways: a node limit ends the search early, and a
 * weighted draw may pick a root move slightly below the best. The level becomes a profile by
 * interpolation, which is in force from strength_search_begin to strength_search_done. Around a
 * search on the opponent's time, the tables and move-ordering memory can be copied and later put
 * back, so the order is save, search, then keep or restore.
 */
#include "search/strength.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "search/hash.h"
#include "search/iterate.h"
#include "search/picker.h"
#include "search/root.h"
#include "search/stats.h"
#include "search/thread.h"
#include "search/threads.h"
#include "search/time.h"

int strength_elo = 0;
strength_profile search_strength{};

namespace {

// Levels between two anchors are interpolated: the node limit geometrically
// (strength grows with the logarithm of the nodes), margin and spread
// linearly. Levels below the first anchor continue the line of the first two.
// Fitted by matches against Stockfish's levels (scripts/calibrate.py).
struct anchor {
  int elo;
  double nodes;
  int margin;
  int spread;
  int choices;
};
constexpr anchor ANCHORS[] = {
    {1350, 12000, 104, 40, 4},
    {1500, 34000, 84, 29, 4},
    {1700, 47000, 67, 19, 3},
    {1900, 400000, 15, 5, 2},
    {STRENGTH_TOP, 1000000, 0, 0, 2},
};
constexpr int ANCHOR_COUNT = sizeof ANCHORS / sizeof ANCHORS[0];

}  // namespace

// Level 1600 lies halfway between the anchors 1500 and 1700, so f is 0.5: about 39,975 nodes,
// margin 75.5 rounded to 76, spread 24, choices 3.5 rounded to 4. Level 1000 uses the first two
// anchors with f = -2.33, which gives about 1,056 nodes and margin 151. A level out of range gets
// the zero profile, meaning no weakening.
strength_profile strength_profile_for(int elo) {
  strength_profile p;
  if (elo < STRENGTH_LOW || elo >= STRENGTH_TOP) return p;
  int i = 0;
  while (i + 2 < ANCHOR_COUNT && elo >= ANCHORS[i + 1].elo) i++;
  const anchor& lo = ANCHORS[i];
  const anchor& hi = ANCHORS[i + 1];
  const double f = static_cast<double>(elo - lo.elo) / (hi.elo - lo.elo);
  p.nodes = static_cast<uint32_t>(lo.nodes * std::pow(hi.nodes / lo.nodes, f));
  p.margin = static_cast<int>(std::lround(lo.margin + f * (hi.margin - lo.margin)));
  p.spread = static_cast<int>(std::lround(lo.spread + f * (hi.spread - lo.spread)));
  p.choices = static_cast<int>(std::lround(lo.choices + f * (hi.choices - lo.choices)));
  // Just below the top the spread rounds to 0; the draw would be a plain choice.
  if (p.spread < 1) p.spread = 1;
  return p;
}

void strength_search_begin(int mode) {
  search_strength = strength_profile_for(strength_elo);
  if (mode == MODE_FIND_PONDER_MOVE) {
    // The opponent's likely move is the best one found; only the effort is limited.
    search_strength.margin = 0;
    search_strength.spread = 0;
  }
}

void strength_search_done() { search_strength = strength_profile{}; }

bool strength_nodes_spent(bool after_depth) {
  const uint32_t limit = search_strength.nodes;
  if (limit == 0 || iteration_counter < 3) return false;
  // With a limit of 12000, the check after a depth stops from 6000 nodes on, the one inside a
  // depth from 12000.
  return thread_state.nodes_searched >= (after_depth ? limit / 2 : limit);
}

int strength_draw(const root_move_entry* list, int count, const strength_profile& p) {
  // The usable moves within the margin, best first (list order on equal scores).
  std::vector<int> index;
  for (int i = 0; i < count; i++)
    if (list[i].score != KING_CAPTURE_SCORE) index.push_back(i);
  if (index.empty()) return -1;
  std::stable_sort(index.begin(), index.end(),
                   [list](int a, int c) { return list[a].score > list[c].score; });
  // Leaves before rand() is called, so an undrawn choice does not advance the random sequence.
  if (p.spread <= 0) return index[0];
  const int top = list[index[0]].score;
  // The best move is in from the start; as the list is sorted, the first score outside the margin
  // ends the candidates.
  size_t n = 1;
  const size_t choices = static_cast<size_t>(std::max(1, p.choices));
  while (n < index.size() && n < choices && list[index[n]].score >= top - p.margin) n++;
  index.resize(n);
  std::vector<double> weight(n);
  double total = 0;
  // With spread 40, scores 50, 40 and -50 weigh 1, 0.78 and 0.08, so they are drawn about 54, 42
  // and 4 times in 100.
  for (size_t k = 0; k < n; k++) {
    weight[k] = std::exp(-static_cast<double>(top - list[index[k]].score) / p.spread);
    total += weight[k];
  }
  // Scales rand() to the range from 0 up to total, given a RAND_MAX of 2147483647. The loop then
  // walks the weights: with those above, r = 1.2 passes the first, leaves 0.2 and takes the
  // second.
  double r = std::rand() * (1.0 / 2147483648.0) * total;
  for (size_t k = 0; k < n; k++) {
    if (r < weight[k]) return index[k];
    r -= weight[k];
  }
  return index[n - 1];  // rounding at the very end of the range
}

namespace {

// What strength_save_memory copied; held until kept or restored.
struct level_memory {
  bool held = false;
  std::vector<tt_slot> transpositions;
  std::vector<refutation_slot> refutations;
  uint8_t age = 0;
  std::vector<killer_entry> killers;
  uint32_t piece_good[2][16][64];
  uint32_t piece_bad[2][16][64];
};
level_memory memory;

size_t level_transpositions() { return std::min<size_t>(STRENGTH_TRANSPOSITIONS, transposition_entries); }
size_t level_refutations() {
  return std::min<size_t>(STRENGTH_TRANSPOSITIONS / 8, refutation_entries);
}

}  // namespace

void strength_save_memory() {
  // An older copy is dropped even at full strength, or a later restore would bring back outdated
  // tables.
  memory.held = false;
  if (!strength_profile_for(strength_elo).nodes) return;
  // Helpers still unwinding may write to the shared tables, so they must be idle before the copy,
  // and likewise before the restore.
  wait_for_helpers();
  memory.transpositions.assign(transposition_table, transposition_table + level_transpositions());
  memory.refutations.assign(refutation_table, refutation_table + level_refutations());
  memory.age = refutation_age.load();
  memory.killers.assign(thread_state.killer_table, thread_state.killer_table + thread_state.killer_table_size);
  std::memcpy(memory.piece_good, thread_state.piece_history_good, sizeof memory.piece_good);
  std::memcpy(memory.piece_bad, thread_state.piece_history_bad, sizeof memory.piece_bad);
  memory.held = true;
}

void strength_keep_memory() { memory.held = false; }

void strength_restore_memory() {
  if (!memory.held) return;
  // Released before the size check: a copy that no longer fits is given up for good, and a second
  // restore does nothing.
  memory.held = false;
  // The tables or the killers were resized meanwhile: nothing to put back.
  if (memory.transpositions.size() != level_transpositions() ||
      memory.refutations.size() != level_refutations() ||
      memory.killers.size() != static_cast<size_t>(thread_state.killer_table_size))
    return;
  wait_for_helpers();
  std::copy(memory.transpositions.begin(), memory.transpositions.end(), transposition_table);
  std::copy(memory.refutations.begin(), memory.refutations.end(), refutation_table);
  refutation_age = memory.age;
  std::copy(memory.killers.begin(), memory.killers.end(), thread_state.killer_table);
  std::memcpy(thread_state.piece_history_good, memory.piece_good, sizeof memory.piece_good);
  std::memcpy(thread_state.piece_history_bad, memory.piece_bad, sizeof memory.piece_bad);
}

// Skill 7 gives 1000 + 7 * 1000 / 20 = 1350; skill 20 reaches 2000 and is answered as 0. Values
// outside the scale are clamped to its ends.
int strength_for_skill(int skill) {
  const int elo = STRENGTH_LOW + std::clamp(skill, 0, SKILL_TOP) * (STRENGTH_TOP - STRENGTH_LOW) / SKILL_TOP;
  return elo >= STRENGTH_TOP ? 0 : elo;
}

bool read_strength(const char* text, int* elo) {
  const char* p = text;
  while (*p == ' ' || *p == '\t') p++;
  // Refuses a sign, which strtol would accept.
  if (*p < '0' || *p > '9') return false;
  // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would reject
  // a good number.
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(p, &end, 10);
  while (*end == ' ' || *end == '\t') end++;
  // Rejects "1500x" and "999"; *elo is then left untouched.
  if (errno == ERANGE || *end != '\0' || v < STRENGTH_LOW || v > STRENGTH_TOP) return false;
  *elo = static_cast<int>(v);
  return true;
}

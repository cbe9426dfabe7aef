#include "search/time.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "base/log.h"
#include "search/iterate.h"
#include "search/state.h"
#include "search/stats.h"
#include "search/strength.h"

int engine_time = 300000;
int opponent_time = 300000;
int base_time = 300000;
int moves_per_session = 40;
int moves_to_go = 0;
int increment = 0;
int timectrl = 1;
int fixed_time = 0;
int fixed_move_time = 1000;
int opponent_flag_ends_search = 0;
int announce_budget = 1;
int own_move_time = 0;

int32_t engine_clock_start = -1;
int32_t opponent_clock_start = -1;
int32_t engine_charge_start = -1;
int32_t iteration_start = -1;
int64_t game_time_used = 0;
int64_t game_time_budget = 0;

int time_per_move = 1000;
int max_time = 0;

namespace {

int saved_engine_time = 300000;
// Whether the search was allocated under the low-clock rule, and its hard limit.
bool low_clock = false;
// The hard limit the allocation set; a ponder hit measures it from the hit.
int allocated_max_time = 0;
int64_t saved_game_time_budget = 0;
int64_t saved_game_time_used = 0;

// A steady clock: a clock the system can step would make the engine overrun
// or flag.
int64_t steady_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

clock_source current_clock = steady_ms;

int clamp_to_int(int64_t v) {
  return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// The lesser of 6t and half the engine's clock.
int hard_limit(int64_t t, int own) { return clamp_to_int(std::min<int64_t>(6 * t, own / 2)); }

// Elapsed time of the clock that runs during the current search.
int32_t search_elapsed() {
  if (search_state == SEARCH_FINDING_PONDER_MOVE) return elapsed_since(opponent_clock_start);
  return elapsed_since(engine_clock_start);
}

// An obvious recapture needs only a third of the budget. Compared in
// integers so the x87 and SSE builds agree on the boundary.
bool recapture_stop(int32_t elapsed) {
  return recapture_flag && time_per_move > 700 && 100LL * elapsed >= 33LL * time_per_move;
}

// Under LOW_CLOCK_MS the budget is a share of the clock after a reserve. A
// conventional control shares it over the moves left in the period; the normal
// budget of an incremental or whole-game control already follows the clock, so
// it stays (time saved on earlier moves is not carried then). Never more than a
// quarter of what is left.
int64_t low_clock_budget(const board* b, int64_t t, int own) {
  const int64_t left = std::max(0, own - LOW_CLOCK_RESERVE_MS);
  if (timectrl == 1) {
    const int session = std::max(1, moves_per_session);
    const int moves_left = moves_to_go > 0 ? moves_to_go
                                           : session - (std::max(0, b->half_move_number) / 2) % session;
    return std::clamp<int64_t>(std::min<int64_t>(t, left / std::max(4, moves_left + 2)), 0, left);
  }
  return std::clamp<int64_t>(std::min(t, left / 4), 0, left);
}

}  // namespace

int32_t now_ms() {
  const int32_t t = static_cast<int32_t>(static_cast<uint32_t>(current_clock()));
  return t == -1 ? 0 : t;  // -1 marks a stopped clock
}

int32_t elapsed_since(int32_t start) {
  if (start == -1) return 0;
  return static_cast<int32_t>(static_cast<uint32_t>(now_ms()) - static_cast<uint32_t>(start));
}

void set_clock_source(clock_source source) { current_clock = source ? source : steady_ms; }

void start_engine_clock() {
  saved_engine_time = engine_time;
  saved_game_time_budget = game_time_budget;
  saved_game_time_used = game_time_used;
  engine_clock_start = now_ms();
  engine_charge_start = engine_clock_start;
  iteration_start = engine_clock_start;
}

// A clock holds no time below zero.
void stop_engine_clock() {
  engine_time = std::max(0, clamp_to_int(static_cast<int64_t>(engine_time) -
                                         elapsed_since(engine_charge_start)));
  engine_clock_start = -1;
  engine_charge_start = -1;
}

void charge_engine_from_now() {
  if (engine_clock_start != -1) engine_charge_start = now_ms();
}

void charge_engine_nothing() { engine_charge_start = -1; }

void start_opponent_clock() { opponent_clock_start = now_ms(); }

void stop_opponent_clock() {
  opponent_time = std::max(0, clamp_to_int(static_cast<int64_t>(opponent_time) -
                                           elapsed_since(opponent_clock_start)));
  opponent_clock_start = -1;
}

void set_engine_time(int ms) {
  engine_time = ms;
  saved_engine_time = ms;
}

void restore_engine_clock() {
  engine_time = saved_engine_time;
  game_time_budget = saved_game_time_budget;
  game_time_used = saved_game_time_used;
}

void allocate_time(const board* b, int mode, int left_book) {
  if (mode == MODE_ANALYZE) {
    // Never stopped by a clock; the game's clocks and saved time stay as they are.
    low_clock = false;
    time_per_move = max_time = INT32_MAX;
    return;
  }
  const int own = engine_time;
  const int opp = opponent_time;
  int64_t t;
  if (own_move_time != 0 && mode == MODE_THINK) {
    low_clock = false;
    // No clock is a day: a bound that a clock that jumps still passes.
    t = own_move_time < 0 ? MAX_CLOCK_MS : own_move_time;
    max_time = static_cast<int>(t);
    allocated_max_time = max_time;
    time_per_move = static_cast<int>(t);
    if (own_move_time > 0 && announce_budget) {
      std::printf("time per move: ");
      format_duration(time_per_move);
      std::printf("\n");
    }
    return;
  }
  // Short of time: a share of the clock (5a); no saved time is carried in an
  // incremental control, where the saving of a whole game would drain the clock.
  low_clock = !fixed_time && own < LOW_CLOCK_MS && mode != MODE_FIND_PONDER_MOVE;
  // 64-bit so that extreme settings (a huge increment) cannot overflow.
  if (fixed_time) {
    // 1. Fixed time per move.
    t = fixed_move_time;
    max_time = hard_limit(t, own);
  } else {
    // 2. Budget by time control.
    if (timectrl == 1)
      t = static_cast<int64_t>(static_cast<double>(base_time) / std::max(1, moves_per_session));
    else if (timectrl == 2)
      t = own / 40 + static_cast<int64_t>(increment);
    else
      t = own / 40;
    max_time = hard_limit(t, own);

    // 3. React to the opponent's clock, never below a quarter of the share
    // (with many moves to go the share is small and own / 120 is not).
    if (mode != MODE_FIND_PONDER_MOVE) {
      const int64_t share = t;
      if (own < opp)
        t -= own / 120;
      else if (own > 2LL * opp && own > 4000)
        t += own / 50;
      else if (own > opp)
        t += own / 120;
      t = std::max(t, share / 4);
    }

    // 4. Carry saved time forward.
    if (mode != MODE_FIND_PONDER_MOVE && (timectrl == 1 || timectrl == 2)) {
      const int64_t old = static_cast<int32_t>(static_cast<uint64_t>(game_time_budget));
      const int64_t used = game_time_used;
      if (timectrl == 1) {
        game_time_budget = (b->half_move_number / 2) * t + t;
        if (used < old) {
          if (old > used + 10000) {
            const int add = static_cast<int>(static_cast<double>(old - used) / 5);
            t += add;
            if (announce_budget) std::printf("Increasing with %d\n", add);
          } else {
            t += old - used;
            if (announce_budget) std::printf("increasing with %d\n", static_cast<int>(old - used));
          }
        }
      } else {
        game_time_budget += t;
        if (used < old && !low_clock) {
          if (announce_budget) std::printf("increasing with %d\n", static_cast<int>(old - used));
          t += old - used;
        }
      }
    }

    // 5. The first search out of book gets more time.
    if (left_book && mode != MODE_FIND_PONDER_MOVE) {
      t = static_cast<int64_t>(t * 1.5);
      max_time = clamp_to_int(static_cast<int64_t>(max_time * 1.5));
      std::printf("Just got out of book, increasing search time.\n");
      write_log("Just got out of book, increasing search time.");
    }
  }

  // 5a. Short of time: a safe share of the clock, the hard limit twice that.
  if (low_clock) {
    t = low_clock_budget(b, t, own);
    max_time = static_cast<int>(std::min<int64_t>(max_time, 2 * t));
  }
  allocated_max_time = max_time;

  // 6. The budget; finding the move to predict gets a tenth.
  time_per_move = clamp_to_int(t);
  if (mode == MODE_FIND_PONDER_MOVE) {
    time_per_move = clamp_to_int(std::max<int64_t>(1, t / 10));
    max_time = std::max(1, max_time / 10);
  }

  // 7. Report it.
  if (!announce_budget) return;
  if (mode == MODE_THINK)
    std::printf("time per move: ");
  else if (mode == MODE_FIND_PONDER_MOVE)
    std::printf("time for finding move to ponder: ");
  else
    std::printf("time to ponder move: ");
  format_duration(time_per_move);
  std::printf("\n");
}

int time_check() {
  const int32_t elapsed = search_elapsed();
  // A weakened level's node limit holds for every search, pondering too, but
  // not for an analysis.
  if (!(search_state & SEARCH_ANALYZING) && strength_nodes_spent(false)) return 1;
  // The opponent's flag has fallen: nothing to think about on its time.
  if (opponent_flag_ends_search && opponent_clock_start != -1 &&
      (search_state & (SEARCH_PONDERING | SEARCH_FINDING_PONDER_MOVE)) &&
      elapsed_since(opponent_clock_start) >= opponent_time)
    return 1;
  // 1. A ponder search or an analysis never stops on time.
  if (search_state == SEARCH_PONDERING || (search_state & SEARCH_ANALYZING)) return 0;
  // 2. Fixed time per move, within the clock's hard limit.
  if (fixed_time) return elapsed > time_per_move || elapsed > max_time;
  // 3. Always finish depth 2.
  if (elapsed <= 1 || iteration_counter < 3) return 0;
  // A weakened level is its nodes, not the machine's speed: the clock only
  // keeps it within the budget, with no stop or extension of its own.
  if (search_strength.nodes) return elapsed > std::min(time_per_move, max_time);
  // 4. Hard limit.
  if (elapsed > max_time) return 1;
  // 5. Obvious recapture.
  if (recapture_stop(elapsed)) return 1;
  // 6. Within twice the budget.
  if (elapsed < 2LL * time_per_move) return 0;
  // 7. The depth is nearly done.
  if (moves_searched_last_pass > 0
          ? 10LL * moves_searched_this_pass > 9LL * moves_searched_last_pass
          : moves_searched_this_pass > 0)
    return 0;
  // 8. Extend while the score needs it.
  return time_extension_check(elapsed);
}

int time_extension_check(int32_t elapsed) {
  const int64_t s = best_so_far;
  const int64_t p = previous_best;
  const int f = depth_fail_lows;
  const bool r = moves_searched_this_pass > 0;
  const int64_t budget = time_per_move;
  const bool reserve = static_cast<int64_t>(elapsed) + 5000 < engine_time;
  // 1. Nothing searched in this pass and no trouble yet.
  if (!r && f < 2) return 1;
  // 2. The score is holding.
  if ((s >= p - 24 && f < 2) || (s > 350 && s >= p - 50)) {
    if (elapsed > 2 * budget) return 1;
    return r ? 0 : 1;
  }
  // 3. The score has dropped.
  if (elapsed < 2.5 * budget && reserve) return 0;
  // 4. A moderate drop.
  if ((s >= p - 67 && f < 2) || s > 550) return r ? 0 : 1;
  // 5. A big drop: up to seven times the budget.
  return elapsed < 7 * budget && reserve ? 0 : 1;
}

int iteration_time_stop() {
  const int32_t elapsed = search_elapsed();
  // 1. Fixed time per move, within the clock's hard limit.
  if (fixed_time) return elapsed > time_per_move || elapsed > max_time;
  // 2. No new depth once half the budget is gone (a short clock has its own
  // budget, set by allocate_time).
  if (elapsed > 1 && iteration_counter >= 3) {
    if (elapsed > max_time) return 1;
    // A weakened level: only its nodes decide the depth (time_check keeps
    // it within the budget).
    if (search_strength.nodes) return elapsed > time_per_move;
    if (recapture_stop(elapsed)) return 1;
    if (elapsed >= time_per_move / 2) return 1;
  }
  return 0;
}

void credit_ponder_time() {
  const int32_t a = elapsed_since(engine_clock_start);
  well_used_ponder_ms += a;
  std::printf("Pondered ");
  format_duration(a);
  std::printf(" on the predicted move; it counts toward this move.\n");
  // The search's clock has run since pondering began, the game's only from now:
  // the budget stays, so the pondered time is spent from it, and the hard limit
  // is measured from the hit, never beyond the normal one.
  game_time_budget += a;
  max_time = clamp_to_int(static_cast<int64_t>(a) + std::min(allocated_max_time, engine_time / 2));
}

void format_duration(int x) {
  if (x < 1000)
    std::printf("%dms", x);
  else if (x < 10000)
    std::printf("%3.2fs", x / 1000.0);
  else if (x < 60000)
    std::printf("%4.2fs", x / 1000.0);
  else if (x < 600000)
    std::printf("%3.2fm", x / 60000.0);
  else if (x < 3600000)
    std::printf("%4.2fm", x / 60000.0);
  else
    std::printf("%3.2fh", x / 3600000.0);
}

/*
 * Keeps both sides' clocks of a console game and turns the time control into the variables the
 * search reads. start_game_clocks fills the clocks and marks the last game's readings as void.
 * After it, clock_move_made credits the mover and stores a reading under the new half-move number,
 * and clocks_back_to puts such a reading back. The time left is computed on demand, as the stored
 * time less what has elapsed since that side's start mark.
 */
#include "game/console_clock.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "game/record.h"
#include "search/time.h"
#include "base/settings.h"

time_control console_control;

namespace {

// Both clocks as they read when the position of that half-move arose, for
// take-backs; valid only from the game's first position on.
struct clock_reading {
  // Indexed by colour, not by engine and opponent, so a reading still fits when engine_colour
  // changes before the take-back.
  int left[2];
  bool kept;
};
std::vector<clock_reading> readings;

void keep_readings(int half_move) {
  if (half_move < 0) return;
  // Grows with 64 slots to spare: half-move 10 on an empty table makes 74. The new slots are not
  // kept, so clocks_back_to ignores them.
  if (static_cast<size_t>(half_move) >= readings.size())
    readings.resize(static_cast<size_t>(half_move) + 64, clock_reading{{0, 0}, false});
  readings[static_cast<size_t>(half_move)] = {{clock_left(WHITE), clock_left(BLACK)}, true};
}

int& time_of(int colour) { return colour == engine_colour ? engine_time : opponent_time; }

}  // namespace

void start_game_clocks(const board* b) {
  const time_control& c = console_control;
  game_time_used = 0;
  game_time_budget = 0;
  stop_engine_clock();
  stop_opponent_clock();
  moves_per_session = c.moves;
  base_time = c.base_ms;
  increment = c.increment_ms;
  fixed_time = c.move_ms > 0;
  if (c.move_ms > 0) fixed_move_time = c.move_ms;
  // Moves per period win over an increment: 40 moves with 3 s added gives 1, not 2.
  timectrl = c.moves > 0 ? 1 : c.increment_ms > 0 ? 2 : 3;
  // Under a fixed time a move no clock is kept; the engine's still bounds
  // the search, so it stays large.
  engine_time = opponent_time = c.move_ms > 0 ? MAX_CLOCK_MS : c.base_ms;
  opponent_flag_ends_search = c.move_ms == 0;
  // Must come before keep_readings, or the new game's first reading would be voided too.
  for (clock_reading& r : readings) r.kept = false;
  keep_readings(b->half_move_number);
}

int clock_left(int colour) {
  const int left = colour == engine_colour
                       ? engine_time - elapsed_since(engine_charge_start)
                       : opponent_time - elapsed_since(opponent_clock_start);
  return std::max(0, left);
}

void clock_move_made(int mover, int half_move_after) {
  const time_control& c = console_control;
  if (c.move_ms == 0) {
    int& left = time_of(mover);
    // The mover's count of moves in this game decides the end of a period.
    const int half_moves = half_move_after - game_record_start();
    // Rounding up serves both sides: with 40 moves a period, half-moves 79 and 80 both give 40, so
    // each side gets its next period once.
    const int own_moves = (half_moves + 1) / 2;
    long long added = c.increment_ms;
    if (c.moves > 0 && own_moves > 0 && own_moves % c.moves == 0) added += c.base_ms;
    // Added up as long long, so the sum cannot overflow before the cap applies.
    left = static_cast<int>(std::min<long long>(MAX_CLOCK_MS, left + added));
  }
  keep_readings(half_move_after);
}

void clocks_back_to(const board* b) {
  stop_engine_clock();
  stop_opponent_clock();
  const int at = b->half_move_number;
  if (at < 0 || static_cast<size_t>(at) >= readings.size() || !readings[static_cast<size_t>(at)].kept)
    return;
  const clock_reading& r = readings[static_cast<size_t>(at)];
  engine_time = r.left[engine_colour];
  opponent_time = r.left[1 - engine_colour];
}

int flagged_colour(const board* b) {
  if (console_control.move_ms > 0) return -1;
  const int mover = b->side_to_move;
  if (clock_left(mover) <= 0) return mover;
  if (clock_left(1 - mover) <= 0) return 1 - mover;
  return -1;
}

void clock_text(int ms, char* text, int size) {
  // 59001 ms gives 60 seconds and reads "1:00"; 1 ms still reads "0:01".
  const int seconds = (std::max(0, ms) + 999) / 1000;
  snprintf(text, static_cast<size_t>(size), "%d:%02d", seconds / 60, seconds % 60);
}

void show_clocks() {
  if (console_control.move_ms > 0) return;
  char white[16], black[16];
  clock_text(clock_left(WHITE), white, sizeof white);
  clock_text(clock_left(BLACK), black, sizeof black);
  printf("White: %s, Black: %s\n", white, black);
}

void control_text(const time_control& c, char* text, int size) {
  const size_t n = static_cast<size_t>(size);
  if (c.move_ms > 0) {
    snprintf(text, n, "%g s a move", c.move_ms / 1000.0);
    return;
  }
  char base[16];
  clock_text(c.base_ms, base, sizeof base);
  char inc[32] = "";
  if (c.increment_ms > 0) snprintf(inc, sizeof inc, " + %g s a move", c.increment_ms / 1000.0);
  if (c.moves > 0)
    snprintf(text, n, "%d moves in %s%s", c.moves, base, inc);
  else
    snprintf(text, n, "%s%s", base, c.increment_ms > 0 ? inc : " for the game");
}

/*
 * Keeps the running game as an array of positions and moves indexed by half-move number, along
 * with its starting half-move and its result line. Moves are replayed through one function that
 * floors the countdown, so a stored line can be checked by making each move again and comparing
 * boards. The array must be allocated before entries are written.
 */
#include "game/record.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/log.h"
#include "base/settings.h"
#include "board/makemove.h"

game_history_entry* game_history = nullptr;

void alloc_game_record() {
  // Frees any earlier arrays, so a repeated call does not leak them.
  free_game_record();
  game_history = static_cast<game_history_entry*>(
      calloc(static_cast<size_t>(game_history_size), sizeof(game_history_entry)));
  thread_state.repetition_list = static_cast<repetition_entry*>(
      calloc(static_cast<size_t>(thread_state.repetition_list_size), sizeof(repetition_entry)));
  if (!game_history || !thread_state.repetition_list) {
    report_system_error("Could not allocate the game record");
    write_log("Could not allocate the game record");
    exit(1);
  }
}

void free_game_record() {
  free(game_history);
  free(thread_state.repetition_list);
  game_history = nullptr;
  thread_state.repetition_list = nullptr;
}

const move* move_before(const board* b) {
  const int last = b->half_move_number - 1;
  if (!game_history || last < 0 || last >= game_history_size) return nullptr;
  return &game_history[last].move;
}

namespace {

int game_record_first = 0;  // half_move_number of the game's first position
char finished_result[80] = "";

bool same_position(const board& a, const board& b) {
  return a.hash_key == b.hash_key && a.side_to_move == b.side_to_move &&
         a.half_move_number == b.half_move_number && a.fifty_move_countdown == b.fifty_move_countdown &&
         memcmp(a.boardarr, b.boardarr, sizeof a.boardarr) == 0;
}

}  // namespace

void make_game_move(board* b, move* m) {
  make_move(b, m, 0);
  // Without the same floor on replay, same_position would reject a long reversible line.
  if (b->fifty_move_countdown < FIFTY_COUNTDOWN_FLOOR) b->fifty_move_countdown = FIFTY_COUNTDOWN_FLOOR;
}

// Old entries stay in game_history; game_line_start has to tell them from this game's.
void start_game_record(const board* b) {
  game_record_first = b->half_move_number;
  finished_result[0] = '\0';
}

int game_record_start() { return game_record_first; }

int game_line_start(const board* b) {
  const int n = b->half_move_number;
  // n may equal the capacity, since only entries below n are read.
  if (!game_history || n > game_history_size) return n;
  // Back from b while each stored move leads to the position after it:
  // anything else is a record of another game.
  int first = n;
  while (first > game_record_first && first > 0) {
    const int i = first - 1;
    board next = game_history[i].position;
    move m = game_history[i].move;
    // A zero-filled entry says half-move 0, so at any later index it stops the walk before its
    // empty move is made.
    if (next.half_move_number != i) break;
    make_game_move(&next, &m);
    // With b at half-move 3, entry 2 must lead to b and entry 1 to entry 2's position; if entry 1
    // fails, the answer is 2.
    if (!same_position(next, i + 1 < n ? game_history[i + 1].position : *b)) break;
    first = i;
  }
  return first;
}

const char* game_result() { return finished_result; }

void set_game_result(const char* line) {
  snprintf(finished_result, sizeof finished_result, "%s", line);
}

void clear_game_result() { finished_result[0] = '\0'; }

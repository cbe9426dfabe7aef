#include "game/record.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "shell/log.h"
#include "shell/settings.h"

game_history_entry* game_history = nullptr;
repetition_entry* repetition_list = nullptr;

namespace {

// Grows the list to at least `wanted` entries, zero-filling the new part.
void grow_repetition_list(int wanted) {
  void* grown = realloc(repetition_list, sizeof(repetition_entry) * static_cast<size_t>(wanted));
  if (!grown) {
    report_system_error("Realloc failed");
    write_log("Realloc failed");
    exit(1);
  }
  repetition_list = static_cast<repetition_entry*>(grown);
  memset(repetition_list + repetition_list_size, 0,
         sizeof(repetition_entry) * static_cast<size_t>(wanted - repetition_list_size));
  repetition_list_size = wanted;
}

}  // namespace

void alloc_game_record() {
  free_game_record();
  game_history = static_cast<game_history_entry*>(
      calloc(static_cast<size_t>(game_history_size), sizeof(game_history_entry)));
  repetition_list = static_cast<repetition_entry*>(
      calloc(static_cast<size_t>(repetition_list_size), sizeof(repetition_entry)));
  if (!game_history || !repetition_list) {
    report_system_error("Could not allocate the game record");
    write_log("Could not allocate the game record");
    exit(1);
  }
}

void free_game_record() {
  free(game_history);
  free(repetition_list);
  game_history = nullptr;
  repetition_list = nullptr;
}

int check_repetition(const board* b) {
  const int n = b->half_move_number;
  if (n < 0) return 0;

  // 1. Room for this position and the search plies beyond it; a set-up position may
  // start far into the list, so grow in steps until it fits.
  if (!repetition_list) alloc_game_record();
  if (n > repetition_list_size - 60) {
    write_log("Increasing sizeof repetition list.");
    int wanted = repetition_list_size + 60;
    while (n > wanted - 60) wanted += 60;
    grow_repetition_list(wanted);
  }

  // 2. Store.
  repetition_list[n].key = b->hash_key;
  repetition_list[n].countdown = b->fifty_move_countdown;

  // 3. Walk back until an irreversible move lies between.
  int count = 1;
  int reference = b->fifty_move_countdown;
  for (int i = n - 1; i >= 0; i--) {
    const repetition_entry& e = repetition_list[i];
    if (e.countdown < reference) return 0;
    if (e.key == b->hash_key && ++count == 3) return 1;
    reference = e.countdown;
  }

  // 4. Start of the list.
  return 0;
}

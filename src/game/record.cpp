#include "game/record.h"

#include <cstdlib>
#include <cstring>

#include "base/log.h"
#include "base/settings.h"

game_history_entry* game_history = nullptr;

void alloc_game_record() {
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

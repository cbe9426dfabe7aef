#include "search/repetition.h"

#include <cstdlib>
#include <cstring>

#include "base/log.h"
#include "board/fen.h"
#include "search/thread.h"

namespace {

// Grows the list to at least `wanted` entries, zero-filling the new part.
void grow_repetition_list(int wanted) {
  void* grown = realloc(thread_state.repetition_list, sizeof(repetition_entry) * static_cast<size_t>(wanted));
  if (!grown) {
    report_system_error("Realloc failed");
    write_log("Realloc failed");
    exit(1);
  }
  thread_state.repetition_list = static_cast<repetition_entry*>(grown);
  memset(thread_state.repetition_list + thread_state.repetition_list_size, 0,
         sizeof(repetition_entry) * static_cast<size_t>(wanted - thread_state.repetition_list_size));
  thread_state.repetition_list_size = wanted;
}

// A set-up position enters the list. Entries below it belong to no game of
// this position, so a barrier stops later walks there.
void enter_set_up_position(board* b) {
  check_repetition(b);
  if (b->half_move_number > 0) {
    thread_state.repetition_list[b->half_move_number - 1].key = 0;
    thread_state.repetition_list[b->half_move_number - 1].countdown = INT8_MIN;
  }
}

// Before main: every position the board layer sets up comes here.
[[maybe_unused]] const bool set_up_hooked = (position_set_up = enter_set_up_position, true);

}  // namespace

int check_repetition(const board* b, int times) {
  const int n = b->half_move_number;
  if (n < 0) return 0;

  // 1. Room for this position and the search plies beyond it; a set-up position may
  // start far into the list, so grow in steps until it fits.
  if (!thread_state.repetition_list) {
    thread_state.repetition_list = static_cast<repetition_entry*>(
        calloc(static_cast<size_t>(thread_state.repetition_list_size), sizeof(repetition_entry)));
    if (!thread_state.repetition_list) {
      report_system_error("Could not allocate the repetition list");
      write_log("Could not allocate the repetition list");
      exit(1);
    }
  }
  if (n > thread_state.repetition_list_size - 60) {
    write_log("Increasing sizeof repetition list.");
    int wanted = thread_state.repetition_list_size + 60;
    while (n > wanted - 60) wanted += 60;
    grow_repetition_list(wanted);
  }

  // 2. Store.
  repetition_entry* const list = thread_state.repetition_list;
  list[n].key = b->hash_key;
  list[n].countdown = b->fifty_move_countdown;

  // 3. Walk back until an irreversible move lies between.
  int count = 1;
  int reference = b->fifty_move_countdown;
  for (int i = n - 1; i >= 0; i--) {
    const repetition_entry& e = list[i];
    if (e.countdown < reference) return 0;
    if (e.key == b->hash_key && ++count == times) return 1;
    reference = e.countdown;
  }

  // 4. Start of the list.
  return 0;
}

void copy_repetition_list(const repetition_entry* keys, int count, int room) {
  const int wanted = count + room;
  if (!thread_state.repetition_list) thread_state.repetition_list_size = 0;  // nothing to keep
  if (thread_state.repetition_list_size < wanted) grow_repetition_list(wanted);
  memcpy(thread_state.repetition_list, keys, sizeof(repetition_entry) * static_cast<size_t>(count));
  memset(thread_state.repetition_list + count, 0,
         sizeof(repetition_entry) * static_cast<size_t>(thread_state.repetition_list_size - count));
}

void free_repetition_list() {
  free(thread_state.repetition_list);
  thread_state.repetition_list = nullptr;
}

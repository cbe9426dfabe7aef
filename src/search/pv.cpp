#include "search/pv.h"

#include <cstdint>

#include "board/legal.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "search/hash.h"

namespace {

// The tables' move for b as a full move record, or false when there is none
// or it is not legal here (an entry of another position with the same index).
bool next_move(board* b, move* m) {
  uint8_t from = 0, to = 0;
  if (!table_move(b, &from, &to) || from > 63 || to > 63 || from == to) return false;
  const int piece = b->boardarr[from];
  if (piece < PAWN || piece > KING) return false;
  *m = move{};
  m->from_square = static_cast<int8_t>(from);
  m->to_square = static_cast<int8_t>(to);
  m->moving_piece = static_cast<int8_t>(piece);
  m->move_type = classify_move(b, m);
  return is_legal_move(m, b) == 1;
}

}  // namespace

int principal_variation(board* b, const move& first, move* line, int max_length) {
  if (max_length < 1) return 0;
  constexpr int LONGEST = MAX_PV_LENGTH;
  uint64_t seen[LONGEST + 1];
  seen[0] = b->hash_key;
  line[0] = first;
  fill_undo(b, &line[0]);
  make_move(b, &line[0], 0);
  int length = 1;
  while (length < max_length && length < LONGEST) {
    bool repeated = false;
    for (int i = 0; i < length && !repeated; i++) repeated = seen[i] == b->hash_key;
    if (repeated) break;
    seen[length] = b->hash_key;
    move m{};
    if (!next_move(b, &m)) break;
    line[length] = m;
    make_move(b, &line[length], 0);
    length++;
  }
  for (int i = length - 1; i >= 0; i--) unmake_move(b, &line[i], 0);
  return length;
}

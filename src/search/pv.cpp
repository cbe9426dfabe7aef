#include "search/pv.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "board/legal.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "search/hash.h"
#include "search/repetition.h"
#include "search/root.h"

namespace {

// The lines of the last completed depth, by root entry, and the root they
// belong to.
std::vector<pv_line> kept_lines;
std::vector<move> kept_first;
std::vector<int> kept_scores;
uint64_t kept_key = 0;

// The tables' move for b as a full move record, or false when there is none
// or it is not legal here (an entry of another position with the same index).
bool table_line_move(board* b, move* m) {
  uint8_t from = 0, to = 0;
  if (!table_move(b, &from, &to) || from > 63 || to > 63 || from == to) return false;
  const int piece = b->boardarr[from];
  if (piece < PAWN || piece > KING) return false;
  *m = move{};
  m->from_square = static_cast<int8_t>(from);
  m->to_square = static_cast<int8_t>(to);
  m->moving_piece = static_cast<int8_t>(piece);
  m->move_type = classify_move(b, m);
  return true;
}

// m (squares, piece, type) is legal in b: its undo fields are filled.
bool legal_here(board* b, move* m) {
  if (m->from_square < 0 || m->from_square > 63 || m->to_square < 0 || m->to_square > 63)
    return false;
  return is_legal_move(m, b) == 1;
}

// The game is drawn in b as the search sees it: the position stood before
// since the last irreversible move (in the game or on the line), or the
// fifty-move rule. Stores b's key in the repetition list beyond the game's
// positions, as the search does.
bool drawn(const board* b) { return b->fifty_move_countdown <= 0 || check_repetition(b, 2); }

}  // namespace

void pv_root_line(const pv_table& t, const move& m, bool child_rows, pv_line* out) {
  out->moves[0] = m;
  out->length = 1;
  if (!child_rows) return;
  const int more = t.length[1];
  for (int i = 0; i < more && out->length < MAX_PV_LENGTH; i++) out->moves[out->length++] = t.moves[1][i];
}

void keep_root_lines(const board* b, const pv_line* lines, const root_move_entry* list, int count) {
  kept_key = b->hash_key;
  kept_lines.assign(lines, lines + (count > 0 ? count : 0));
  kept_first.resize(kept_lines.size());
  kept_scores.resize(kept_lines.size());
  for (size_t i = 0; i < kept_first.size(); i++) {
    kept_first[i] = root_entry_move(list[i]);
    kept_scores[i] = list[i].score;
  }
}

void forget_root_lines() {
  kept_lines.clear();
  kept_first.clear();
  kept_scores.clear();
  kept_key = 0;
}

const pv_line* kept_root_line(const board* b, const move& first, int* score) {
  if (b->hash_key != kept_key) return nullptr;
  for (size_t i = 0; i < kept_lines.size(); i++)
    if (kept_lines[i].length > 0 && same_move(kept_first[i], first) &&
        same_move(kept_lines[i].moves[0], first)) {
      if (score) *score = kept_scores[i];
      return &kept_lines[i];
    }
  return nullptr;
}

int show_line(board* b, const pv_line* known, const move& first, move* line, int room, int depth) {
  const int from_search = known && known->length > 0 ? known->length : 1;
  const int longest = std::min({MAX_PV_LENGTH, room, std::max(depth, from_search)});
  int length = 0;
  // The search's moves, then the tables' past their end.
  while (length < longest) {
    move m{};
    if (length == 0)
      m = known && known->length > 0 ? known->moves[0] : first;
    else if (length < from_search)
      m = known->moves[length];
    else if (!table_line_move(b, &m))
      break;
    if (!legal_here(b, &m)) break;
    line[length] = m;
    make_move(b, &line[length], 0);
    length++;
    if (drawn(b)) break;
  }
  for (int i = length - 1; i >= 0; i--) unmake_move(b, &line[i], 0);
  return length;
}

int principal_variation(board* b, const move& first, move* line, int room, int depth) {
  return show_line(b, kept_root_line(b, first), first, line, room, depth < 0 ? room : depth);
}

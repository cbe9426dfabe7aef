#include "eval/evaluate.h"

#include "board/tables.h"
#include "eval/endgame.h"
#include "eval/eval_tables.h"
#include "eval/eval_thread.h"
#include "eval/pawns.h"
#include "eval/pieces.h"

std::atomic<int> root_material[2] = {0, 0};
std::atomic<int> root_pawn_material[2] = {0, 0};

namespace {

inline int side_score(const board* b, int w, int bl) {
  return b->side_to_move == WHITE ? w - bl : bl - w;
}

// 0 is kept for draws; both colours nudge it towards white.
inline int nonzero(const board* b, int s) {
  if (s != 0) return s;
  return b->side_to_move == WHITE ? 1 : -1;
}

}  // namespace

int evaluate(board* b, int alpha, int beta) {
  // 1. Attack flags and the scratch area.
  for (int c = WHITE; c <= BLACK; c++) {
    const int m = b->material[c];
    b->king_attack_on[c] = static_cast<int8_t>(
        (b->piece[c][QUEEN] && m > 11300) || (more_than_one(b->piece[c][ROOK]) && m > 11500));
    b->king_tropism[c] = 0;
    b->king_shelter[c] = 0;
  }

  // 2. Material.
  int w = b->material[WHITE] + b->pawn_material[WHITE];
  int bl = b->material[BLACK] + b->pawn_material[BLACK];

  // 3. Trade-down: the side ahead in pieces likes exchanging pieces, not pawns.
  constexpr auto relaxed = std::memory_order_relaxed;
  if (b->material[WHITE] > b->material[BLACK]) {
    const int root = root_material[BLACK].load(relaxed);
    if (b->material[BLACK] < root) w += (root - b->material[BLACK]) / 10;
    if (b->pawn_material[WHITE] < root_pawn_material[WHITE].load(relaxed)) bl += 1;
  } else if (b->material[BLACK] > b->material[WHITE]) {
    const int root = root_material[WHITE].load(relaxed);
    if (b->material[WHITE] < root) bl += (root - b->material[WHITE]) / 10;
    if (b->pawn_material[BLACK] < root_pawn_material[BLACK].load(relaxed)) w += 1;
  }

  // 4. Capture timing.
  w += b->capture_bonus[WHITE];
  bl += b->capture_bonus[BLACK];

  // 5. Pawn structure and endgame.
  evaluate_pawns(b, &w, &bl);
  evaluate_endgame(b, &w, &bl);

  // 6. First lazy exit.
  int s = side_score(b, w, bl);
  if (s - 350 >= beta || s + 350 <= alpha) return nonzero(b, s);

  // 7. Pieces.
  evaluate_bishops(b, &w, &bl);
  evaluate_knights(b, &w, &bl);
  evaluate_queens(b, &w, &bl);
  evaluate_rooks(b, &w, &bl);

  // 8. Kings.
  if (eval_state.endgame_kind != ENDGAME_NONE) add_endgame_king_placement(b, &w, &bl);
  else evaluate_kings(b, &w, &bl);

  // 9. Second lazy exit.
  s = side_score(b, w, bl);
  if (s - 40 >= beta || s + 40 <= alpha) return nonzero(b, s);

  // 10. Mobility, only with queens, many pawns and many pieces.
  if (!(b->piece[WHITE][QUEEN] | b->piece[BLACK][QUEEN])) return nonzero(b, s);
  if (b->pawn_material[WHITE] + b->pawn_material[BLACK] < 1000) return nonzero(b, s);
  if (b->piece_count[WHITE] + b->piece_count[BLACK] < 8) return nonzero(b, s);
  evaluate_mobility(b, &w, &bl);
  s = side_score(b, w, bl);

  // 11.
  return nonzero(b, s);
}

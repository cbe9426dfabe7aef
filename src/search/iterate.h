// Iterative deepening over the root moves.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "board/move.h"
#include "search/root.h"

// State of the running search, read by the clocks (search/time.h) and the report.
extern int iteration_counter;         // depth being searched; 2 at the start
extern int moves_searched_this_pass;  // root moves searched in this pass
extern int moves_searched_last_pass;  // in the previous pass (root moves before the first)
extern int depth_researches;          // re-searches of the current depth
extern int depth_fail_lows;           // fail lows of the current depth
extern int best_so_far;
extern int previous_best;
extern int recapture_flag;
extern int32_t search_start_ms;  // clock time at which the running search began
// Set while the root list holds only the moves the caller named: a single move
// left then is no forced move, and the search goes on past depth 2.
extern int root_list_cut;

// Lines of the root search (UCI MultiPV): with more than one, every depth is
// searched with the full window and the best multi_pv moves get exact scores.
// 1 is the normal search.
constexpr int MULTI_PV_MAX = 256;
extern int multi_pv;

// Progress of a running analysis (mode MODE_ANALYZE), for the xboard "."
// command: the legal root moves, and the root move being searched.
extern int root_legal_moves;
extern move root_move_now;

// The moves to the mate a score announces: N when the side to move mates in
// N, -N when it is mated in N, 0 for none. Every score beyond
// KING_CAPTURE_SCORE is a mate: one the tables carried over many plies can come
// back from them past MATE_BOUND, and is no evaluation either.
int mate_in_moves(int score);
// A score as the thinking output gives it: centipawns, or 100000 + N for a
// mate in N moves and -100000 - N when mated in N.
int protocol_score(int score);

// The aspiration window of the root search and its widening offsets.
struct aspiration_window {
  int alpha, beta;
  int start_alpha, start_beta;  // the window the current depth started with
  int low50, high50;            // offsets of the +-50 windows of a new depth
  int low100, high100;          // offsets of the +-100 windows of a re-search
};

// Next aspiration state (1..7) after a fail low or high in state; 0 when the
// depth counts as completed.
int aspiration_transition(int state, bool fail_low, bool fail_high);
// Widens the offsets and sets the window of new_state, score being the
// result of the failed pass.
void aspiration_widen(aspiration_window* w, int new_state, int score);
// The window of the next depth around score; also its starting window.
void aspiration_next_depth(aspiration_window* w, int score);

// Before the engine plays m (xboard, console): when the last thinking line of
// the search began with another move (a tie-break or a weakened level chose,
// or it was not line 1 of several),
// a thinking line of the same depth for m, with m's score, so that what the
// interface records belongs to the move played.
void print_final_thinking_line(board* b, const move& m);

// Searches the root moves depth after depth from 2 up to depth_limit. mode is
// MODE_THINK, MODE_FIND_PONDER_MOVE or MODE_PONDER (search/time.h). The
// scores of the last completed depth are written back into list. Returns
// search_state with SEARCH_COMPLETED added unless aborted or pondering.
int iterative_deepening(board* b, root_move_entry* list, int count, int depth_limit, int mode,
                        int* depth_reached, int64_t* nodes_last_depth,
                        int64_t* nodes_earlier_depth, int left_book);

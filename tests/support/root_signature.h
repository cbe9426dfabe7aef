// The fixed position set and depth of the search signature, shared by
// bench_search and the test that guards the signature. Header-only so the
// benchmark, which links no test code, can use it too.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "board/board.h"
#include "board/fen.h"
#include "board/legal.h"
#include "board/tables.h"
#include "eval/pawns.h"
#include "game/record.h"
#include "search/hash.h"
#include "search/iterate.h"
#include "search/picker.h"
#include "search/state.h"
#include "search/stats.h"
#include "search/time.h"
#include "shell/settings.h"

namespace root_signature {

constexpr int DEPTH = 7;
constexpr unsigned SEED = 20261222;

inline const char* const POSITIONS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "rnbqkb1r/pp1p1ppp/4pn2/2p5/2PP4/2N5/PP2PPPP/R1BQKBNR w KQkq - 0 4",
    "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
    "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4",
    "rnbqkbnr/ppp2ppp/8/3pp3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 0 3",
    "r2q1rk1/pp2bppp/2n1pn2/2pp4/3P1B2/2PBPN2/PP1N1PPP/R2QK2R w KQ - 0 9",
    "2rq1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1PN1PN2/PB2BPPP/2RQ1RK1 w - - 0 11",
    "r1b2rk1/2q1bppp/p2ppn2/1p6/3BPP2/2N2B2/PPPQ2PP/R4RK1 w - - 0 14",
    "2kr3r/ppp2ppp/2n1b3/2b1p3/4P3/2NB1N2/PPP2PPP/R1B2RK1 w - - 4 10",
    "r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 7",
    "r1bqk2r/pp1n1ppp/2pbpn2/3p4/2PP4/2N1PN2/PPQ2PPP/R1B1KB1R w KQkq - 2 7",
    "r2qkb1r/pp2pppp/2n2n2/3p1b2/3P1B2/2N1PN2/PP3PPP/R2QKB1R b KQkq - 3 7",
    "4r1k1/pp3ppp/2p5/8/3Pn3/2P2N2/P4PPP/R4RK1 b - - 0 20",
    "3r2k1/p4ppp/1p6/2p5/2P1r3/1P3P2/P5PP/3RR1K1 w - - 0 25",
    "2r3k1/1q3ppp/p3p3/1p1nP3/3P4/P4N2/1Q3PPP/2R3K1 w - - 0 28",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
    "r5k1/5ppp/8/8/8/8/5PPP/R5K1 b - - 0 1",
    "8/pp3pk1/2p3p1/3p4/3P4/2P3P1/PP3PK1/8 w - - 0 30",
    "8/8/8/4k3/8/8/4P3/4K3 w - - 0 1",
    "8/8/1k6/8/2PK4/8/8/8 w - - 0 1",
    "8/3k4/8/2p5/2P5/3K4/8/8 b - - 0 50",
    "8/5k2/8/8/8/8/2K5/3Q4 w - - 0 1",
    "8/8/4k3/8/8/3BN3/8/4K3 w - - 0 1",
    "1k6/8/8/8/8/8/6q1/K7 b - - 0 1",
};
constexpr int POSITION_COUNT = sizeof POSITIONS / sizeof POSITIONS[0];

inline int64_t frozen_clock() { return 0; }

// Every table and counter a search reads back to its start state, so each
// position's count is independent of what ran before it.
inline void reset_engine() {
  static bool tables_built = false;
  if (!tables_built) {
    init_tables();
    tables_built = true;
  }
  if (!game_history) alloc_game_record();
  if (!thread_state.killer_table) alloc_killer_table(40);
  std::srand(SEED);
  alloc_hash_tables();  // clears the tables and draws the same keys again
  clear_pawn_hashtable();
  std::memset(thread_state.killer_table, 0, sizeof(killer_entry) * static_cast<size_t>(thread_state.killer_table_size));
  std::memset(thread_state.repetition_list, 0, sizeof(repetition_entry) * static_cast<size_t>(thread_state.repetition_list_size));
  std::memset(static_cast<void*>(game_history), 0,
              sizeof(game_history_entry) * static_cast<size_t>(game_history_size));
  clear_move_history();
  clear_history_table();
  ponder_enabled = 0;
  post_enabled = 0;
  fixed_time = 0;
  timectrl = 1;
  engine_time = opponent_time = base_time = 300000;
  moves_per_session = 40;
  increment = 0;
  game_time_used = game_time_budget = 0;
  search_aborted = 0;
  set_clock_source(frozen_clock);  // no stop on time: node counts repeat
  engine_clock_start = opponent_clock_start = -1;
}

// Nodes of a search of fen to depth; -1 for a FEN that does not set up.
// seconds, when given, receives the time of the search alone.
inline int64_t position_nodes(const char* fen, int depth, double* seconds = nullptr) {
  reset_engine();
  board b;
  std::memset(&b, 0, sizeof b);
  if (!set_board_from_fen(&b, fen)) return -1;
  root_move_entry* list = nullptr;
  int count = 0;
  build_root_move_list(&b, &list, &count);
  reset_search_statistics();
  int reached = 0;
  int64_t last = 0, earlier = 0;
  const auto start = std::chrono::steady_clock::now();
  iterative_deepening(&b, list, count, depth, MODE_THINK, &reached, &last, &earlier, 0);
  if (seconds)
    *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const int64_t nodes = thread_state.nodes_searched;
  free_root_move_list(list);
  set_clock_source(nullptr);
  return nodes;
}

}  // namespace root_signature

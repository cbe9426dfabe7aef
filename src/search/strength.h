// Playing strength below the engine's best: levels on an Elo scale.
#pragma once

#include <cstdint>

#include "search/root.h"

// The levels offered. STRENGTH_TOP is the engine at full strength, measured
// against Stockfish's calibrated levels; any level below it is weakened.
constexpr int STRENGTH_LOW = 1000;
constexpr int STRENGTH_TOP = 2000;

// Transposition entries a weakened level searches with: those of the
// smallest Hash, so that every setting gives it the same tables.
constexpr uint32_t STRENGTH_TRANSPOSITIONS = 1u << 16;

// The level in force: 0 = full strength (the default), else LOW..TOP.
extern int strength_elo;

// What a level changes in a search.
struct strength_profile {
  uint32_t nodes = 0;  // nodes a search may spend; 0 = no limit
  int margin = 0;      // root moves this close to the best are scored exactly
  int spread = 0;      // centipawns below the best that make a move e times
                       // less likely in the draw; 0 = no draw
  int choices = 0;     // the draw is among this many best moves at most, as a
                       // player weighs a few candidates
};

// The weakening of a level; all zero at STRENGTH_TOP and for 0.
strength_profile strength_profile_for(int elo);

// The profile of the running search, set by engine_search around a search
// for a move (zero otherwise: test suites, benchmarks, strength off).
extern strength_profile search_strength;

// Sets search_strength for a search in mode (MODE_THINK, ...): the prediction
// of the opponent's move is limited but never drawn. Back to zero with
// strength_search_done.
void strength_search_begin(int mode);
void strength_search_done();

// Whether the node limit stops the running search: once depth 2 is done.
// after_depth: the check after a completed depth, where half the limit
// already stops (the next depth would not finish within it).
bool strength_nodes_spent(bool after_depth);

// The weighted draw: among the p.choices best usable entries (score not
// KING_CAPTURE_SCORE) within margin of the best, entry i is drawn with weight
// exp(-(best - score_i) / spread), from rand(). Answers the index drawn (the
// best, first in list order, when spread is 0; -1 when none is usable).
int strength_draw(const root_move_entry* list, int count, const strength_profile& p);

// Thinking on the opponent's time must not make a level play stronger than
// with pondering off: before such a search strength_save_memory copies what
// a level's later searches read (its part of the tables, the killers and the
// piece history), and strength_restore_memory puts the copy back unless
// strength_keep_memory says the pondering became the move. Nothing is done
// at full strength; restoring without a copy does nothing. Between searches.
void strength_save_memory();
void strength_keep_memory();
void strength_restore_memory();

// The "Skill Level" many interfaces set, 0..SKILL_TOP: a step is 50 Elo up
// from STRENGTH_LOW, so SKILL_TOP is full strength. Answers the level (0 for
// full strength).
constexpr int SKILL_TOP = 20;
int strength_for_skill(int skill);

// Reads a level from text: a whole number within LOW..TOP, nothing else but
// blanks around it. The console's "off" is read by the caller.
bool read_strength(const char* text, int* elo);

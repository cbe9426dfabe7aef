/*
 * Provides the storage for each thread's evaluation record.
 */
#include "eval/eval_thread.h"

// pawn_hashtable starts null in every new thread; set it before evaluate_pawns runs.
__thread eval_thread eval_state;

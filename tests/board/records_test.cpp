/*
 * Holds the move record at nine bytes, so padding or a wider field fails here.
 */
#include <gtest/gtest.h>

#include "board/board.h"
#include "board/move.h"

TEST(Records, MoveIsNineBytes) { EXPECT_EQ(sizeof(move), 9u); }

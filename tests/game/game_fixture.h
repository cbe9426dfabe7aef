// Shared set-up for the game tests: tables, keys and a fresh game record.
#pragma once

#include <string>
#include <vector>

#include "board/board.h"
#include "board/move.h"

// Tables and keys once; a new game record and settings at their start values.
void game_test_reset();
// A board set up from FEN the way the game does it (the repetition list is fed).
board game_board(const char* fen);
// Plays coordinate moves (blank separated) through record_move.
void play_moves(board* b, const std::string& moves);
// Whether the coordinate moves are legal one after the other from b (played on a copy).
bool legal_moves_from(board b, const std::vector<std::string>& moves);
// The lines of a text, without their newlines.
std::vector<std::string> text_lines(const std::string& text);
// Runs f with standard output captured; answers what it printed.
template <class F>
std::string captured(F f);

#include <gtest/gtest.h>

template <class F>
std::string captured(F f) {
  testing::internal::CaptureStdout();
  f();
  return testing::internal::GetCapturedStdout();
}

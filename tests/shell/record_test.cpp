// The repetition list: threefold detection, irreversible moves, growth.
#include <gtest/gtest.h>

#include <vector>

#include "base/settings.h"
#include "board/board.h"
#include "game/record.h"

namespace {

struct position {
  uint64_t key;
  int countdown;
};

// Stores the positions at half-moves 0, 1, ... and answers check_repetition of each.
std::vector<int> play(const std::vector<position>& line) {
  alloc_game_record();
  std::vector<int> answers;
  board b{};
  for (size_t i = 0; i < line.size(); i++) {
    b.half_move_number = static_cast<int32_t>(i);
    b.hash_key = line[i].key;
    b.fifty_move_countdown = static_cast<int8_t>(line[i].countdown);
    answers.push_back(check_repetition(&b));
  }
  return answers;
}

TEST(RepetitionList, ThirdOccurrenceIsARepetition) {
  struct repetition_case {
    const char* name;
    std::vector<position> line;
    std::vector<int> answers;
  };
  const uint64_t A = 0xa1, B = 0xb2, C = 0xc3, D = 0xd4;
  const repetition_case cases[] = {
      {"knights out and back twice",
       {{A, 100}, {B, 99}, {C, 98}, {D, 97}, {A, 96}, {B, 95}, {C, 94}, {D, 93}, {A, 92}},
       {0, 0, 0, 0, 0, 0, 0, 0, 1}},
      {"two occurrences only", {{A, 100}, {B, 99}, {A, 98}, {B, 97}}, {0, 0, 0, 0}},
      // The countdown jumps back up after a capture or pawn move: the walk stops there.
      {"irreversible move between",
       {{A, 90}, {B, 89}, {A, 88}, {B, 100}, {A, 99}, {B, 98}, {A, 97}},
       {0, 0, 0, 0, 0, 0, 0}},
      {"repetition after the irreversible move",
       {{C, 50}, {A, 100}, {B, 99}, {A, 98}, {B, 97}, {A, 96}},
       {0, 0, 0, 0, 0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(play(c.line), c.answers);
  }
}

TEST(RepetitionList, GrowsToHoldAnyIndexAndKeepsEntries) {
  thread_state.repetition_list_size = 100;
  alloc_game_record();
  board b{};
  b.hash_key = 0x77;
  b.fifty_move_countdown = 100;
  b.half_move_number = 40;
  check_repetition(&b);
  EXPECT_EQ(thread_state.repetition_list_size, 100);
  b.half_move_number = 41;
  check_repetition(&b);
  EXPECT_EQ(thread_state.repetition_list_size, 160);
  EXPECT_EQ(thread_state.repetition_list[40].key, 0x77u);
  // A set-up position far into a game grows the list until it fits.
  b.half_move_number = 1000;
  check_repetition(&b);
  EXPECT_GE(thread_state.repetition_list_size, 1060);
  EXPECT_EQ(thread_state.repetition_list[1000].key, 0x77u);
  EXPECT_EQ(thread_state.repetition_list[41].key, 0x77u);
  EXPECT_EQ(thread_state.repetition_list[500].key, 0u);
  thread_state.repetition_list_size = 100;
  alloc_game_record();
}

}  // namespace

// Guards the bench signature: a change of search behaviour shows up here.
// When a change is meant, update the number in the same commit and say so.
#include <gtest/gtest.h>

#include "support/root_signature.h"

namespace {

constexpr int64_t SIGNATURE = 1784752;
// The same positions and depth with three lines: the lines after the first
// are searched differently (full window, exact scores), which the count above
// never sees.
constexpr int64_t SIGNATURE_MULTI_PV = 3324523;

TEST(Signature, FixedDepthNodeCountsRepeat) {
  int64_t total = 0;
  for (const char* fen : root_signature::POSITIONS) {
    testing::internal::CaptureStdout();
    const int64_t nodes = root_signature::position_nodes(fen, root_signature::DEPTH);
    testing::internal::GetCapturedStdout();
    ASSERT_GT(nodes, 0) << fen;
    total += nodes;
  }
  EXPECT_EQ(total, SIGNATURE) << "search behaviour changed";

  // Nothing carries over from one search to the next.
  testing::internal::CaptureStdout();
  const int64_t once = root_signature::position_nodes(root_signature::POSITIONS[2], root_signature::DEPTH);
  const int64_t twice = root_signature::position_nodes(root_signature::POSITIONS[2], root_signature::DEPTH);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(once, twice);
}

TEST(Signature, MultiPvNodeCountsRepeat) {
  int64_t total = 0;
  for (const char* fen : root_signature::POSITIONS) {
    testing::internal::CaptureStdout();
    total += root_signature::position_nodes(fen, root_signature::DEPTH, nullptr, 3);
    testing::internal::GetCapturedStdout();
  }
  EXPECT_EQ(total, SIGNATURE_MULTI_PV) << "search behaviour with several lines changed";
}

}  // namespace

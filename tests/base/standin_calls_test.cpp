#include "base/standin_calls.h"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

namespace standin_calls_test {

namespace {

// A program that runs for hours calls its stand-ins without end: the log keeps only the recent calls,
// in their order, and never grows past twice the kept count.
TEST(StandInCalls, TheLogKeepsTheRecentCallsInOrderAndStaysBounded) {
  ClearStandInCalls();
  const int total = static_cast<int>(5 * kStandInCallsKept + 7);
  size_t largest = 0;
  for (int i = 0; i < total; ++i) {
    RecordStandInCall(i % 2 == 0 ? "Even" : "Odd", i);
    largest = std::max(largest, GetStandInCalls().size());
  }
  const std::vector<StandInCall>& calls = GetStandInCalls();
  EXPECT_LE(largest, 2 * kStandInCallsKept);
  ASSERT_GE(calls.size(), kStandInCallsKept);
  // The newest calls are all there, consecutive, ending with the last one.
  for (size_t k = 0; k < calls.size(); ++k) {
    EXPECT_EQ(calls[k].value, total - static_cast<int>(calls.size()) + static_cast<int>(k));
  }
  EXPECT_EQ(calls.back().name, "Even");
  EXPECT_EQ(CountStandInCalls("Even") + CountStandInCalls("Odd"), static_cast<int>(calls.size()));
  ClearStandInCalls();
  EXPECT_TRUE(GetStandInCalls().empty());
}

}  // namespace

}  // namespace standin_calls_test

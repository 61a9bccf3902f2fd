// Diagnostics that repeat for every frame drawn reach stderr at most once a
// second, each text on its own, with the count of those held back.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program/MessageThrottle.h"

namespace {

using namespace std::chrono_literals;

TEST(MessageThrottle, EachTextAtMostOnceASecondWithTheCountHeldBack) {
  std::vector<std::string> written;
  MessageThrottle throttle([&](const std::string& line) { written.push_back(line); });
  const auto t0 = MessageThrottle::Clock::time_point{} + 100s;
  // Two failures alternating 40 times a second, and one message of its own.
  for (int frame = 0; frame < 40; ++frame) {
    const auto at = t0 + frame * 25ms;
    throttle.Post("context lost", at);
    throttle.Post("make current failed", at);
  }
  throttle.Post("opened card", t0 + 500ms);
  throttle.Post("context lost", t0 + 1001ms);

  const std::vector<std::string> expected{"context lost", "make current failed", "opened card",
                                          "context lost (39 more in the last seconds)"};
  EXPECT_EQ(written, expected);
}

}  // namespace

// How long the terminal's and the window's WaitEvent block before they look for input again.
#include "platform/ui/wait_time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <optional>

namespace {

using plat::clock::FromTicks;
using plat::clock::Micros;
using plat::ui::BlockMs;
using plat::ui::VirtualPace;

// Each case gets a fresh VirtualPace, so no virtual-clock case sees a pace that has already gone
// to rest.
TEST(WaitTime, OneLookAtLeastThenUntilTheDeadline) {
  // An empty optional is BlockMs saying the wait is over, so WaitEvent returns with no event
  // instead of blocking again.
  constexpr auto kEnd = std::optional<int>();  // return with no event
  // The farthest deadline. Its distance in milliseconds exceeds an int, so the expected block
  // stops at INT_MAX.
  const Micros far = Micros::max();
  struct Case {
    const char* what;
    // waited tells whether a look has already happened. Before the first look, a passed deadline
    // still yields 0 so input is checked once.
    bool virtualClock, waited;
    Micros now, deadline;
    // Expected block rounds up to whole milliseconds: 1000 µs to 2001 µs is 1001 µs, which gives
    // 2.
    std::optional<int> ms;
  } cases[] = {
      // The real clock.
      {"a deadline already passed: one look without blocking", false, false, Micros(5000), Micros(4000), 0},
      {"a deadline of now: one look without blocking", false, false, Micros(5000), Micros(5000), 0},
      {"a deadline passed after the look", false, true, Micros(5000), Micros(5000), kEnd},
      {"whole milliseconds", false, false, Micros(0), Micros(30000), 30},
      {"part of a millisecond counts as one", false, false, Micros(0), Micros(1), 1},
      {"part of a millisecond counts as one, later too", false, true, Micros(1000), Micros(2001), 2},
      {"the rest of the time after a wake-up", false, true, Micros(10000), Micros(25000), 15},
      {"an hour ahead", false, false, Micros(0), std::chrono::hours(1), 3600000},
      {"the farthest deadline stops at the longest wait", false, false, Micros(0), far, INT_MAX},
      {"from before the start to the farthest deadline", false, false, Micros::min(), far, INT_MAX},
      // The virtual clock: one wait at the pace's length, whatever the real time.
      {"virtual: the pace's wait", true, false, FromTicks(10), FromTicks(16), 6},
      {"virtual: a deadline passed still looks once", true, false, FromTicks(16), FromTicks(10), 0},
      {"virtual: one wait is all", true, true, FromTicks(10), FromTicks(16), kEnd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VirtualPace pace;
    // The case from Micros::min() to Micros::max() spans more than Micros can hold, yet it expects
    // INT_MAX like the plain farthest deadline.
    EXPECT_EQ(BlockMs(c.virtualClock, c.waited, c.now, c.deadline, pace), c.ms);
  }
}

}  // namespace

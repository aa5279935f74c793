/*
 * Tests the arithmetic behind the progress bars. It covers the share of data still to send, the
 * flush estimate as a percentage of the expected time, a conversion from double to UInt32, and the
 * clamp to an SInt16 bar value. Rows include zero denominators, NaN, and values beyond the UInt32
 * and SInt16 ranges.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "update/progress.h"

namespace {

TEST(RemainingPercent, TruncatesTheShareStillToSend) {
  struct Case {
    UInt32 dataSize;
    UInt32 sentBefore;
    UInt32 expected;
  };
  // 32768 sent of 100000 leaves 67.232 %, which truncates to 67. 98304 leaves 1.696 %, which
  // truncates to 1. 0xFFFFFFFF with 1 sent leaves just under 100 %, which gives 99.
  const Case cases[] = {
      {100000, 0, 100},     {100000, 32768, 67}, {100000, 65536, 34}, {100000, 98304, 1},
      {100000, 100000, 0},  // everything sent
      {100000, 200000, 0},  // more sent than the data size says: not negative
      {0, 0, 0},            // no data: 0/0 is not a number
      {0, 5, 0},            // -infinity
      {0xFFFFFFFF, 1, 99},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kRemainingPercent(c.dataSize, c.sentBefore), c.expected)
        << c.dataSize << " " << c.sentBefore;
  }
}

// The estimate is not capped: 14400 of 7200 ticks gives 200. A zero expected time gives the same
// values kFlushToUInt32 gives for NaN and infinity.
TEST(FlushEstimate, IsTheElapsedShareOfTheExpectedTime) {
  struct Case {
    UInt32 elapsed;
    UInt32 expected;
    UInt32 percent;
  };
  // A flush time of 120 seconds is 7200 ticks.
  const Case cases[] = {
      {60, 7200, 0},     {3600, 7200, 50},   {6480, 7200, 90}, {7200, 7200, 100},
      {14400, 7200, 200}, {0, 7200, 0},
      {0, 0, 0x80000000u},  // 0/0: not a number
      {1, 0, 0xFFFFFFFFu},  // -1/0: 100 + infinity
      {0xFFFFFFFF, 60, 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kFlushEstimate(c.elapsed, c.expected), c.percent) << c.elapsed << "/" << c.expected;
  }
}

TEST(FlushToUInt32, IsDefinedForEveryDouble) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    UInt32 expected;
  };
  // Negatives and -inf become 0. Fractions truncate toward zero. Values at or above 2^32 and +inf
  // become 0xFFFFFFFF. NaN becomes 0x80000000.
  const Case cases[] = {
      {0.0, 0},
      {99.99, 99},
      {-0.5, 0},
      {-1e300, 0},
      {-inf, 0},
      {2147483647.9, 0x7FFFFFFF},
      {2147483648.0, 0x80000000u},
      {3000000000.5, 3000000000u},
      {4294967295.0, 0xFFFFFFFFu},
      {4294967296.0, 0xFFFFFFFFu},
      {1e300, 0xFFFFFFFFu},
      {inf, 0xFFFFFFFFu},
      {std::nan(""), 0x80000000u},
  };
  for (const Case& c : cases) EXPECT_EQ(kFlushToUInt32(c.value), c.expected) << c.value;
}

TEST(BarValue, LargePercentagesStayFull) {
  struct Case {
    UInt32 percent;
    SInt16 value;
  };
  // Percentages above 32767 clamp to the largest SInt16, so even 0xFFFFFFFF yields a full bar
  // rather than a negative value.
  const Case cases[] = {{0, 0}, {100, 100}, {200, 200}, {32767, 32767},
                        {32768, 32767}, {0x80000000u, 32767}, {0xFFFFFFFFu, 32767}};
  for (const Case& c : cases) EXPECT_EQ(kBarValue(c.percent), c.value) << c.percent;
}

}  // namespace

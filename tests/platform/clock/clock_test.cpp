#include "platform/clock/clock.h"

#include <gtest/gtest.h>

#include "platform/events.h"

namespace {

using plat::clock::Micros;

class VirtualClockTest : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = plat::clock::Use(plat::clock::MakeVirtualClock()); }
  void TearDown() override { plat::clock::Use(std::move(previous_)); }
  std::unique_ptr<plat::clock::Clock> previous_;
};

TEST_F(VirtualClockTest, TimeMovesOnlyWhenTheProgramWaits) {
  EXPECT_EQ(TickCount(), 0u);
  EXPECT_EQ(TickCount(), 0u);
  unsigned long final = 0;
  Delay(1200, &final);
  EXPECT_EQ(final, 1200u);
  EXPECT_EQ(TickCount(), 1200u);
}

TEST_F(VirtualClockTest, DelaysAddUpToWholeTicks) {
  for (int i = 0; i < 600; ++i) Delay(1, nullptr);
  EXPECT_EQ(TickCount(), 600u);
  plat::clock::SleepFor(Micros(1000000));  // one second
  EXPECT_EQ(TickCount(), 660u);
}

TEST_F(VirtualClockTest, SleepingIntoThePastDoesNotMoveTime) {
  plat::clock::SleepFor(Micros(5000000));
  plat::clock::Current().SleepUntil(Micros(1));
  EXPECT_EQ(plat::clock::Current().Now(), Micros(5000000));
}

TEST(RealClock, DelaySleepsAtLeastTheTicks) {
  auto clock = plat::clock::MakeRealClock();
  const auto start = clock->Now();
  clock->SleepUntil(start + Micros(20000));
  EXPECT_GE(clock->Now() - start, Micros(20000));
  EXPECT_FALSE(clock->IsVirtual());
}

TEST(TickConversion, RoundTripsEveryTick) {
  for (std::uint64_t t = 0; t < 10000; ++t) {
    ASSERT_EQ(plat::clock::ToTicks(plat::clock::FromTicks(t)), t);
  }
}

}  // namespace

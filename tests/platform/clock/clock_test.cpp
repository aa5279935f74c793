#include "platform/clock/clock.h"

#include <sys/prctl.h>

#include <gtest/gtest.h>

#include <vector>

#include "platform/clock/real/wake_lead.h"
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

// The timer slack that makes short sleeps end on time is the real clock's to set, once it
// sleeps: making the clock (as the start-up does before another clock is chosen) leaves
// the process as it was.
TEST(RealClock, SetsTheTimerSlackOnlyOnceItSleeps) {
  const int before = ::prctl(PR_GET_TIMERSLACK, 0UL, 0UL, 0UL, 0UL);
  ASSERT_EQ(::prctl(PR_SET_TIMERSLACK, 50000UL, 0UL, 0UL, 0UL), 0);
  auto clock = plat::clock::MakeRealClock();
  EXPECT_EQ(::prctl(PR_GET_TIMERSLACK, 0UL, 0UL, 0UL, 0UL), 50000);
  clock->SleepUntil(clock->Now() + Micros(1000));
  EXPECT_EQ(::prctl(PR_GET_TIMERSLACK, 0UL, 0UL, 0UL, 0UL), 1);
  ::prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(before), 0UL, 0UL, 0UL);
}

// Short sleeps, as a simulated link's writes make them: each ends at or after its
// deadline, also once the clock has learnt to ask for an early wake-up.
TEST(RealClock, ShortSleepsNeverEndBeforeTheirDeadline) {
  auto clock = plat::clock::MakeRealClock();
  for (int i = 0; i < 200; ++i) {
    const Micros deadline = clock->Now() + Micros(300 + 7 * (i % 50));
    clock->SleepUntil(deadline);
    ASSERT_GE(clock->Now(), deadline) << "sleep " << i;
  }
}

TEST(WakeLead, IsALowPercentileOfTheLastWindowBounded) {
  using plat::clock::WakeLead;
  struct Case {
    const char* what;
    std::vector<int> late;  // us, in the order noted
    int lead;
  } cases[] = {
      {"nothing learnt yet", {}, 0},
      {"a window not yet full", std::vector<int>(WakeLead::kWindow - 1, 40), 0},
      {"a steady machine", std::vector<int>(WakeLead::kWindow, 35), 35},
      // 0, 1, ..., 31 in reverse: the 2nd earliest is 1.
      {"spread wake-ups", [] { std::vector<int> v; for (int i = 31; i >= 0; --i) v.push_back(i); return v; }(), 1},
      {"one outlier does not count", [] { std::vector<int> v(WakeLead::kWindow, 30); v[5] = 5000; v[9] = 2; return v; }(), 30},
      {"late beyond the bound", std::vector<int>(WakeLead::kWindow, 900), 200},
      {"a new window replaces the old",
       [] { std::vector<int> v(WakeLead::kWindow, 80); v.insert(v.end(), WakeLead::kWindow, 20); return v; }(), 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WakeLead lead;
    for (int us : c.late) lead.Note(Micros(us));
    EXPECT_EQ(lead.Lead(), Micros(c.lead));
  }
}

TEST(TickConversion, RoundTripsEveryTick) {
  for (std::uint64_t t = 0; t < 10000; ++t) {
    ASSERT_EQ(plat::clock::ToTicks(plat::clock::FromTicks(t)), t);
  }
}

}  // namespace

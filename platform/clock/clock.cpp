/*
 * Holds one process-wide clock, built as a real clock on first use and swapped by Use, and serves
 * TickCount and Delay from whichever clock is installed.
 */
#include "platform/clock/clock.h"

#include <utility>

#include "platform/events.h"

namespace plat::clock {
namespace {

std::unique_ptr<Clock>& Installed() {
  static std::unique_ptr<Clock> clock = MakeRealClock();
  return clock;
}

}  // namespace

Clock& Current() { return *Installed(); }

std::unique_ptr<Clock> Use(std::unique_ptr<Clock> clock) {
  return std::exchange(Installed(), std::move(clock));
}

}  // namespace plat::clock

UInt32 TickCount() { return UInt32(plat::clock::ToTicks(plat::clock::Current().Now())); }

void Delay(unsigned long numTicks, unsigned long* finalTicks) {
  auto& clock = plat::clock::Current();
  // Wait until the tick count has moved on by numTicks whole ticks.
  const std::uint64_t target = plat::clock::ToTicks(clock.Now()) + numTicks;
  // FromTicks rounds up, so the wake-up reaches the target tick: a target of 1 gives 16667 us, and
  // ToTicks(16667) is 1.
  clock.SleepUntil(plat::clock::FromTicks(target));
  if (finalTicks) *finalTicks = TickCount();
}

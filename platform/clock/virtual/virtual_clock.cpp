#include <algorithm>

#include "platform/clock/clock.h"

namespace plat::clock {
namespace {

// Time is a counter that only waits move forward. Every thread of the program runs on the
// one OS thread and hands over strictly, so the counter needs no guard.
class VirtualClock final : public Clock {
 public:
  Micros Now() const override { return now_; }
  void SleepUntil(Micros deadline) override { now_ = std::max(now_, deadline); }
  bool IsVirtual() const override { return true; }

 private:
  Micros now_{0};
};

}  // namespace

std::unique_ptr<Clock> MakeVirtualClock() { return std::make_unique<VirtualClock>(); }

}  // namespace plat::clock

#include <algorithm>
#include <atomic>

#include "platform/clock/clock.h"

namespace plat::clock {
namespace {

// Time is a counter that only waits move forward. Cooperative threads hand over strictly,
// but they are OS threads, so the counter is atomic.
class VirtualClock final : public Clock {
 public:
  Micros Now() const override { return Micros(now_.load()); }
  void SleepUntil(Micros deadline) override {
    auto current = now_.load();
    while (current < deadline.count() && !now_.compare_exchange_weak(current, deadline.count())) {
    }
  }
  bool IsVirtual() const override { return true; }

 private:
  std::atomic<Micros::rep> now_{0};
};

}  // namespace

std::unique_ptr<Clock> MakeVirtualClock() { return std::make_unique<VirtualClock>(); }

}  // namespace plat::clock

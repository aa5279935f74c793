#include <sys/prctl.h>

#include <chrono>
#include <thread>

#include "platform/clock/clock.h"

namespace plat::clock {
namespace {

class RealClock final : public Clock {
 public:
  Micros Now() const override {
    return std::chrono::duration_cast<Micros>(std::chrono::steady_clock::now() - start_);
  }
  void SleepUntil(Micros deadline) override {
    std::this_thread::sleep_until(start_ + deadline);
  }
  bool IsVirtual() const override { return false; }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace

std::unique_ptr<Clock> MakeRealClock() {
  // Sleeps end on time: the default slack of 50 us would be added to every chunk's wait
  // for its write, several percent of a transfer. Threads created later inherit it.
  ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  return std::make_unique<RealClock>();
}

}  // namespace plat::clock

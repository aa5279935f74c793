#include <sys/prctl.h>

#include <chrono>

#include "platform/clock/clock.h"
#include "platform/clock/real/wake_lead.h"
#include "platform/blocking.h"

namespace plat::clock {
namespace {

using std::chrono::steady_clock;

class RealClock final : public Clock {
 public:
  Micros Now() const override {
    return std::chrono::duration_cast<Micros>(steady_clock::now() - start_);
  }

  // A timer wakes the process some tens of microseconds after it expires (more in a
  // virtual machine), and a simulated link's every write ends with one. So the sleep asks
  // to be woken that much early, by the lateness learnt from the last wake-ups, and sleeps
  // again in the rare case it woke before the deadline: it never returns early and never
  // spins.
  void SleepUntil(Micros deadline) override {
    const steady_clock::time_point due = start_ + deadline;
    steady_clock::time_point now = steady_clock::now();
    if (now >= due) return;
    if (!slackSet_) {
      // Sleeps end on time: the default slack of 50 us would be added to every chunk's
      // wait for its write, several percent of a transfer. Set by the first sleep, so that
      // a run on another clock keeps the process as it was.
      ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
      slackSet_ = true;
    }
    blocking::AboutToBlock();
    SleepToDeadline(lead_, due, now);
  }
  bool IsVirtual() const override { return false; }

 private:
  steady_clock::time_point start_ = steady_clock::now();
  WakeLead lead_;
  bool slackSet_ = false;
};

}  // namespace

std::unique_ptr<Clock> MakeRealClock() { return std::make_unique<RealClock>(); }

}  // namespace plat::clock

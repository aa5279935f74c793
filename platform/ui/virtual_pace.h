// The real time an interface backend spends on an idle null event when the clock is
// virtual. Nothing outside the program moves virtual time, so the backend sets the pace: a
// millisecond of real time per tick of virtual time while the dialog keeps changing (a
// 20-s rewrite takes 1.2 s, long enough for a person or a test to watch its bar move,
// whatever the spacing of null events), and one tick per null event once nothing has
// changed for kBriskSpan of virtual time (longer than any wait of an update without a
// visible change), so that a resting dialog sleeps.
#pragma once

#include <chrono>

#include "platform/clock/clock.h"

namespace plat::ui {

class VirtualPace {
 public:
  static constexpr int kBriskMsPerTick = 1;
  static constexpr int kRestingMs = 16;
  static constexpr clock::Micros kBriskSpan = std::chrono::seconds(25);

  // The dialog changed, or the user did something: back to the brisk pace.
  void Changed() { quiet_ = clock::Micros{0}; }

  // Milliseconds to wait for the user before the null event that moves virtual time from
  // `now` to `deadline`.
  int WaitMs(clock::Micros now, clock::Micros deadline) {
    if (deadline <= now) return 0;
    const clock::Micros ahead = deadline - now;
    const bool resting = quiet_ >= kBriskSpan;
    quiet_ += ahead;
    if (resting) return kRestingMs;
    const auto ticks = (ahead + clock::kTick - clock::Micros{1}) / clock::kTick;
    return int(ticks) * kBriskMsPerTick;
  }

 private:
  clock::Micros quiet_{0};
};

}  // namespace plat::ui

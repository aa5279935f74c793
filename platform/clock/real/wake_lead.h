// How early the real clock asks to be woken: a low percentile of how late recent timed
// wake-ups came, so that most wake-ups land just after their deadline and few before it.
#pragma once

#include <time.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstddef>

namespace plat::clock {

class WakeLead {
 public:
  using Micros = std::chrono::microseconds;
  // A window of wake-ups, the rank taken from it (the 2nd earliest of 32, about the
  // 5th percentile) and a bound for a machine whose wake-ups are once very late.
  static constexpr std::size_t kWindow = 32;
  static constexpr std::size_t kRank = 1;
  static constexpr Micros kMaxLead{200};

  Micros Lead() const { return lead_; }

  // How late a wake-up came after the time it asked for.
  void Note(Micros late) {
    window_[count_++] = std::clamp(late, Micros{0}, kMaxLead);
    if (count_ < kWindow) return;
    count_ = 0;
    std::nth_element(window_.begin(), window_.begin() + kRank, window_.end());
    lead_ = window_[kRank];
  }

 private:
  std::array<Micros, kWindow> window_{};
  std::size_t count_ = 0;
  Micros lead_{0};
};

// Sleeps on the monotonic clock until `t`, an absolute deadline, through interruptions.
inline void SleepUntilTime(std::chrono::steady_clock::time_point t) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
  const timespec when{time_t(ns / 1000000000), long(ns % 1000000000)};
  while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &when, nullptr) == EINTR) {
  }
}

// Sleeps until `due` (`now` read just before): asks to be woken `lead` early, learns how
// late that wake-up came, and sleeps again in the rare case it woke before `due`. Never
// returns before `due` and never spins.
inline void SleepToDeadline(WakeLead& lead, std::chrono::steady_clock::time_point due,
                            std::chrono::steady_clock::time_point now) {
  using std::chrono::steady_clock;
  const steady_clock::time_point asked = due - lead.Lead();
  if (asked > now) {
    SleepUntilTime(asked);
    now = steady_clock::now();
    lead.Note(std::chrono::duration_cast<WakeLead::Micros>(now - asked));
  }
  while (now < due) {
    SleepUntilTime(due);
    now = steady_clock::now();
  }
}

}  // namespace plat::clock

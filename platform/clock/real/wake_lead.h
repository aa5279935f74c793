// How early the real clock asks to be woken: a low percentile of how late recent timed
// wake-ups came, so that most wake-ups land just after their deadline and few before it.
#pragma once

#include <algorithm>
#include <array>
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

}  // namespace plat::clock

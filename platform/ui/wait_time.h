// How long an interface backend's WaitEvent blocks for the user before it looks again.
#pragma once

#include <climits>
#include <cstdint>
#include <optional>

#include "platform/clock/clock.h"
#include "platform/ui/virtual_pace.h"

namespace plat::ui {

// The milliseconds to block for before looking for the user's input again, or nothing
// when WaitEvent is to return without an event. `waited` is whether this call has already
// blocked once. Every call looks once at what is pending, even with its deadline already
// passed: a backend that only learns of input while it waits (the window's main loop) would
// otherwise miss a click made just before a prompt null event. On the virtual clock one
// wait at the pace's length is all; on the real clock the wait ends at the deadline,
// rounded up to a whole millisecond, however far away the deadline is.
inline std::optional<int> BlockMs(bool virtualClock, bool waited, clock::Micros now,
                                  clock::Micros deadline, VirtualPace& pace) {
  if (virtualClock) {
    if (waited) return std::nullopt;
    return pace.WaitMs(now, deadline);
  }
  if (deadline <= now) {
    if (waited) return std::nullopt;
    return 0;
  }
  // The distance as unsigned: exact for any pair of times in order, never an overflow.
  const std::uint64_t ahead = std::uint64_t(deadline.count()) - std::uint64_t(now.count());
  const std::uint64_t ms = ahead / 1000 + (ahead % 1000 != 0 ? 1 : 0);
  return ms > std::uint64_t(INT_MAX) ? INT_MAX : int(ms);
}

}  // namespace plat::ui

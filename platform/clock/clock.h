// The platform clock: every wait and every time stamp of the toolbox layer goes through
// the backend chosen at start-up.
//   real    - a monotonic clock; waiting sleeps, it never spins.
//   virtual - time moves only when the program waits, so a run with long waits finishes
//             at once and gives the same ticks every time.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

namespace plat::clock {

using Micros = std::chrono::microseconds;

class Clock {
 public:
  virtual ~Clock() = default;
  // Time since the clock started. Never goes backwards.
  virtual Micros Now() const = 0;
  // Returns once Now() has reached `deadline` (at once when it already has). The real
  // clock sleeps; the virtual clock moves its time to the deadline.
  virtual void SleepUntil(Micros deadline) = 0;
  // True for the virtual clock: nothing outside the program moves time.
  virtual bool IsVirtual() const = 0;
};

std::unique_ptr<Clock> MakeRealClock();
std::unique_ptr<Clock> MakeVirtualClock();

// The clock in use. Until Use() is called, a real clock that started with the process.
Clock& Current();
// Installs a clock (at start-up, or in a test); returns the previous one.
std::unique_ptr<Clock> Use(std::unique_ptr<Clock> clock);

inline void SleepFor(Micros d) { Current().SleepUntil(Current().Now() + d); }

// Ticks are 1/60 s; TickCount() is Now() in ticks, truncated.
constexpr Micros kTick{16667};
inline std::uint64_t ToTicks(Micros t) { return std::uint64_t(t.count()) * 60 / 1000000; }
inline Micros FromTicks(std::uint64_t ticks) { return Micros(std::int64_t((ticks * 1000000 + 59) / 60)); }

}  // namespace plat::clock

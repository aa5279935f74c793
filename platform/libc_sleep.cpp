/*
 * Waits on the platform clock; seconds widen to 64 bits before scaling.
 */
#include "platform/libc_sleep.h"

#include "platform/clock/clock.h"

unsigned int plat::libc::sleep(unsigned int seconds) {
  clock::SleepFor(clock::Micros(std::int64_t(seconds) * 1000000));
  return 0;
}

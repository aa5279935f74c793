/*
 * Turns byte and tick counts into bar percentages: each is computed in double and becomes an
 * integer only after range checks, and kBarValue then narrows it for the bar.
 */
#include "update/progress.h"

#include <cmath>

namespace {

constexpr double kTwoTo31 = 2147483648.0;

// Truncates a value known to lie in [0, 2^31) or to be negative (then 0).
UInt32 TruncateLow(double value) {
  // The negated test also catches NaN, which fails every comparison.
  if (!(value > 0.0)) return 0;
  if (value >= kTwoTo31) return 0x7FFFFFFF;
  return UInt32(value);
}

}  // namespace

UInt32 kRemainingPercent(UInt32 dataSize, UInt32 sentBefore) {
  const double d = double(dataSize);
  const double s = double(sentBefore);
  // For example, dataSize 200 and sentBefore 50 give 150 / 2.0 = 75.
  const double remaining = (d - s) / (d / 100.0);
  if (!std::isfinite(remaining) || remaining <= 0.0) return 0;
  return remaining >= 100.0 ? 100 : UInt32(remaining);
}

UInt32 kFlushEstimate(UInt32 elapsed, UInt32 expected) {
  const double e = double(elapsed);
  const double t = double(expected);
  // For example, elapsed 30 and expected 60 give 100 - 30 / 0.6 = 50.
  return kFlushToUInt32(100.0 - (t - e) / (t / 100.0));
}

UInt32 kFlushToUInt32(double value) {
  if (std::isnan(value)) return 0x80000000u;
  // Splits off 2^31 so that TruncateLow sees only the lower half.
  if (value >= kTwoTo31) return 0x80000000u | TruncateLow(value - kTwoTo31);
  return TruncateLow(value);
}

SInt16 kBarValue(UInt32 percent) { return percent > 0x7FFF ? SInt16(0x7FFF) : SInt16(percent); }

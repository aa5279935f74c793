// The percentages that the transfer and the rewrite wait show on their progress bars,
// computed in double precision and turned into integers with a defined result for every
// input (no undefined float-to-integer conversion).
#pragma once

#include "platform/mactypes.h"

// The share of the firmware data still to be sent before the next chunk, in percent,
// truncated toward zero: (dataSize - sentBefore) / (dataSize / 100.0). A share that is
// negative (more sent than the data size says) or not a number (no data at all) counts
// as 0, so the result is always 0 to 100.
UInt32 kRemainingPercent(UInt32 dataSize, UInt32 sentBefore);

// The elapsed share of the expected rewrite time, in percent:
// 100.0 - (expected - elapsed) / (expected / 100.0), converted by kFlushToUInt32. With an
// expected time of 0 the share is not finite and the result is above 100.
UInt32 kFlushEstimate(UInt32 elapsed, UInt32 expected);

// Truncation toward zero to unsigned 32 bits. A value of 2^31 or more loses 2^31 and gets
// the top bit set, the rest saturating (so +infinity and anything from 2^32 up give
// 0xFFFFFFFF); a value that is not a number gives 0x80000000; a negative value gives 0.
UInt32 kFlushToUInt32(double value);

// A percentage as the progress bars take it (signed 16-bit): values above 32767 stay at
// 32767, which the bar shows as full.
SInt16 kBarValue(UInt32 percent);

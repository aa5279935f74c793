// Byte-order swaps for values that a device or a file stores in the other order.
#pragma once

#include "platform/mactypes.h"

// The value with its two bytes exchanged.
UInt16 SwapEndian_W(UInt16 value);
// The value with its four bytes in reverse order.
UInt32 SwapEndian_DW(UInt32 value);

// CoreFoundation numbers: an immutable, reference-counted integer value. The system puts
// the vendor and product IDs of its USB matching dictionary into them.
#pragma once

#include "platform/corefoundation.h"

struct CFNumberObject final : CFObject {
  explicit CFNumberObject(SInt32 v) : value(v) {}
  const SInt32 value;
};
using CFNumberRef = const CFNumberObject*;

using CFNumberType = CFIndex;
inline constexpr CFNumberType kCFNumberSInt32Type = 3;

// A new number holding the value at `valuePtr`, read as `theType`; null for a type other
// than kCFNumberSInt32Type. The caller releases it with CFRelease.
CFNumberRef CFNumberCreate(CFAllocatorRef allocator, CFNumberType theType, const void* valuePtr);
// Stores the number as `theType` at `valuePtr`; false for an unknown type or a null number.
Boolean CFNumberGetValue(CFNumberRef number, CFNumberType theType, void* valuePtr);

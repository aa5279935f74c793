// CoreFoundation dictionaries: reference-counted maps from keys to values, both
// CoreFoundation objects. The dictionary retains what it holds and releases it when a
// value is replaced or the dictionary goes. Strings compare by content, other keys by
// identity.
#pragma once

#include <utility>
#include <vector>

#include "platform/corefoundation.h"

struct CFDictionaryObject final : CFObject {
  ~CFDictionaryObject() override;
  // Few entries: a list searched in order keeps the equality rule simple.
  std::vector<std::pair<CFTypeRef, CFTypeRef>> entries;
};
using CFDictionaryRef = const CFDictionaryObject*;

// A new, empty mutable dictionary; the caller releases it.
CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef allocator);
// Sets `key` to `value` (both CFTypeRef), replacing an earlier value.
void CFDictionarySetValue(CFMutableDictionaryRef theDict, const void* key, const void* value);
// The value for `key`, or null; not retained for the caller.
const void* CFDictionaryGetValue(CFDictionaryRef theDict, const void* key);
CFIndex CFDictionaryGetCount(CFDictionaryRef theDict);

/*
 * Implements the dictionary as a linear list of retained key/value pairs, matched by pointer or by
 * string content.
 */
#include "platform/cf_dictionary.h"

#include <utility>
#include <vector>

#include "platform/cf_string.h"

// Each key and value was retained on insertion, so both are released here.
CFDictionaryObject::~CFDictionaryObject() {
  for (auto& [k, v] : entries) {
    CFRelease(k);
    CFRelease(v);
  }
}

namespace {

bool SameKey(CFTypeRef a, CFTypeRef b) {
  return a == b || plat::cf::StringEquals(a, b);
}

}  // namespace

CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef) { return new CFDictionaryObject; }

void CFDictionarySetValue(CFMutableDictionaryRef theDict, const void* key, const void* value) {
  if (!theDict || !key) return;
  auto k = static_cast<CFTypeRef>(key);
  auto v = static_cast<CFTypeRef>(value);
  // The new value is retained before the old one is released, so setting a key to the value it
  // already holds keeps it alive.
  CFRetain(v);
  for (auto& entry : theDict->entries) {
    if (SameKey(entry.first, k)) {
      CFRelease(entry.second);
      entry.second = v;
      return;
    }
  }
  // A new key is retained once; a replaced entry keeps its original key object.
  theDict->entries.emplace_back(CFRetain(k), v);
}

const void* CFDictionaryGetValue(CFDictionaryRef theDict, const void* key) {
  if (!theDict || !key) return nullptr;
  for (const auto& entry : theDict->entries)
    if (SameKey(entry.first, static_cast<CFTypeRef>(key))) return entry.second;
  return nullptr;
}

CFIndex CFDictionaryGetCount(CFDictionaryRef theDict) {
  return theDict ? CFIndex(theDict->entries.size()) : 0;
}

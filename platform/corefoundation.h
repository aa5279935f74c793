// CoreFoundation's object model: reference-counted objects released with CFRelease. The
// kinds of object the system uses (numbers, dictionaries, strings, run loops and their
// sources, URLs, bundles) derive from CFObject and are declared beside the service that
// makes them.
#pragma once

#include <atomic>

#include "platform/mactypes.h"

using CFIndex = long;
using CFAllocatorRef = const void*;
inline constexpr CFAllocatorRef kCFAllocatorDefault = nullptr;

struct CFObject {
  CFObject();
  CFObject(const CFObject&) = delete;
  CFObject& operator=(const CFObject&) = delete;
  virtual ~CFObject();
  mutable std::atomic<CFIndex> retainCount{1};
};

CFTypeRef CFRetain(CFTypeRef cf);
// Drops one reference; the object is destroyed with its last one.
void CFRelease(CFTypeRef cf);
CFIndex CFGetRetainCount(CFTypeRef cf);

namespace plat::cf {
// Objects alive right now, for leak checks in tests.
long LiveObjects();
// Makes `cf` live for the whole run (CFRelease leaves it) and takes it out of the live
// count: for interned constants such as CFSTR strings.
void MakeImmortal(CFTypeRef cf);
}  // namespace plat::cf

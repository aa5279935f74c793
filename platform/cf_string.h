// CoreFoundation strings: immutable, reference-counted sequences of UTF-16 code units.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/corefoundation.h"

struct CFStringObject final : CFObject {
  explicit CFStringObject(std::vector<UniChar> u) : units(std::move(u)) {}
  const std::vector<UniChar> units;
  // The Pascal form, built on first request and kept while the string lives.
  mutable std::once_flag pascalOnce;
  mutable std::vector<unsigned char> pascal;  // empty: no ASCII form
};

using CFStringEncoding = UInt32;
inline constexpr CFStringEncoding kCFStringEncodingASCII = 0x0600;

// A new string of `numChars` code units copied from `chars`. The caller releases it.
CFStringRef CFStringCreateWithCharacters(CFAllocatorRef allocator, const UniChar* chars,
                                         CFIndex numChars);
// The string as a Pascal string in `encoding`, or null when it has no such form: only
// ASCII is offered, and only for strings of 255 code units or fewer that are all below
// 0x80. The pointer lives as long as the string.
ConstStringPtr CFStringGetPascalStringPtr(CFStringRef theString, CFStringEncoding encoding);
CFIndex CFStringGetLength(CFStringRef theString);
// The code unit at `idx`; 0 outside the string.
UniChar CFStringGetCharacterAtIndex(CFStringRef theString, CFIndex idx);

namespace plat::cf {
// An interned string for a literal; it lives for the whole run and CFRelease leaves it.
CFStringRef ConstantString(const char* text);
// The string's code units as 8-bit text (units above 0xFF become '?'), for the platform's
// own use (dictionary keys, transcripts).
std::string Narrow(CFStringRef s);
// True when both objects are strings with the same code units.
bool StringEquals(CFTypeRef a, CFTypeRef b);
}  // namespace plat::cf

// A constant string from a literal, as CoreFoundation's CFSTR.
#define CFSTR(literal) (plat::cf::ConstantString("" literal ""))

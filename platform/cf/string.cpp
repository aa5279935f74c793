/*
 * Strings hold UniChar units; this builds them, gives their length and characters, interns literal
 * constants and compares them by content.
 */
#include "platform/cf_string.h"

#include <map>
#include <string>
#include <vector>

CFStringRef CFStringCreateWithCharacters(CFAllocatorRef, const UniChar* chars, CFIndex numChars) {
  if (numChars < 0 || (numChars > 0 && !chars)) return nullptr;
  return new CFStringObject(std::vector<UniChar>(chars, chars + numChars));
}

ConstStringPtr CFStringGetPascalStringPtr(CFStringRef theString, CFStringEncoding encoding) {
  if (!theString || encoding != kCFStringEncodingASCII) return nullptr;
  // The Pascal form is built at most once per string and cached; a string over 255 units or with
  // any unit at or above 0x80 leaves it empty, so every call returns null. For example "AB" caches
  // {2, 'A', 'B'}.
  std::call_once(theString->pascalOnce, [theString] {
    const auto& u = theString->units;
    if (u.size() > 255) return;
    for (UniChar c : u)
      if (c >= 0x80) return;
    auto& p = theString->pascal;
    p.push_back(static_cast<unsigned char>(u.size()));
    for (UniChar c : u) p.push_back(static_cast<unsigned char>(c));
  });
  return theString->pascal.empty() ? nullptr : theString->pascal.data();
}

CFIndex CFStringGetLength(CFStringRef theString) {
  return theString ? CFIndex(theString->units.size()) : 0;
}

UniChar CFStringGetCharacterAtIndex(CFStringRef theString, CFIndex idx) {
  // An index out of range returns 0 rather than failing.
  if (!theString || idx < 0 || std::size_t(idx) >= theString->units.size()) return 0;
  return theString->units[std::size_t(idx)];
}

namespace plat::cf {

CFStringRef ConstantString(const char* text) {
  // Never destroyed: the constants outlive every static object that may use them.
  static auto* interned = new std::map<std::string, CFStringRef>;
  // The same text always maps to the same object, so equal constants are also equal by pointer.
  auto& slot = (*interned)[text];
  if (!slot) {
    std::vector<UniChar> units;
    // Each byte is widened as unsigned, so bytes above 0x7F become units 0x80 to 0xFF.
    for (const char* p = text; *p; ++p) units.push_back(static_cast<unsigned char>(*p));
    slot = new CFStringObject(std::move(units));
    MakeImmortal(slot);
  }
  return slot;
}

std::string Narrow(CFStringRef s) {
  std::string out;
  if (!s) return out;
  // Units above 0xFF do not fit a char and become '?'.
  for (UniChar c : s->units) out.push_back(c <= 0xFF ? char(c) : '?');
  return out;
}

bool StringEquals(CFTypeRef a, CFTypeRef b) {
  auto* sa = dynamic_cast<const CFStringObject*>(a);
  auto* sb = dynamic_cast<const CFStringObject*>(b);
  // Both must be strings; a pair that is not two strings is unequal, even when both are the same
  // object.
  return sa && sb && sa->units == sb->units;
}

}  // namespace plat::cf

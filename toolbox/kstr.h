// Moving text between Pascal strings (length byte, up to 255 characters) and C strings.
#pragma once

#include <string>

#include "platform/mactypes.h"

class KStr {
 public:
  KStr() = delete;

  // True when both are non-null and their first `count` bytes are equal. Pascal strings
  // compare exactly with count = first[0] + 1 (the length bytes are compared first).
  static Boolean StrComp(const char* first, const char* second, SInt32 count);
  // C string to Pascal string. A source longer than 255 characters is cut at 255.
  static void kCToPStr(unsigned char* dest, const char* src);
  // Pascal string to C string; writes length + 1 bytes (at most 256).
  static void kPToCStr(char* dest, const unsigned char* src);
  // Pascal string to std::string, every byte kept (a NUL too); empty for a null pointer.
  static std::string kPToString(const unsigned char* src);
  // kStringCat, ToUpper and AddString are kept with the class; nothing in this program
  // calls them.
  // Appends `append` to `dest`; false, and `dest` unchanged, when the result would exceed
  // 255 characters.
  static Boolean kStringCat(const unsigned char* append, unsigned char* dest);
  // ASCII a-z to A-Z in place; every other byte is left as it is.
  static void ToUpper(char* s);
  // `dest` = `templ` with every "#" replaced by `insert`; the result stops at 255
  // characters.
  static void AddString(unsigned char* dest, const unsigned char* templ,
                        const unsigned char* insert);
};

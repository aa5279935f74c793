/*
 * Converts between Pascal strings (length byte first) and C strings, and combines Pascal strings.
 * The Pascal routines keep the 255-byte limit by cutting or refusing. Only kPToString allocates.
 */
#include "toolbox/kstr.h"

#include "platform/memory.h"

Boolean KStr::StrComp(const char* first, const char* second, SInt32 count) {
  if (!first || !second) return false;
  for (SInt32 i = 0; i < count; ++i) {
    if (first[i] != second[i]) return false;
  }
  return true;
}

void KStr::kCToPStr(unsigned char* dest, const char* src) {
  dest[0] = 0;
  // dest[0] is both the running length and the index of the last byte written. Stopping at 255
  // keeps it from wrapping to 0.
  for (; *src != '\0' && dest[0] < 255; ++src) {
    dest[0] = UInt8(dest[0] + 1);
    dest[dest[0]] = static_cast<unsigned char>(*src);
  }
}

void KStr::kPToCStr(char* dest, const unsigned char* src) {
  const UInt8 n = src[0];
  for (UInt8 i = 0; i < n; ++i) dest[i] = static_cast<char>(src[i + 1]);
  dest[n] = '\0';
}

std::string KStr::kPToString(const unsigned char* src) {
  // The length byte, not a NUL, bounds the copy.
  return src ? std::string(reinterpret_cast<const char*>(src + 1), src[0]) : std::string();
}

Boolean KStr::kStringCat(const unsigned char* append, unsigned char* dest) {
  // The lengths are summed as int, so 200 + 100 = 300 is caught rather than wrapping to 44 as a
  // UInt8.
  if (int(append[0]) + int(dest[0]) > 255) return false;
  // Copies the bytes after dest's last character; dest's length byte is raised only after the
  // move.
  BlockMove(append + 1, dest + 1 + dest[0], append[0]);
  dest[0] = UInt8(dest[0] + append[0]);
  return true;
}

void KStr::ToUpper(char* s) {
  for (; *s != '\0'; ++s) {
    const auto c = static_cast<unsigned char>(*s);
    // 0x61..0x7A is 'a'..'z', and subtracting 0x20 gives 'A'..'Z'.
    if (c >= 0x61 && c <= 0x7A) *s = static_cast<char>(c - 0x20);
  }
}

void KStr::AddString(unsigned char* dest, const unsigned char* templ,
                     const unsigned char* insert) {
  int count = 0;
  // count is the output length so far; each template byte is either copied or expands to the
  // insert.
  for (int i = 1; i <= templ[0]; ++i) {
    if (templ[i] == '#') {
      // The insert is cut to the room left: with count 250 and a 10-byte insert, 5 bytes go in.
      const int n = insert[0] < 255 - count ? insert[0] : 255 - count;
      BlockMove(insert + 1, dest + 1 + count, n);
      count += n;
    } else if (count < 255) {
      dest[++count] = templ[i];
    }
  }
  dest[0] = UInt8(count);
}

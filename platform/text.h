// Program texts outside the toolbox calls: a Pascal string's characters as a std::string,
// and the program's bytes (Latin-1, as the transcript and the window show them) as UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "platform/mactypes.h"

namespace plat::text {

// The characters of a Pascal string (length byte first); empty for a null pointer.
inline std::string FromPascal(ConstStr255Param s) {
  return s ? std::string(reinterpret_cast<const char*>(s + 1), s[0]) : std::string();
}

// Each byte b taken as the character U+00bb, in UTF-8.
inline std::string Latin1ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x80) {
      out.push_back(ch);
    } else {
      out.push_back(char(0xC0 | (b >> 6)));
      out.push_back(char(0x80 | (b & 0x3F)));
    }
  }
  return out;
}

}  // namespace plat::text

/*
 * Decodes UTF-8 one character at a time and rejects malformed sequences; ValidUtf8 uses the
 * decoder to swap bad bytes for U+FFFD. Column widths come from wcwidth.
 */
#include "platform/text/utf8.h"

#include <cwchar>

namespace plat::text {

Utf8Char DecodeUtf8(std::string_view text, std::size_t at) {
  Utf8Char c;
  if (at >= text.size()) return c;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char b0 = byte(0);
  // An invalid result keeps its first byte as the code, with length 1.
  c.code = b0;
  if (b0 < 0x80) {
    c.valid = true;
    return c;
  }
  std::size_t length = 0;
  char32_t code = 0;
  char32_t least = 0;  // the smallest code point that needs this many bytes
  // 0xC0 and 0xC1 are left out because they only start overlong two-byte forms.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, code = b0 & 0x1F, least = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, code = b0 & 0x0F, least = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, code = b0 & 0x07, least = 0x10000;
  } else {
    return c;  // a continuation byte, or a byte that starts no sequence
  }
  // A sequence cut short by the end of the text is invalid.
  if (at + length > text.size()) return c;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return c;
    code = (code << 6) | (byte(i) & 0x3F);
  }
  // For example, E0 80 80 decodes to 0, which is below least 0x800, so it is an overlong form and
  // is rejected.
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return c;
  c.code = code;
  c.length = length;
  c.valid = true;
  return c;
}

std::string ValidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Char c = DecodeUtf8(text, at);
    if (c.valid)
      out.append(text.substr(at, c.length));
    else
      out += "\xEF\xBF\xBD";
    // An invalid character has length 1, so replacement goes byte by byte and the loop always
    // advances.
    at += c.length;
  }
  return out;
}

int CharColumns(char32_t code) { return ::wcwidth(static_cast<wchar_t>(code)); }

}  // namespace plat::text

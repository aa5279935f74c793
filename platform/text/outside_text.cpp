/*
 * Turns outside bytes into the printable-ASCII shown form and reads that form back. The reader
 * accepts every form the escaper writes, and also upper-case hex digits and \xHH for bytes that
 * have a short escape or are printable.
 */
#include "platform/text/outside_text.h"

namespace plat::text {
namespace {

constexpr char kHex[] = "0123456789abcdef";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string EscapeOutsideText(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    // The four bytes with their own escapes are handled first, so a backslash never reaches the
    // printable branch and a tab never becomes \x09.
    switch (b) {
      case '\\': out += "\\\\"; continue;
      case '\t': out += "\\t"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      default: break;
    }
    if (b >= 0x20 && b < 0x7F) {
      out.push_back(ch);
    } else {
      out += "\\x";
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 0x0F]);
    }
  }
  return out;
}

std::optional<std::string> UnescapeOutsideText(std::string_view shown) {
  std::string out;
  out.reserve(shown.size());
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const auto b = static_cast<unsigned char>(shown[i]);
    // A raw byte outside printable ASCII never appears in a shown form, so any such byte rejects
    // the whole text.
    if (b < 0x20 || b >= 0x7F) return std::nullopt;
    if (b != '\\') {
      out.push_back(shown[i]);
      continue;
    }
    // A backslash at the very end has no escape letter after it and is rejected.
    if (++i == shown.size()) return std::nullopt;
    switch (shown[i]) {
      case '\\': out.push_back('\\'); break;
      case 't': out.push_back('\t'); break;
      case 'n': out.push_back('\n'); break;
      case 'r': out.push_back('\r'); break;
      case 'x': {
        // i is on the 'x'; the two digits sit at i+1 and i+2, so at least three bytes must remain
        // from i.
        if (shown.size() - i < 3) return std::nullopt;
        const int high = HexValue(shown[i + 1]);
        const int low = HexValue(shown[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out.push_back(char(high * 16 + low));
        // Skips the two digits; the loop's ++i then moves past the second.
        i += 2;
        break;
      }
      default: return std::nullopt;
    }
  }
  return out;
}

}  // namespace plat::text

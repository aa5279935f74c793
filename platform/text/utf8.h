// The program's own texts are UTF-8 (its string lists in the user's language): reading
// them character by character, and the columns a character takes on a terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace plat::text {

// One character of a UTF-8 text at a byte offset: its code point and its length in bytes.
// A byte that starts no well-formed sequence (a stray continuation byte, a sequence cut
// short, an overlong form, a surrogate, a code point past U+10FFFF) is a character of one
// byte that is not valid.
struct Utf8Char {
  char32_t code = 0;
  std::size_t length = 1;
  bool valid = false;
};
Utf8Char DecodeUtf8(std::string_view text, std::size_t at);

// `text` with every byte that is not part of a well-formed character replaced by U+FFFD.
std::string ValidUtf8(std::string_view text);

// The columns a character takes on a terminal, by the C library's wcwidth in the current
// locale: 2 for wide characters (Japanese), 1 for most, 0 for combining marks, -1 for a
// control character or one the locale cannot show.
int CharColumns(char32_t code);

}  // namespace plat::text

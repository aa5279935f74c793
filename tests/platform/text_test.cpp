// Pascal strings as std::string, and the program's Latin-1 bytes as UTF-8.
#include "platform/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// FromPascal copies exactly as many bytes as the length byte says, keeping NULs and bytes above
// 0x7F. Bytes past the length are ignored.
TEST(Text, FromPascalTakesTheLengthBytesCharacters) {
  struct Case {
    const char* what;
    std::vector<unsigned char> pascal;
    std::string text;
  } cases[] = {
      {"empty", {0, 'x'}, ""},
      {"only the length's characters", {2, 'O', 'K', '!'}, "OK"},
      {"a NUL inside stays", {3, 'a', 0, 'b'}, std::string("a\0b", 3)},
      {"bytes above 0x7F as they are", {2, 0xE9, 0xFF}, "\xE9\xFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(plat::text::FromPascal(c.pascal.data()), c.text);
  }
  // 255 is the largest length a byte holds, so this is the longest Pascal string. A null pointer
  // yields an empty string.
  std::vector<unsigned char> longest(256, 'z');
  longest[0] = 255;
  EXPECT_EQ(plat::text::FromPascal(longest.data()), std::string(255, 'z'));
  EXPECT_EQ(plat::text::FromPascal(nullptr), "");
}

// Bytes up to 0x7F pass through unchanged. Each higher byte becomes two bytes: 0xE9 gives 0xC3
// (0xC0 | 0xE9>>6) and 0xA9 (0x80 | 0xE9&0x3F).
TEST(Text, Latin1ToUtf8MakesEachByteOneCharacter) {
  struct Case {
    std::string bytes, utf8;
  } cases[] = {
      {"", ""},
      {"plain ASCII\r", "plain ASCII\r"},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
      {"\x7F\x80", "\x7F\xC2\x80"},
      {"caf\xE9", "caf\xC3\xA9"},
      {"\xFF", "\xC3\xBF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(plat::text::Latin1ToUtf8(c.bytes), c.utf8);
  }
}

}  // namespace

// The one rule for text from outside, and its reading back (what --serial takes).
#include "platform/text/outside_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using plat::text::EscapeOutsideText;
using plat::text::UnescapeOutsideText;

TEST(OutsideText, EachByteIsShownByTheRuleAndReadBack) {
  struct Case {
    std::string bytes, shown;
  } cases[] = {
      {"", ""},
      {"PX-1 \"A\" ~", "PX-1 \"A\" ~"},
      {"a\\b", "a\\\\b"},
      {"\t\n\r", "\\t\\n\\r"},
      {std::string("\0\x1b\x7f", 3), "\\x00\\x1b\\x7f"},
      {"\x80\xe9\xff", "\\x80\\xe9\\xff"},
      {"\\x41", "\\\\x41"},  // a text that looks escaped stays apart from the byte 'A'
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(EscapeOutsideText(c.bytes), c.shown);
    EXPECT_EQ(UnescapeOutsideText(c.shown), c.bytes);
  }
  // Every byte value survives the way there and back, and is shown as printable ASCII.
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(char(b));
  const std::string shown = EscapeOutsideText(all);
  for (const char ch : shown) EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << int(ch);
  EXPECT_EQ(UnescapeOutsideText(shown), all);
}

TEST(OutsideText, ReadingBackTakesEitherCaseAndRefusesWhatTheRuleNeverShows) {
  EXPECT_EQ(UnescapeOutsideText("\\xE9\\xe9"), "\xe9\xe9");
  for (const std::string bad : {"\\", "a\\q", "\\x", "\\x4", "\\x4g", "tab\there", "caf\xe9"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(UnescapeOutsideText(bad), std::nullopt);
  }
}

}  // namespace

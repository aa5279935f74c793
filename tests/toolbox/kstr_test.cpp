// Pascal and C strings through KStr.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "toolbox/kstr.h"

namespace {

// A Pascal string in a full 256-byte buffer; bytes past the text are filled with 0xEE so
// that a write beyond the length shows.
struct P {
  // Byte 0 is the length; up to 255 text bytes follow, and every byte past the text holds 0xEE.
  unsigned char b[256];
  explicit P(const std::string& s = "") {
    std::memset(b, 0xEE, sizeof b);
    b[0] = static_cast<unsigned char>(s.size());
    std::memcpy(b + 1, s.data(), s.size());
  }
  // Reads exactly b[0] bytes after the length byte, so embedded NULs and high bytes are kept.
  std::string text() const { return std::string(reinterpret_cast<const char*>(b + 1), b[0]); }
  // Exposes the buffer from the length byte on, the form StrComp takes.
  const char* c() const { return reinterpret_cast<const char*>(b); }
};

TEST(KStr, StrCompComparesLengthBytesFirst) {
  struct Case {
    std::string a, b;
    SInt32 count;  // -1: the first string's length plus one
    bool equal;
  };
  // With count -1 the length byte and every text byte are compared: "80" and "8" differ in length,
  // "80" and "81" agree in their first 2 bytes, and case counts. Counts of 0 or below compare
  // nothing and report equal.
  const Case cases[] = {
      {"80", "80", -1, true},   {"80", "8", -1, false}, {"80", "C0", -1, false},
      {"80", "81", 2, true},    {"ab", "AB", -1, false}, {"", "", -1, true},
      {"x", "y", 0, true},      {"x", "y", -5, true},
  };
  for (const Case& c : cases) {
    const P a(c.a), b(c.b);
    // For "80" the length byte is 2, so count is 3: the length byte plus both characters.
    const SInt32 count = c.count == -1 ? SInt32(a.b[0]) + 1 : c.count;
    EXPECT_EQ(bool(KStr::StrComp(a.c(), b.c(), count)), c.equal) << c.a << " / " << c.b;
  }
  const P any("80");
  for (SInt32 count : {0, 3}) {
    // A null on either side gives false, even when count is 0.
    EXPECT_FALSE(KStr::StrComp(nullptr, any.c(), count));
    EXPECT_FALSE(KStr::StrComp(any.c(), nullptr, count));
  }
}

TEST(KStr, CToPStrAndBack) {
  // 255 characters is the longest text a length byte can hold.
  for (const std::string& s : {std::string(""), std::string("AB"), std::string(255, 'z')}) {
    P p;
    KStr::kCToPStr(p.b, s.c_str());
    EXPECT_EQ(p.text(), s);
    if (s.size() < 255) {
      EXPECT_EQ(p.b[s.size() + 1], 0xEE) << "no terminator is written";
    }
    // Filled with 0x7f so that any write past the terminator is visible.
    std::vector<char> c(257, '\x7f');
    KStr::kPToCStr(c.data(), p.b);
    EXPECT_EQ(std::string(c.data()), s);
    EXPECT_EQ(c[s.size()], '\0');
    EXPECT_EQ(c[s.size() + 1], '\x7f') << "writes length + 1 bytes";
  }
  // Longer sources stop at 255 characters.
  const std::string longer(300, 'q');
  P p;
  // A 300-character C string is cut to 255, and the length byte reads 255.
  KStr::kCToPStr(p.b, longer.c_str());
  EXPECT_EQ(p.text(), std::string(255, 'q'));
  // A NUL inside a Pascal string ends the C string early.
  const P withNul(std::string("a\0b", 3));
  char c[8];
  // All three bytes and a NUL are copied; std::string stops at the first NUL, while c[2] still
  // holds 'b'.
  KStr::kPToCStr(c, withNul.b);
  EXPECT_EQ(std::string(c), "a");
  EXPECT_EQ(c[2], 'b');
}

TEST(KStr, PToStringKeepsEveryByteOfTheLength) {
  for (const std::string& s : {std::string(""), std::string("AB"), std::string("a\0b", 3),
                               std::string("\xE9t\xE9"), std::string(255, 'z')}) {
    // Every one of the length's bytes is kept, NULs and high bytes included; a null source gives
    // an empty string.
    EXPECT_EQ(KStr::kPToString(P(s).b), s);
  }
  EXPECT_EQ(KStr::kPToString(nullptr), "");
}

TEST(KStr, StringCatRefusesAResultOverTheLimit) {
  struct Case {
    std::size_t append, dest;
    bool appended;
  };
  // 55 + 200 = 255 fits, but 56 + 200 = 256 is refused, as is 1 + 255; empty operands at the limit
  // are accepted. A refusal leaves the whole destination buffer, fill bytes included, unchanged.
  for (const Case c : {Case{55, 200, true}, Case{56, 200, false}, Case{0, 255, true},
                       Case{255, 0, true}, Case{1, 255, false}}) {
    const P append(std::string(c.append, 'a'));
    P dest(std::string(c.dest, 'd'));
    const P before = dest;
    EXPECT_EQ(bool(KStr::kStringCat(append.b, dest.b)), c.appended) << c.append << "+" << c.dest;
    if (c.appended) {
      EXPECT_EQ(dest.text(), std::string(c.dest, 'd') + std::string(c.append, 'a'));
    } else {
      EXPECT_EQ(std::memcmp(dest.b, before.b, sizeof dest.b), 0);
    }
  }
}

TEST(KStr, ToUpperChangesOnlyAsciiLetters) {
  // Backquote and '{' sit on either side of 'a' to 'z', and the bytes 0x80, 0xE4 and 0xFF are
  // high; none of them may change, and neither may letters that are already upper case or digits.
  std::string s = "abc-xyz`{\x80\xe4\xff" "AZ09";
  KStr::ToUpper(s.data());
  EXPECT_EQ(s, "ABC-XYZ`{\x80\xe4\xff" "AZ09");
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Each '#' in the template becomes the insertion; an empty insertion just removes the marks.
TEST(KStr, AddStringReplacesEveryMark) {
  struct Case {
    std::string templ, insert, result;
  };
  const Case cases[] = {
      {"#-#", "ab", "ab-ab"},
      {"#-#", "", "-"},
      {"plain", "ab", "plain"},
      {"", "ab", ""},
      {"v#.", "1.2", "v1.2."},
      // The result stops at 255 characters, in the middle of an insertion.
      {std::string(200, '#'), "xy", Repeat("xy", 200).substr(0, 255)},
  };
  for (const Case& c : cases) {
    const P templ(c.templ), insert(c.insert);
    P dest;
    KStr::AddString(dest.b, templ.b, insert.b);
    EXPECT_EQ(dest.text(), c.result) << c.templ;
  }
}

}  // namespace

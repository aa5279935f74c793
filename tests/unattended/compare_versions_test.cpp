// The unattended user's version rule: dot-separated parts, numbers where both parts are
// numbers, bytes otherwise, and the longer version newer when the shared parts agree.
#include <string>

#include <gtest/gtest.h>

#include "unattended/end_state.h"
#include "unattended/unattended.h"

namespace flushutil::unattended {
namespace {

TEST(CompareVersions, OrdersAsTheRuleSays) {
  const std::string longNine(40, '9');  // far beyond any integer type
  struct Case {
    std::string a, b;
    int expected;  // the sign of CompareVersions(a, b)
  } cases[] = {
      // Numbers.
      {"1.10", "1.9", 1},
      {"1.10", "1.10", 0},
      {"2", "1.99", 1},
      {"10.0", "9.9", 1},
      {"1.01", "1.1", 0},  // as numbers, leading zeros do not count
      {"1.010", "1.9", 1},
      {"0.0", "00.000", 0},
      // More parts are newer when the shared ones agree.
      {"1.0", "1", 1},
      {"1.10.1", "1.10", 1},
      {"1.", "1", 1},
      // Parts that are not both numbers: byte by byte.
      {"1.0a", "1.0b", -1},
      {"1.0a", "1.0", 1},
      {"1.9a", "1.10", 1},  // "9a" is not a number: '9' > '1'
      {"1.A", "1.a", -1},
      {"1.\xE9", "1.z", 1},  // bytes as unsigned values
      {"1.-1", "1.1", -1},
      {"v2", "v10", 1},
      // Empty versions and parts.
      {"", "", 0},
      {"", "1", -1},
      {"1..2", "1.0.2", -1},  // an empty part is not a number: "" < "0"
      // Numbers longer than any integer: compared by their digits, without overflow.
      {longNine, longNine, 0},
      {longNine + "0", longNine, 1},
      {"1." + longNine, "1.1" + std::string(40, '0'), -1},
      {"000" + longNine, longNine, 0},
      {"1." + longNine + "8", "1." + longNine + "9", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.a + "\" vs \"" + c.b + "\"");
    const int forward = CompareVersions(c.a, c.b), backward = CompareVersions(c.b, c.a);
    EXPECT_EQ((forward > 0) - (forward < 0), c.expected);
    EXPECT_EQ((backward > 0) - (backward < 0), -c.expected);
  }
}

// The --yes policy over the rule: a newer file always, an equal or older one when allowed.
TEST(Confirms, FollowsTheVersionsAndWhatIsAllowed) {
  struct Case {
    const char* printer;
    const char* file;
    bool allowReinstall, allowOlder;
    bool confirms;
  } cases[] = {
      {"1.9", "1.10", false, false, true},
      {"1.10", "1.10", false, false, false},
      {"1.10", "1.10", true, false, true},
      {"1.10", "1.010", false, false, false},  // the same version, written otherwise
      {"1.10", "1.9", false, false, false},
      {"1.10", "1.9", true, false, false},
      {"1.10", "1.9", false, true, true},
      {"1.10", "1.10", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.printer) + " -> " + c.file);
    const Policy policy{.confirm = true, .allowReinstall = c.allowReinstall, .allowOlder = c.allowOlder};
    EXPECT_EQ(Confirms(policy, c.printer, c.file), c.confirms);
  }
}

}  // namespace
}  // namespace flushutil::unattended

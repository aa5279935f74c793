// CoreFoundation numbers, dictionaries, strings and run loops as the printer link uses
// them.
#include <gtest/gtest.h>

#include <vector>

#include "platform/cf_dictionary.h"
#include "platform/cf_number.h"
#include "platform/cf_runloop.h"
#include "platform/cf_string.h"

namespace {

// plat::cf::LiveObjects counts the objects alive, so the test can follow each retain and release
// through the dictionary.
TEST(CFDictionary, HoldsItsValuesUntilReplacedOrReleased) {
  const long before = plat::cf::LiveObjects();
  CFMutableDictionaryRef dict = CFDictionaryCreateMutable(kCFAllocatorDefault);
  SInt32 v = -32505;
  CFNumberRef n = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &v);
  CFDictionarySetValue(dict, CFSTR("idProduct"), n);
  CFRelease(n);  // the dictionary keeps it alive
  SInt32 out = 0;
  ASSERT_TRUE(CFNumberGetValue(static_cast<CFNumberRef>(CFDictionaryGetValue(dict, CFSTR("idProduct"))),
                               kCFNumberSInt32Type, &out));
  EXPECT_EQ(out, -32505);
  // A key of the same characters made another way finds the same entry.
  const UniChar key[] = {'i', 'd', 'P', 'r', 'o', 'd', 'u', 'c', 't'};
  CFStringRef made = CFStringCreateWithCharacters(kCFAllocatorDefault, key, 9);
  EXPECT_NE(CFDictionaryGetValue(dict, made), nullptr);
  CFRelease(made);
  SInt32 w = 7;
  CFNumberRef m = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &w);
  // Setting the same key again replaces the entry. The first number was held only by the
  // dictionary after its CFRelease, so it goes away, leaving the dictionary and the number `m`
  // alive.
  CFDictionarySetValue(dict, CFSTR("idProduct"), m);
  CFRelease(m);
  EXPECT_EQ(CFDictionaryGetCount(dict), 1);
  EXPECT_EQ(plat::cf::LiveObjects(), before + 2);  // the dictionary and one number
  CFRelease(dict);
  EXPECT_EQ(plat::cf::LiveObjects(), before);
}

struct PascalCase {
  const char* name;
  std::vector<UniChar> units;
  bool hasForm;
};
// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const PascalCase& c, std::ostream* os) { *os << c.name; }

class PascalForm : public ::testing::TestWithParam<PascalCase> {};

// A Pascal string puts its length in its first byte, then one byte per character. A form is
// offered only when every unit is ASCII and there are at most 255 units. An empty string gets a
// form of length 0; 256 units or any non-ASCII unit gets null.
TEST_P(PascalForm, OfferedOnlyForShortAsciiText) {
  const auto& u = GetParam().units;
  CFStringRef s = CFStringCreateWithCharacters(kCFAllocatorDefault, u.data(), CFIndex(u.size()));
  ConstStringPtr p = CFStringGetPascalStringPtr(s, kCFStringEncodingASCII);
  ASSERT_EQ(p != nullptr, GetParam().hasForm);
  if (p) {
    ASSERT_EQ(p[0], u.size());
    for (std::size_t i = 0; i < u.size(); ++i) EXPECT_EQ(p[i + 1], u[i]);
  }
  CFRelease(s);
}

// The case names become the test names, for example
// CFString/PascalForm.OfferedOnlyForShortAsciiText/TooLong.
INSTANTIATE_TEST_SUITE_P(
    CFString, PascalForm,
    ::testing::Values(PascalCase{"Ascii", {'A', 'B', '1', '2'}, true}, PascalCase{"Empty", {}, true},
                      PascalCase{"Accented", {'A', 0xE9}, false}, PascalCase{"Wide", {0x3041}, false},
                      PascalCase{"Longest", std::vector<UniChar>(255, 'x'), true},
                      PascalCase{"TooLong", std::vector<UniChar>(256, 'x'), false}),
    [](const auto& info) { return std::string(info.param.name); });

// A source with a fixed number of events; each dispatch may stop the loop.
struct CountingSource final : CFRunLoopSourceObject {
  int events = 0;
  int dispatched = 0;
  // At -1 the loop is never stopped, because `dispatched` counts up from 1.
  int stopAt = -1;
  bool WaitAndDispatch() override {
    // Returning false tells the loop that nothing is pending, which lets CFRunLoopRun return.
    if (events == 0) return false;
    --events;
    if (++dispatched == stopAt) CFRunLoopStop(CFRunLoopGetCurrent());
    return true;
  }
};

TEST(CFRunLoop, RunsUntilStoppedFromAnEvent) {
  auto* source = new CountingSource;
  source->events = 5;
  source->stopAt = 2;
  CFRunLoopAddSource(CFRunLoopGetCurrent(), source, kCFRunLoopDefaultMode);
  // Adding the same source twice attaches it only once.
  CFRunLoopAddSource(CFRunLoopGetCurrent(), source, kCFRunLoopDefaultMode);
  EXPECT_EQ(plat::cf::AttachedSources(), 1);
  // Stops inside the second dispatch, leaving 3 of the 5 events undispatched.
  CFRunLoopRun();
  EXPECT_EQ(source->dispatched, 2);
  // With nothing in flight the loop returns instead of waiting for ever.
  source->events = 0;
  CFRunLoopRun();
  EXPECT_EQ(source->dispatched, 2);
  CFRunLoopRemoveSource(CFRunLoopGetCurrent(), source, kCFRunLoopDefaultMode);
  EXPECT_EQ(plat::cf::AttachedSources(), 0);
  // After removal, the run loop holds no reference to the source. The one reference left is the
  // one from `new`, which CFRelease drops.
  EXPECT_EQ(CFGetRetainCount(source), 1);
  CFRelease(source);
}

}  // namespace

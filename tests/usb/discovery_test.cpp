// Printer discovery: counting printers, the serial-number rule, the device open with
// retry, string descriptors and matching by product ID.
#include <vector>

#include <ostream>

#include "core/result_codes.h"
#include "tests/usb/sim_bus.h"
#include "usb/usb.h"
#include "usb/usb_internal.h"

namespace {

// Builds a bus scenario whose printers differ only in serial. For example, {"AB12","CD34"} gives
// {"printers":[{"serial":"AB12"},{"serial":"CD34"}]}, and an empty list gives {"printers":[]}.
std::string Printers(const std::vector<std::string>& serials) {
  std::string list;
  for (auto& s : serials) {
    if (!list.empty()) list += ',';
    list += R"({"serial":")" + s + "\"}";
  }
  return R"({"printers":[)" + list + "]}";
}

// One row of the serial-number rule: the printers' serials in bus order, the PDflag set before
// discovery, the result code expected, and the serial expected in rec().serialNumber afterwards.
struct SerialCase {
  const char* name;
  std::vector<std::string> serials;
  UInt8 pdFlag;
  UInt32 result;
  const char* chosen;
};

// gtest prints a failing parameter through this, so a failure shows the case name rather than the
// struct's raw bytes.
void PrintTo(const SerialCase& c, std::ostream* os) { *os << c.name; }

class SerialRule : public SimBus, public ::testing::WithParamInterface<SerialCase> {};

// Besides the result and the stored serial, this checks that discovery releases the master port
// and the device iterator it took, leaving both zero.
TEST_P(SerialRule, CountsAndChoosesAsTheRuleSays) {
  const auto& c = GetParam();
  Install(Printers(c.serials));
  rec().PDflag = c.pdFlag;
  rec().serialNumber[0] = 3;  // left from an earlier discovery: emptied first
  EXPECT_EQ(FindUSBDevice(&rec()), c.result);
  EXPECT_EQ(P(rec().serialNumber), c.chosen);
  EXPECT_EQ(rec().masterPort, 0u);
  EXPECT_EQ(rec().deviceIterator, 0u);
}

// Taken together, the cases show the following. With PDflag set, a single printer's serial is
// stored, even one ending in Y, and an unrelated second printer passes without kErrManyPrinters.
// With the flag clear, two printers give kErrManyPrinters and no serial is stored. An empty bus
// gives kErrNoPrinter either way.
INSTANTIATE_TEST_SUITE_P(
    FindUSBDevice, SerialRule,
    ::testing::Values(
        SerialCase{"OnePrinter", {"AB12"}, 1, 0, "AB12"},
        SerialCase{"EndingInYStoredNotCounted", {"AB12Y"}, 1, 0, "AB12Y"},
        SerialCase{"LaterZIsNotTheStem", {"AB12", "AB12Z"}, 1, 0, "AB12"},
        SerialCase{"ZFirstThenItsStem", {"AB12Z", "AB12"}, 1, 0, "AB12"},
        SerialCase{"UnrelatedSecondPassedOver", {"AB12", "CD34"}, 1, 0, "AB12"},
        SerialCase{"StemOfTheFirstCountsTwice", {"AB12", "AB1"}, 1, kErrManyPrinters, "AB1"},
        SerialCase{"CaseMatters", {"AB1Z", "ab1"}, 1, 0, "AB1Z"},
        SerialCase{"FlagClearOne", {"AB12"}, 0, 0, ""},
        SerialCase{"FlagClearTwo", {"AB12", "CD34"}, 0, kErrManyPrinters, ""},
        SerialCase{"NoneWithFlag", {}, 1, kErrNoPrinter, ""},
        SerialCase{"NoneWithoutFlag", {}, 0, kErrNoPrinter, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Only vendor and product 0x0107, set in SetUp, are matched. Here one printer has another vendor
// and the other has product 0x0108, so neither is found.
TEST_F(SimBus, DiscoveryIgnoresOtherVendorsAndProducts) {
  Install(R"({"printers":[{"vendor":"0x1234"},{"product":"0x0108"}]})");
  EXPECT_EQ(FindUSBDevice(&rec()), kErrNoPrinter);
}

// productID is signed 16-bit, so 0x8107 is stored as -32505. matchProductID keeps that sign as a
// 32-bit value, and the printer with product 0x8107 is still found.
TEST_F(SimBus, ProductIdOf0x8000OrMoreStillFindsItsPrinter) {
  Install(R"({"printers":[{"product":"0x8107"}]})");
  rec().productID = SInt16(UInt16(0x8107));
  EXPECT_EQ(FindUSBDevice(&rec()), 0u);
  EXPECT_EQ(rec().matchProductID, SInt32(SInt16(UInt16(0x8107))));
  EXPECT_LT(rec().matchProductID, 0);
}

// The descriptor has length 6, type 3 and units 'A' and 0x00E9. Discovery ends at this printer
// with kErrNoPrinter, although the next printer has an ASCII serial.
TEST_F(SimBus, SerialWithoutAsciiFormStopsTheWalk) {
  // "A" then U+00E9: no ASCII Pascal form.
  Install(R"({"printers":[{"serialDescriptorHex":"06 03 41 00 E9 00"},{"serial":"AB12"}]})");
  rec().PDflag = 1;
  EXPECT_EQ(FindUSBDevice(&rec()), kErrNoPrinter);
}

// During discovery, a failed string-descriptor request comes back as kErrNoPrinter. The direct
// get_StringDesc call further down reports kErrUSBInterface instead.
TEST_F(SimBus, FailingDescriptorRequestStopsTheWalkAsNoPrinter) {
  Install(R"({"printers":[{"serial":"AB12","failControl":"string"}]})");
  rec().PDflag = 1;
  EXPECT_EQ(FindUSBDevice(&rec()), kErrNoPrinter);
}

// The raw string descriptor as hex bytes, and the UTF-16 code units get_StringDesc is expected to
// return for it.
struct DescriptorCase {
  const char* name;
  const char* hex;
  std::vector<UniChar> units;
};

void PrintTo(const DescriptorCase& c, std::ostream* os) { *os << c.name; }

class StringDescriptor : public SimBus, public ::testing::WithParamInterface<DescriptorCase> {};

// The port must be open before the descriptor request. The returned string is released so the leak
// check at TearDown passes.
TEST_P(StringDescriptor, TakesTheCharactersTheLengthByteAllows) {
  Install(std::string(R"({"printers":[{"serialDescriptorHex":")") + GetParam().hex + "\"}]}");
  ASSERT_EQ(OpenUSBPort(&rec()), 0u);
  CFStringRef s = nullptr;
  ASSERT_EQ(get_StringDesc(&rec(), 3, &s), 0u);
  std::vector<UniChar> got;
  for (CFIndex i = 0; i < CFStringGetLength(s); ++i) got.push_back(CFStringGetCharacterAtIndex(s, i));
  EXPECT_EQ(got, GetParam().units);
  CFRelease(s);
  EXPECT_EQ(CloseUSBPort(&rec()), 0u);
}

// The length byte bounds what is read. For example, "09 03 41 00 42 00 43 00 44" leaves 9 - 2 = 7
// bytes after the header, which is three whole units (A, B, C), so the trailing 0x44 is dropped. A
// length below 2 gives an empty string even when bytes follow.
INSTANTIATE_TEST_SUITE_P(
    GetStringDesc, StringDescriptor,
    ::testing::Values(DescriptorCase{"Empty", "02 03", {}},
                      DescriptorCase{"OddLengthDropsTheLastByte", "09 03 41 00 42 00 43 00 44", {'A', 'B', 'C'}},
                      DescriptorCase{"LengthBelowTwo", "01 03 41 00", {}},
                      DescriptorCase{"LengthZero", "00", {}},
                      DescriptorCase{"UnitsLeastSignificantByteFirst", "06 03 41 30 FF 00", {0x3041, 0x00FF}}),
    [](const auto& info) { return std::string(info.param.name); });

// On a failed request get_StringDesc returns kErrUSBInterface and leaves the out value null, and
// the port still closes normally.
TEST_F(SimBus, StringDescriptorRequestFailureLeavesTheOutValue) {
  Install(R"({"printers":[{"failControl":"string"}]})");
  ASSERT_EQ(OpenUSBPort(&rec()), 0u);
  CFStringRef s = nullptr;
  EXPECT_EQ(get_StringDesc(&rec(), 3, &s), kErrUSBInterface);
  EXPECT_EQ(s, nullptr);
  EXPECT_EQ(CloseUSBPort(&rec()), 0u);
}

// held is the number of opens the printer refuses. yieldsToSeize says whether a seizing open takes
// it anyway. osVersion is what gTestOSVersion reports.
struct RetryCase {
  const char* name;
  unsigned held;
  bool yieldsToSeize;
  SInt16 osVersion;
  UInt32 result;
  unsigned opens;   // open attempts in all
  unsigned seizes;  // of which with seize
};

void PrintTo(const RetryCase& c, std::ostream* os) { *os << c.name; }

class OpenWithRetry : public SimBus, public ::testing::WithParamInterface<RetryCase> {};

// Discovery with PDflag set and the port open run the same procedure.
TEST_P(OpenWithRetry, RetriesASecondApartAndSeizesFrom10_1) {
  const auto& c = GetParam();
  Install(R"({"printers":[{"serial":"AB12","heldForOpens":)" + std::to_string(c.held) +
          R"(,"yieldsToSeize":)" + (c.yieldsToSeize ? "true" : "false") + "}]}");
  gTestOSVersion = c.osVersion;
  rec().PDflag = 1;
  // The clock is the virtual one installed in SetUp, so elapsed time grows only through the
  // one-second waits between attempts.
  const double start = Seconds();
  EXPECT_EQ(FindUSBDevice(&rec()), c.result);
  const auto& printer = sim_->Printer(0);
  EXPECT_EQ(printer.openAttempts(), c.opens);
  EXPECT_EQ(printer.seizeAttempts(), c.seizes);
  // One second before each retry; the descriptor requests cost the link's latency.
  EXPECT_NEAR(Seconds() - start, double(c.opens - 1), 0.05);
}

// Held for 2 opens, the printer is taken on attempt 3; from version 0x1010 the two retries seize.
// Held for 6, all six attempts fail, five of them seizes, and the result is kErrNoPrinter. Version
// 0 reads as unreadable and never seizes.
INSTANTIATE_TEST_SUITE_P(
    DealWithDevice2, OpenWithRetry,
    ::testing::Values(RetryCase{"FreeAtOnce", 0, false, 0x1040, 0, 1, 0},
                      RetryCase{"OpenBefore10_1", 2, false, 0x100F, 0, 3, 0},
                      RetryCase{"SeizeFrom10_1", 2, false, 0x1010, 0, 3, 2},
                      RetryCase{"SeizeTakesOver", 50, true, 0x1010, 0, 2, 1},
                      RetryCase{"HeldThroughAllRetries", 6, false, 0x1040, kErrNoPrinter, 6, 5},
                      RetryCase{"UnreadableVersionUsesOpen", 6, true, 0, kErrNoPrinter, 6, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

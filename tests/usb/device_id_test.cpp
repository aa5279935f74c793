// The device ID: the request, the raw reply's text, and the four values parsed from it.
#include <cstring>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include <ostream>

#include "core/result_codes.h"
#include "platform/transcript.h"
#include "tests/usb/sim_bus.h"
#include "usb/usb.h"
#include "usb/usb_internal.h"

namespace {

// Carries the raw reply as uppercase hex inside the JSON scenario, so NUL and length bytes survive
// unchanged.
std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : bytes) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 0xF]);
  }
  return out;
}

// A raw reply: two length bytes (counting themselves, most significant first) and text.
std::string Reply(const std::string& text, int length = -1) {
  const int l = length < 0 ? int(text.size()) + 2 : length;
  return std::string{char(l >> 8), char(l & 0xFF)} + text;
}

std::string Scenario(const std::string& reply) {
  return R"({"printers":[{"deviceIdHex":")" + Hex(reply) + "\"}]}";
}

void SetP(unsigned char* p, const std::string& s) {
  p[0] = UInt8(s.size());
  std::memcpy(p + 1, s.data(), s.size());
}

const std::string kWorkedExample = "MFG:Maker;MDL:Model A1;CLS:PRINTER;DES:Desk Printer A1;VER:1.20;STA:10;";

TEST_F(SimBus, WorkedExampleFillsTheRecord) {
  ASSERT_EQ(kWorkedExample.size(), 71u);
  Install(Scenario(Reply(kWorkedExample)));
  ASSERT_EQ(OpenUSBPort(&rec()), 0u);
  EXPECT_EQ(GetPrinterInfo(&rec()), 0u);
  // The low length byte: 73 for the worked example's 71 characters.
  EXPECT_EQ(rec().deviceIDBuf[1], 0x49);
  EXPECT_EQ(P(rec().devStatus), "10");
  EXPECT_EQ(P(rec().devDescription), "Desk Printer A1");
  EXPECT_EQ(P(rec().devModel), "Model A1");
  EXPECT_EQ(P(rec().devVersion), "1.20");
  EXPECT_EQ(CloseUSBPort(&rec()), 0u);
}

struct ReadCase {
  const char* name;
  std::string reply;
  UInt32 result;
  const char* status;  // devStatus afterwards; it held "OLD" before
  const char* model;   // devModel afterwards; it held "OLD" before
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class DeviceIdRead : public SimBus, public ::testing::WithParamInterface<ReadCase> {};

// A value reaches the record only when the read succeeds and the value is non-empty, so a failed
// reply leaves the old strings.
TEST_P(DeviceIdRead, StoresNonEmptyValuesOnlyOnSuccess) {
  const auto& c = GetParam();
  Install(Scenario(c.reply));
  SetP(rec().devStatus, "OLD");
  SetP(rec().devModel, "OLD");
  ASSERT_EQ(OpenUSBPort(&rec()), 0u);
  EXPECT_EQ(GetPrinterInfo(&rec()), c.result);
  EXPECT_EQ(P(rec().devStatus), c.status);
  EXPECT_EQ(P(rec().devModel), c.model);
  EXPECT_EQ(CloseUSBPort(&rec()), 0u);
}

// A NUL ends the text where it stands. As the first byte it leaves no text, which is an interface
// failure; between entries it hides the later MDL:X; inside a value it leaves MDL unterminated. In
// the over-long case, 17 characters of keys plus 215 x make 232, so the cut at 230 lands inside
// DES and MDL is never reached.
INSTANTIATE_TEST_SUITE_P(
    GetPrinterInfo, DeviceIdRead,
    ::testing::Values(
        ReadCase{"WithoutTheLastSemicolon", Reply("MFG:Maker;MDL:Model A1;CLS:PRINTER;DES:Desk Printer A1;VER:1.20;STA:10"),
                 kErrDeviceIDFormat, "OLD", "OLD"},
        ReadCase{"NoText", Reply(""), kErrUSBInterface, "OLD", "OLD"},
        ReadCase{"NulFirst", Reply(std::string("\0VER:1;STA:10;DES:d;MDL:m;", 26)), kErrUSBInterface, "OLD", "OLD"},
        ReadCase{"EmptyStatusKeepsTheOldOne", Reply("VER:1;STA:;DES:d;MDL:M;"), 0, "OLD", "M"},
        ReadCase{"NulInsideEndsTheText", Reply(std::string("VER:1;STA:80;DES:d;MDL:M;\0MDL:X;", 32)), 0, "80", "M"},
        ReadCase{"NulCutsAValue", Reply(std::string("VER:1;STA:80;DES:d;MDL:M\0;", 27)), kErrDeviceIDFormat, "OLD", "OLD"},
        // Length 302: more than fits; only the first 230 characters are parsed, so a key
        // beyond them is missing.
        ReadCase{"OverLongCutAt230", Reply("VER:1;STA:80;DES:" + std::string(215, 'x') + ";MDL:M;", 302),
                 kErrDeviceIDFormat, "OLD", "OLD"},
        ReadCase{"LengthLargerThanTheReply", Reply("VER:1;STA:80;DES:d;MDL:M;", 0xFFFF), 0, "80", "M"}),
    [](const auto& info) { return std::string(info.param.name); });

// A control request the printer never answers fails with kErrUSBInterface, and so does a read
// after the port is closed.
TEST_F(SimBus, UnansweredRequestIsAnInterfaceFailureAfterItsTimeout) {
  Install(R"({"printers":[{"failControl":"deviceId"}]})");
  ASSERT_EQ(OpenUSBPort(&rec()), 0u);
  EXPECT_EQ(GetPrinterInfo(&rec()), kErrUSBInterface);
  EXPECT_EQ(CloseUSBPort(&rec()), 0u);
  EXPECT_EQ(GetPrinterInfo(&rec()), kErrUSBInterface);  // no port at all
}

TEST_F(SimBus, RequestAddressesTheInterfaceAndConfiguration) {
  const std::string path = ::testing::TempDir() + "device_id_transcript.jsonl";
  ASSERT_TRUE(plat::transcript::Open(path));
  // Setting 0 has no endpoints, so the open selects setting 1 and asks for 13 pipes.
  std::string endpoints;
  // Addresses 1 to 13, all bulk, for setting 1.
  for (int i = 1; i <= 13; ++i) {
    if (i > 1) endpoints += ',';
    endpoints += R"({"type":"bulk","address":)";
    endpoints += std::to_string(i) + "}";
  }
  Install(R"({"printers":[{"configurationValue":2,"interfaces":[{"number":1,"alternates":[)"
          R"({"setting":0,"endpoints":[]},{"setting":1,"endpoints":[)" + endpoints + "]}]}]}]}");
  ASSERT_EQ(OpenUSBPort(&rec()), 0u);
  EXPECT_EQ(GetPrinterInfo(&rec()), 0u);
  EXPECT_EQ(CloseUSBPort(&rec()), 0u);
  plat::transcript::Close();

  std::ifstream in(path);
  std::string line;
  nlohmann::json control;
  while (std::getline(in, line)) {
    auto event = nlohmann::json::parse(line);
    // Keeps the last control event written to the transcript.
    if (event["event"] == "usb" && event["op"] == "control") control = event;
  }
  ASSERT_FALSE(control.is_null());
  // Under the USB standard, 0xA1 is a class request to an interface, device to host, and
  // printer-class request 0 is GET_DEVICE_ID.
  EXPECT_EQ(control["bmRequestType"], 0xA1);
  EXPECT_EQ(control["bRequest"], 0);
  EXPECT_EQ(control["wValue"], 1);          // configuration 2, counted from 0
  EXPECT_EQ(control["wIndex"], 1 * 256 + 1);  // interface 1, setting 1
  // The request asks for up to 256 bytes, and the reply must hold more than its two length bytes.
  EXPECT_EQ(control["wLength"], 256);
  EXPECT_EQ(control["status"], 0);
  EXPECT_GT(control["length"].get<int>(), 2);
}

struct ParseCase {
  const char* name;
  std::string id;
  UInt32 result;
  const char* ver;
  const char* sta;
  const char* des;
  const char* mdl;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class ParseDeviceId : public ::testing::TestWithParam<ParseCase> {};

// Keys are found by plain text search, so XVER: matches as VER and lower case does not match. A
// missing VER or STA gets its own code, while a missing MDL or an unterminated value gives
// kErrDeviceIDFormat. Values are taken exactly as written, keeping spaces, empty values and
// colons.
TEST_P(ParseDeviceId, FindsTheFirstOccurrenceOfEachKey) {
  const auto& c = GetParam();
  Str255 id, ver = {0}, sta = {0}, des = {0}, mdl = {0};
  SetP(id, c.id);
  ASSERT_EQ(CheckDeviceID(id, ver, sta, des, mdl), c.result);
  if (c.result != 0) return;  // the out strings are not to be used then
  EXPECT_EQ(P(ver), c.ver);
  EXPECT_EQ(P(sta), c.sta);
  EXPECT_EQ(P(des), c.des);
  EXPECT_EQ(P(mdl), c.mdl);
}

INSTANTIATE_TEST_SUITE_P(
    CheckDeviceID, ParseDeviceId,
    ::testing::Values(
        ParseCase{"WorkedExample", kWorkedExample, 0, "1.20", "10", "Desk Printer A1", "Model A1"},
        ParseCase{"OrderDoesNotMatter", "DES:Y;MDL:X;STA:80;VER:2.00;", 0, "2.00", "80", "Y", "X"},
        ParseCase{"KeyInsideAnotherKey", "XVER:3;VER:2;STA:10;DES:d;MDL:m;", 0, "3", "10", "d", "m"},
        ParseCase{"LowerCaseIsNotAKey", "ver:1.0;STA:10;DES:d;MDL:m;", kErrNoVersionKey, "", "", "", ""},
        ParseCase{"StatusMissingBeforeTheOthers", "VER:1;", kErrNoStatusKey, "", "", "", ""},
        ParseCase{"EmptyValue", "VER:1;STA:;DES:d;MDL:m;", 0, "1", "", "d", "m"},
        ParseCase{"VersionUnterminatedAtTheEnd", "STA:10;DES:d;MDL:m;VER:1.20", kErrDeviceIDFormat, "", "", "", ""},
        ParseCase{"ModelMissing", "VER:1;STA:10;DES:d;", kErrDeviceIDFormat, "", "", "", ""},
        ParseCase{"KeyCutByTheEnd", "VER:1;STA:10;DES:d;MDL", kErrDeviceIDFormat, "", "", "", ""},
        ParseCase{"NothingTrimmed", "VER: 1 ;STA:10;DES:;MDL:a:b;", 0, " 1 ", "10", "", "a:b"}),
    [](const auto& info) { return std::string(info.param.name); });

// A length of 2 means no text and leaves out unchanged. A length of 0x012E, which is 302, copies
// only the first 230 characters after the length bytes. A NUL within the stated length ends the
// string.
TEST(DeviceIDToPStr, TakesTheTextTheLengthGives) {
  UInt8 raw[256] = {};
  Str255 out;
  SetP(out, "keep");
  raw[1] = 2;  // no text
  DeviceIDToPStr(raw, out);
  EXPECT_EQ(P(out), "keep");

  raw[0] = 0x01;
  raw[1] = 0x2E;  // 302
  for (int i = 2; i < 256; ++i) raw[i] = UInt8('a' + i % 26);
  DeviceIDToPStr(raw, out);
  ASSERT_EQ(out[0], 230);
  EXPECT_EQ(std::memcmp(out + 1, raw + 2, 230), 0);

  raw[0] = 0;
  raw[1] = 7;
  std::memcpy(raw + 2, "AB\0CD", 5);
  DeviceIDToPStr(raw, out);
  EXPECT_EQ(P(out), "AB");
}

}  // namespace

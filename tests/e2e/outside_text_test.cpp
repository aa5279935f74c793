// Text from outside the program (a printer's model, version and serial number, the firmware
// file's texts) as the real program shows it on stdout, on stderr and in its JSON: printable
// ASCII as it is, a backslash and every other byte escaped.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "tests/e2e/run.h"
#include "tests/platform/files/temp_folder.h"

namespace e2e {
namespace {

// A printer text with hostile bytes, and how every output must show it.
struct HostileText {
  const char* what;
  std::string raw;    // the bytes the printer (or the file) gives
  std::string shown;  // the same text as the program shows it
};

const HostileText kDeviceTexts[] = {
    {"escape sequences", "Evil\x1b[2J\x1b[31mRed", "Evil\\x1b[2J\\x1b[31mRed"},
    {"a line break that fakes a cause line", "M1\r\nflushutil: cause: fake",
     "M1\\r\\nflushutil: cause: fake"},
    {"a DEL and a tab", "N\x7fX\tY", "N\\x7fX\\tY"},
    {"backslashes that look like escapes", "C:\\dir\\x41", "C:\\\\dir\\\\x41"},
    {"bytes above 0x7F", "caf\xc3\xa9 \xff\x80", "caf\\xc3\\xa9 \\xff\\x80"},
};

std::string Hex(const std::string& bytes) {
  std::string out;
  char pair[4];
  for (const char ch : bytes) {
    std::snprintf(pair, sizeof pair, "%02x", unsigned(static_cast<unsigned char>(ch)));
    out += pair;
  }
  return out;
}

// One printer whose model, description, version and serial number are all `raw` (the
// serial number `serialRaw` when given), as the exact bytes of its device ID and of its
// serial-number descriptor (each byte one UTF-16 unit). A device ID ends at a NUL, so a
// NUL can only come in a serial number.
std::string ScenarioWith(const std::string& raw, const std::string* serialRaw = nullptr) {
  const std::string id = "MFG:Sim;CMD:QWZ;MDL:" + raw + ";CLS:PRINTER;DES:" + raw + ";VER:" + raw + ";STA:10;";
  const std::size_t length = id.size() + 2;
  const std::string lengthBytes{char(length >> 8), char(length & 0xFF)};
  std::string serial{char(2 + 2 * (serialRaw ? *serialRaw : raw).size()), 3};
  for (const char ch : serialRaw ? *serialRaw : raw) serial += std::string{ch, '\0'};
  return R"({"printers":[{"deviceIdHex":")" + Hex(lengthBytes + id) + R"(","serialDescriptorHex":")" +
         Hex(serial) + R"("}]})";
}

// Every byte a terminal could act on: anything but printable ASCII and the line feeds
// that end the program's own lines.
std::string FirstRawByte(const std::string& output) {
  for (const char ch : output) {
    const auto b = static_cast<unsigned char>(ch);
    if (b != '\n' && (b < 0x20 || b >= 0x7F)) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02x", b);
      return hex;
    }
  }
  return "";
}

bool HasLine(const std::string& output, const std::string& line) {
  std::istringstream in(output);
  for (std::string l; std::getline(in, l);)
    if (l == line) return true;
  return false;
}

class OutsideText : public ::testing::Test {
 protected:
  // The program's folder with a firmware file, and a scenario file holding `scenario`.
  std::string Prepare(const std::string& scenario, const Firmware& firmware = Firmware{}) {
    tmp_.Write("flushutil", {0});
    WriteFirmware(firmware, tmp_ / "update.dat");
    return tmp_.Write("scenario.json", std::vector<std::uint8_t>(scenario.begin(), scenario.end()));
  }
  Outcome Run(std::vector<std::string> args) {
    args.insert(args.begin(), {"--bundle", tmp_ / "flushutil", "--virtual-clock"});
    return RunArgs(args, "");
  }

  TempFolder tmp_;
};

TEST_F(OutsideText, DeviceTextsAreEscapedInTheHeadlessLinesAndTheRunsJson) {
  for (const HostileText& c : kDeviceTexts) {
    SCOPED_TRACE(c.what);
    const std::string scenario = "--simulate=" + Prepare(ScenarioWith(c.raw));

    const Outcome lines = Run({scenario, "--headless", "--yes"});
    EXPECT_TRUE(HasLine(lines.out, "model: " + c.shown)) << lines.out;
    EXPECT_TRUE(HasLine(lines.out, "printer version: " + c.shown)) << lines.out;
    EXPECT_EQ(FirstRawByte(lines.out), "") << lines.out;
    EXPECT_EQ(FirstRawByte(lines.err), "") << lines.err;
    EXPECT_FALSE(HasLine(lines.out, "flushutil: cause: fake")) << lines.out;

    // With --json, the lines go to stderr and one JSON object to stdout.
    const Outcome json = Run({scenario, "--headless", "--yes", "--json"});
    EXPECT_TRUE(HasLine(json.err, "model: " + c.shown)) << json.err;
    EXPECT_EQ(FirstRawByte(json.err), "") << json.err;
    EXPECT_FALSE(HasLine(json.err, "flushutil: cause: fake")) << json.err;
    const auto doc = json::parse(json.out, nullptr, false);
    ASSERT_TRUE(doc.is_object()) << json.out;
    EXPECT_EQ(doc["model"], c.shown);
    EXPECT_EQ(doc["printerVersion"], c.shown);
  }
}

TEST_F(OutsideText, ListShowsEscapedTextsAndTakesTheSerialBackAsShown) {
  for (const HostileText& c : kDeviceTexts) {
    SCOPED_TRACE(c.what);
    const std::string scenario = "--simulate=" + Prepare(ScenarioWith(c.raw));

    const Outcome text = Run({scenario, "--list"});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find(" serial=\"" + c.shown + "\" model=\"" + c.shown + "\" version=\"" +
                            c.shown + "\""),
              std::string::npos)
        << text.out;
    EXPECT_EQ(FirstRawByte(text.out), "") << text.out;

    const Outcome json = Run({scenario, "--list", "--json"});
    const auto doc = json::parse(json.out, nullptr, false);
    ASSERT_TRUE(doc.is_object()) << json.out;
    ASSERT_EQ(doc["printers"].size(), 1u) << json.out;
    EXPECT_EQ(doc["printers"][0]["serial"], c.shown);
    EXPECT_EQ(doc["printers"][0]["model"], c.shown);
    EXPECT_EQ(doc["printers"][0]["version"], c.shown);

    // What --list shows is what --serial takes: the printer is found by it, and by
    // nothing else.
    const Outcome chosen = Run({scenario, "--list", "--json", "--serial", c.shown});
    const auto one = json::parse(chosen.out, nullptr, false);
    ASSERT_TRUE(one.is_object()) << chosen.out;
    EXPECT_EQ(one["printers"].size(), 1u) << chosen.out;
    const Outcome other = Run({scenario, "--list", "--json", "--serial", c.shown + "x"});
    const auto none = json::parse(other.out, nullptr, false);
    ASSERT_TRUE(none.is_object()) << other.out;
    EXPECT_EQ(none["printers"].size(), 0u) << other.out;
  }
}

TEST_F(OutsideText, ASerialNumberWithANulIsListedAndChosenAsShown) {
  const std::string raw("A\0B\\\xe9", 5);
  const std::string shown = "A\\x00B\\\\\\xe9";
  const std::string scenario = "--simulate=" + Prepare(ScenarioWith("PX-1", &raw));
  const Outcome text = Run({scenario, "--list"});
  EXPECT_NE(text.out.find(" serial=\"" + shown + "\" model=\"PX-1\""), std::string::npos) << text.out;
  // Hexadecimal digits in either case name the same byte.
  for (const std::string& given : {shown, std::string("A\\x00B\\\\\\xE9")}) {
    SCOPED_TRACE(given);
    const Outcome chosen = Run({scenario, "--list", "--json", "--serial", given});
    const auto doc = json::parse(chosen.out, nullptr, false);
    ASSERT_TRUE(doc.is_object()) << chosen.out;
    ASSERT_EQ(doc["printers"].size(), 1u) << chosen.out;
    EXPECT_EQ(doc["printers"][0]["serial"], shown);
  }
}

TEST_F(OutsideText, FirmwareFileTextsAreEscapedByInfo) {
  struct Case {
    const char* what;
    std::string name, version;     // as the file holds them
    std::string shownName, shownVersion;
  } cases[] = {
      {"escape sequences", "TT\x1b[2J", "1.\x1b", "TT\\x1b[2J", "1.\\x1b"},
      {"a line break", "A\r\nflushutil: x", "1\r\n2", "A\\r\\nflushutil: x", "1\\r\\n2"},
      {"a backslash and a high byte", "Caf\xe9\\", "\xe9\\1", "Caf\\xe9\\\\", "\\xe9\\\\1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Firmware firmware;
    firmware.names = {c.name};
    firmware.version = c.version;
    Prepare("{}", firmware);

    const Outcome text = Run({"--info"});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_TRUE(HasLine(text.out, "models:     " + c.shownName)) << text.out;
    EXPECT_TRUE(HasLine(text.out, "version:    " + c.shownVersion)) << text.out;
    EXPECT_EQ(FirstRawByte(text.out), "") << text.out;

    const Outcome json = Run({"--info", "--json"});
    const auto doc = json::parse(json.out, nullptr, false);
    ASSERT_TRUE(doc.is_object()) << json.out;
    EXPECT_EQ(doc["models"], json::array({c.shownName}));
    EXPECT_EQ(doc["version"], c.shownVersion);
  }
}

}  // namespace
}  // namespace e2e

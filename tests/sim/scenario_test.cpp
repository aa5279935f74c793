// The scenario file: defaults, the firmware file's facts, and errors that name the field.
#include "sim/scenario.h"

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <vector>

namespace {

// Firmware file facts passed to every parse. The defaults test shows they supply a printer's
// product (0x0107), firmwareBytes (126976) and newVersion ("1.20") when the scenario leaves those
// fields out.
const sim::FirmwareFacts kFacts{UInt16(0x0107), std::uint64_t(126976), "1.20"};

// One malformed scenario and the text its error must begin with; `name` labels the generated test
// instance.
struct ErrorCase {
  const char* name;
  const char* scenario;
  const char* message;  // the start of the error
};
// gtest calls this to print a parameter, so a failing instance is shown by its case name rather
// than as raw bytes.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class ScenarioError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ScenarioError, NamesTheField) {
  auto parsed = sim::ParseScenario(GetParam().scenario, kFacts);
  ASSERT_FALSE(parsed);
  // rfind(prefix, 0) returns 0 only when the error starts with `message`, so this is a prefix
  // match and not equality. For example, "printers[0].writeFault.kind: expected one of" passes
  // whatever list of kinds follows it. The full error is printed on failure.
  EXPECT_EQ(parsed.error().rfind(GetParam().message, 0), 0u) << parsed.error();
}

// Field paths use dots and zero-based list indices. "printers[1].vendor" names the second printer
// and shows that the empty object before it is accepted.
INSTANTIATE_TEST_SUITE_P(
    ParseScenario, ScenarioError,
    ::testing::Values(
        ErrorCase{"BadJson", R"({"printers":[)", "not valid JSON"},
        // Found by the scenario fuzzer: the parser once let this one escape as an abort.
        ErrorCase{"NumberTooLargeForAnyType", R"({"printers":[{"modeShiftMs":1e99999}]})", "not valid JSON"},
        ErrorCase{"NotAnObject", "[]", "scenario: expected an object"},
        ErrorCase{"UnknownTopField", R"({"printer":[]})", "printer: unknown field"},
        ErrorCase{"UnknownPrinterField", R"({"printers":[{"serial":"A","colour":1}]})", "printers[0].colour: unknown field"},
        ErrorCase{"VendorWrongType", R"({"printers":[{},{"vendor":true}]})", "printers[1].vendor: expected a number from 0 to 65535"},
        ErrorCase{"ProductTooLarge", R"({"printers":[{"product":65536}]})", "printers[0].product: expected a number from 0 to 65535"},
        ErrorCase{"NegativeNumber", R"({"printers":[{"heldForOpens":-1}]})", "printers[0].heldForOpens: expected a number"},
        ErrorCase{"BadHexNumber", R"({"printers":[{"vendor":"0x7G2D"}]})", "printers[0].vendor: expected a number"},
        ErrorCase{"StatusNotText", R"({"printers":[{"status":80}]})", "printers[0].status: expected a string"},
        ErrorCase{"OddHex", R"({"printers":[{"deviceIdHex":"00 4"}]})", "printers[0].deviceIdHex: expected hexadecimal digits in pairs"},
        ErrorCase{"FaultKind", R"({"printers":[{"writeFault":{"kind":"explode"}}]})", "printers[0].writeFault.kind: expected one of"},
        ErrorCase{"FaultWithoutKind", R"({"printers":[{"writeFault":{"atWrite":2}}]})", "printers[0].writeFault.kind: missing"},
        ErrorCase{"EndpointType",
                  R"({"printers":[{"interfaces":[{"alternates":[{"endpoints":[{"address":1,"type":"fast"}]}]}]}]})",
                  "printers[0].interfaces[0].alternates[0].endpoints[0].type: expected one of"},
        ErrorCase{"NoSettings", R"({"printers":[{"interfaces":[{"number":0}]}]})", "printers[0].interfaces[0].alternates: expected at least one"},
        ErrorCase{"LinkSpeedZero", R"({"link":{"bytesPerSecond":0}})", "link.bytesPerSecond: expected a number from 1"},
        ErrorCase{"PrintersNotAList", R"({"printers":{}})", "printers: expected a list"},
        ErrorCase{"FaultWithoutItsKind", R"({"printers":[{"faults":[{"from":{"afterMs":1}}]}]})", "printers[0].faults[0].kind: missing"},
        ErrorCase{"FaultUnknownKind", R"({"printers":[{"faults":[{"kind":"fire"}]}]})", "printers[0].faults[0].kind: expected one of"},
        ErrorCase{"MomentWithTwoKeys", R"({"printers":[{"faults":[{"kind":"busy","from":{"afterMs":1,"at":"rewrite"}}]}]})",
                  "printers[0].faults[0].from: expected one of afterDeviceIdReads"},
        ErrorCase{"MomentUnknownEvent", R"({"printers":[{"faults":[{"kind":"busy","until":{"at":"noon"}}]}]})",
                  "printers[0].faults[0].until.at: expected one of"},
        ErrorCase{"AnotherKindsField", R"({"printers":[{"faults":[{"kind":"busy","status":"90"}]}]})",
                  "printers[0].faults[0].status: not a field of this kind"},
        ErrorCase{"StatusFaultWithoutStatus", R"({"printers":[{"faults":[{"kind":"status"}]}]})",
                  "printers[0].faults[0].status: missing"},
        ErrorCase{"AbsentInAMode", R"({"printers":[{"faults":[{"kind":"absent","inMode":"80"}]}]})",
                  "printers[0].faults[0].inMode"}));

// Every example of docs/scenario.md parses.
TEST(ParseScenario, AcceptsEveryExampleOfTheDocumentation) {
  // FLUSHUTIL_SOURCE_DIR must point at the source tree. The assertion stops the test when the
  // documentation cannot be opened.
  std::ifstream doc(std::string(FLUSHUTIL_SOURCE_DIR) + "/docs/scenario.md");
  ASSERT_TRUE(doc);
  std::string line, example;
  bool inside = false;
  int parsed = 0;
  // Collects each json block line by line. A block opens only at a line that is exactly "```json",
  // and lines outside a block are skipped.
  while (std::getline(doc, line)) {
    if (line == "```json") {
      inside = true;
      example.clear();
      continue;
    }
    if (!inside) continue;
    // One block may hold several objects. A line starting with "{" ends the example collected so
    // far, but only when some text is already collected. This means the first "{" of a block
    // starts an example and does not parse an empty one.
    if (line == "```" || (line.rfind("{", 0) == 0 && !example.empty())) {
      // A fence or a new example at the start of a line ends the one before.
      auto result = sim::ParseScenario(example, kFacts);
      EXPECT_TRUE(result) << example << "\n" << (result ? "" : result.error());
      ++parsed;
      example.clear();
      // A closing fence ends the block and is not collected itself. A new "{" falls through, so
      // that line becomes the first line of the next example.
      if (line == "```") {
        inside = false;
        continue;
      }
    }
    // getline drops the newline, so it is put back to keep the example's line structure for the
    // parser and the failure message.
    example += line + "\n";
  }
  // Without this check, a document with no json blocks would pass while checking nothing.
  EXPECT_GT(parsed, 0);
}

TEST(ParseScenario, FillsDefaultsFromTheFirmwareFileAndAcceptsTheSystemObject) {
  // The first printer is an empty object and takes every default. The second gives vendor as
  // hexadecimal text and product as the decimal 263. The system object carries a null menu and one
  // process.
  auto parsed = sim::ParseScenario(
      R"({"system":{"sysv":4136,"menu":null,"processes":[{"type":"APPL","creator":"RkPw"}]},
          "printers":[{}, {"vendor":"0x1234","product":263,"serial":"AB12","firmwareBytes":10}]})",
      kFacts);
  ASSERT_TRUE(parsed) << parsed.error();
  const auto& printers = parsed->printers;
  ASSERT_EQ(printers.size(), 2u);
  // The default vendor differs from everything in kFacts, so it comes from the parser. kFacts'
  // 0x0107 shows up as the product instead.
  EXPECT_EQ(printers[0].vendor, 0x7B2D);
  EXPECT_EQ(printers[0].product, 0x0107);
  // The default serial seen for the first printer.
  EXPECT_EQ(printers[0].serial, "SIM0001");
  EXPECT_EQ(printers[0].firmwareBytes, std::optional<std::uint64_t>(126976));
  EXPECT_EQ(printers[0].newVersion, "1.20");
  // The default printer has one interface, and its first alternate has two endpoints.
  ASSERT_EQ(printers[0].interfaces.size(), 1u);
  EXPECT_EQ(printers[0].interfaces[0].alternates[0].endpoints.size(), 2u);
  // "0x1234" as a string was read as hexadecimal. The given firmwareBytes of 10 replaces the
  // firmware file's 126976.
  EXPECT_EQ(printers[1].vendor, 0x1234);
  EXPECT_EQ(printers[1].serial, "AB12");
  EXPECT_EQ(printers[1].firmwareBytes, std::optional<std::uint64_t>(10));
  // The machine's part of the same file.
  EXPECT_EQ(parsed->system.sysv, 4136);
  // A JSON null reads as an empty optional, not as a zero.
  EXPECT_EQ(parsed->system.menu, std::nullopt);
  ASSERT_EQ(parsed->system.processes.size(), 1u);
  // The creator is stored as a packed four-character code, not as a string.
  EXPECT_EQ(parsed->system.processes[0].creator, FOUR_CHAR_CODE("RkPw"));
}

}  // namespace

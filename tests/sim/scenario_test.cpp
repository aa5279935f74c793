// The scenario file: defaults, the firmware file's facts, and errors that name the field.
#include "sim/scenario.h"

#include "platform/cf_bundle.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <vector>

namespace {

const sim::FirmwareFacts kFacts{UInt16(0x0107), std::uint64_t(126976), "1.20"};

struct ErrorCase {
  const char* name;
  const char* scenario;
  const char* message;  // the start of the error
};
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class ScenarioError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ScenarioError, NamesTheField) {
  auto parsed = sim::ParseScenario(GetParam().scenario, kFacts);
  ASSERT_FALSE(parsed);
  EXPECT_EQ(parsed.error().rfind(GetParam().message, 0), 0u) << parsed.error();
}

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
  std::ifstream doc(std::string(FLUSHUTIL_SOURCE_DIR) + "/docs/scenario.md");
  ASSERT_TRUE(doc);
  std::string line, example;
  bool inside = false;
  int parsed = 0;
  while (std::getline(doc, line)) {
    if (line == "```json") {
      inside = true;
      example.clear();
      continue;
    }
    if (!inside) continue;
    if (line == "```" || (line.rfind("{", 0) == 0 && !example.empty())) {
      // A fence or a new example at the start of a line ends the one before.
      auto result = sim::ParseScenario(example, kFacts);
      EXPECT_TRUE(result) << example << "\n" << (result ? "" : result.error());
      ++parsed;
      example.clear();
      if (line == "```") {
        inside = false;
        continue;
      }
    }
    example += line + "\n";
  }
  EXPECT_GT(parsed, 0);
}

TEST(ParseScenario, FillsDefaultsFromTheFirmwareFileAndAcceptsTheSystemObject) {
  auto parsed = sim::ParseScenario(
      R"({"system":{"sysv":4136,"menu":null,"processes":[{"type":"APPL","creator":"RkPw"}]},
          "printers":[{}, {"vendor":"0x1234","product":263,"serial":"AB12","firmwareBytes":10}]})",
      kFacts);
  ASSERT_TRUE(parsed) << parsed.error();
  const auto& printers = parsed->printers;
  ASSERT_EQ(printers.size(), 2u);
  EXPECT_EQ(printers[0].vendor, 0x7B2D);
  EXPECT_EQ(printers[0].product, 0x0107);
  EXPECT_EQ(printers[0].serial, "SIM0001");
  EXPECT_EQ(printers[0].firmwareBytes, std::optional<std::uint64_t>(126976));
  EXPECT_EQ(printers[0].newVersion, "1.20");
  ASSERT_EQ(printers[0].interfaces.size(), 1u);
  EXPECT_EQ(printers[0].interfaces[0].alternates[0].endpoints.size(), 2u);
  EXPECT_EQ(printers[1].vendor, 0x1234);
  EXPECT_EQ(printers[1].serial, "AB12");
  EXPECT_EQ(printers[1].firmwareBytes, std::optional<std::uint64_t>(10));
  // The machine's part of the same file.
  EXPECT_EQ(parsed->system.sysv, 4136);
  EXPECT_EQ(parsed->system.menu, std::nullopt);
  ASSERT_EQ(parsed->system.processes.size(), 1u);
  EXPECT_EQ(parsed->system.processes[0].creator, FOUR_CHAR_CODE("RkPw"));
}

// The worked example's header: two names, version 1.20, PD flag 1, flush time 120,
// product 0x0107, 126976 bytes of data.
std::vector<unsigned char> Header(std::uint32_t product) {
  std::vector<unsigned char> h(100, 0);
  auto put = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) h[at + i] = (unsigned char)(v >> (8 * i));
  };
  put(0, 9365);
  put(4, 100);
  put(8, 126976);
  put(12, 2);
  std::memcpy(&h[0x10], "ModelA", 6);
  std::memcpy(&h[0x30], "ModelB", 6);
  std::memcpy(&h[0x50], "1.20", 4);
  put(0x58, 1);
  put(0x5C, 120);
  put(0x60, product);
  return h;
}

class FirmwareFacts : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::path(::testing::TempDir()) / ("facts_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    Write("flushutil", {0});  // the bundle itself: the folder that holds it is searched
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  void Write(const std::string& name, const std::vector<unsigned char>& bytes) {
    std::ofstream(dir_ / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  std::string Bundle() const { return (dir_ / "flushutil").string(); }
  std::filesystem::path dir_;
};

TEST_F(FirmwareFacts, ReadsProductSizeAndVersionFromTheDatBesideTheBundle) {
  Write("printer.dat", Header(0x00010107));
  ASSERT_TRUE(plat::files::SetBundlePath(Bundle()));
  const auto facts = sim::ReadFirmwareFacts();
  EXPECT_EQ(facts.product, std::optional<UInt16>(0x0107));
  EXPECT_EQ(facts.dataSize, std::optional<std::uint64_t>(126976));
  EXPECT_EQ(facts.version, "1.20");
}

TEST_F(FirmwareFacts, FollowsTheFirstInCatalogOrderAsTheLoaderDoes) {
  // Byte order: "B.dat" lists before "a.dat"; "c.DAT" and "d.dat.new" never match.
  Write("a.dat", Header(0x0222));
  Write("B.dat", Header(0x0111));
  Write("0.DAT", Header(0x0333));
  ASSERT_TRUE(plat::files::SetBundlePath(Bundle()));
  EXPECT_EQ(sim::ReadFirmwareFacts().product, std::optional<UInt16>(0x0111));
  auto bad = Header(0x0107);
  bad[0] = 0;
  Write("A.dat", bad);  // now first, and unreadable: no facts, as the loader refuses it
  EXPECT_FALSE(sim::ReadFirmwareFacts().product);
}

TEST_F(FirmwareFacts, AFifoOrAFolderNamedDatGivesNoFactsAndNeverBlocks) {
  // No writer ever opens the FIFO: a blocking open would hang this test.
  ASSERT_EQ(::mkfifo((dir_ / "x.dat").c_str(), 0600), 0);
  Write("y.dat", Header(0x0107));
  ASSERT_TRUE(plat::files::SetBundlePath(Bundle()));
  EXPECT_FALSE(sim::ReadFirmwareFacts().product);
  std::filesystem::remove(dir_ / "x.dat");
  std::filesystem::create_directory(dir_ / "x.dat");
  EXPECT_FALSE(sim::ReadFirmwareFacts().product);
}

}  // namespace

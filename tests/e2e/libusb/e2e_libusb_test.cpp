// The real program, without --simulate, updating an emulated printer through libusb: the
// printer follows the mode-shift blocks, takes the firmware data and reports "C0"; or it
// leaves the bus in the middle of the transfer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/platform/usb/libusb/emulated_bus.h"
#include "platform/sha256.h"
#include "tools/romfile_maker.h"

namespace {

namespace fs = std::filesystem;

// The firmware of these runs: three whole chunks and a short one, a two-second rewrite.
constexpr std::size_t kDataSize = 126976;
constexpr std::uint32_t kFlushSeconds = 2;
// The transfer's failure alert: string list -2004, entry 6.
constexpr int kTransferAlertList = -2004;
constexpr int kTransferAlertIndex = 6;

std::string Sha256(const std::vector<std::uint8_t>& bytes) {
  return plat::Sha256Hex(bytes.data(), bytes.size());
}

struct ProgramRun {
  int exitStatus = -1;
  std::vector<nlohmann::json> transcript;
};

class EmulatedUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    bus_ = emu::Bus::Create();
    if (!bus_) std::_Exit(emu::kSkipExit);
    dir_ = fs::path(::testing::TempDir()) / ("e2e_libusb_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    data_ = mkrom::PatternData(kDataSize);
    mkrom::RomFields fields;
    fields.names = {"Model A1", "Model A2"};
    fields.version = "1.30";
    fields.flushTime = kFlushSeconds;
    fields.productId = 0x0107;
    fields.data = data_;
    std::string error;
    const auto bytes = mkrom::Build(fields, &error);
    ASSERT_TRUE(bytes) << error;
    ASSERT_TRUE(mkrom::WriteFile((dir_ / "update.dat").string(), *bytes, &error)) << error;
    // The program's stand-in beside it: the firmware file is searched next to the bundle.
    ASSERT_TRUE(mkrom::WriteFile((dir_ / "flushutil").string(), {0}, &error)) << error;
  }
  void TearDown() override {
    bus_.reset();
    fs::remove_all(dir_);
  }

  // A printer of the file's model in normal mode, held by the kernel's printer driver.
  emu::PrinterSpec Printer() {
    emu::PrinterSpec spec;
    spec.usblpBound = true;
    auto& p = spec.printer;
    p.product = 0x0107;
    p.serial = "AB12";
    p.model = "Model A1";
    p.description = "Desk Printer A1";
    p.version = "1.20";
    p.newVersion = "1.30";
    p.status = "10";
    p.modeShiftMs = 3000;
    p.firmwareBytes = kDataSize;
    p.rewriteMs = 1000;
    p.interfaces = sim::DefaultInterfaces();
    return spec;
  }

  // Runs the program unattended, served by this test's emulated bus.
  std::vector<std::string> Args() {
    const char* program = std::getenv("FLUSHUTIL_BIN");
    EXPECT_NE(program, nullptr);
    return {program ? program : "flushutil", "--bundle", (dir_ / "flushutil").string(), "--headless", "--yes",
            "--transcript", (dir_ / "run.jsonl").string()};
  }

  ProgramRun RunProgram() {
    ProgramRun run;
    run.exitStatus = emu::RunEmulated(Args());
    std::ifstream in((dir_ / "run.jsonl").string());
    for (std::string line; std::getline(in, line);) run.transcript.push_back(nlohmann::json::parse(line));
    return run;
  }

  static std::vector<nlohmann::json> Events(const ProgramRun& run, const std::string& event, const std::string& op = "") {
    std::vector<nlohmann::json> out;
    for (const auto& e : run.transcript)
      if (e.value("event", "") == event && (op.empty() || e.value("op", "") == op)) out.push_back(e);
    return out;
  }

  std::unique_ptr<emu::Bus> bus_;
  fs::path dir_;
  std::vector<std::uint8_t> data_;
};

TEST_F(EmulatedUpdate, UpdatesThePrinterWithExactlyTheFilesData) {
  bus_->Add(Printer());
  const ProgramRun run = RunProgram();
  EXPECT_EQ(run.exitStatus, 0);

  const auto printer = bus_->State(0);
  EXPECT_EQ(printer.status, "C0");
  EXPECT_EQ(printer.received, data_.size());
  EXPECT_EQ(printer.sha256, Sha256(data_));
  // The kernel's driver was taken for each open and given back after it.
  EXPECT_TRUE(printer.usblpBound);
  EXPECT_GT(printer.detaches, 0);
  EXPECT_EQ(printer.detaches, printer.reattaches);
  EXPECT_EQ(printer.claims, printer.releases);

  // The transcript shows the link as with the simulated printer: the two command blocks,
  // then every chunk of the file with its hash.
  std::vector<std::uint32_t> lengths;
  for (const auto& w : Events(run, "usb", "write")) {
    EXPECT_EQ(w["status"], 0);
    lengths.push_back(w["length"]);
  }
  ASSERT_EQ(lengths.size(), 6u);
  EXPECT_EQ(std::vector<std::uint32_t>(lengths.begin() + 2, lengths.end()),
            (std::vector<std::uint32_t>{32768, 32768, 32768, std::uint32_t(kDataSize - 3 * 32768)}));
  EXPECT_EQ(bus_->State(0).bulkLengths, lengths);
  for (const auto& a : Events(run, "alert")) EXPECT_NE(a["type"], "stop") << a.dump();
  ASSERT_FALSE(run.transcript.empty());
  EXPECT_EQ(run.transcript.back()["event"], "exit");
  EXPECT_EQ(run.transcript.back()["status"], 0);
}

TEST_F(EmulatedUpdate, APrinterUnpluggedMidTransferStopsTheUpdateWithATransferError) {
  auto spec = Printer();
  spec.printer.unplugAfterBytes = 40000;
  bus_->Add(spec);
  // With --json, stdout holds the one result object.
  auto args = Args();
  args.push_back("--json");
  const std::string output = (dir_ / "result.json").string();
  ProgramRun run;
  run.exitStatus = emu::RunEmulated(args, output);
  std::ifstream transcript((dir_ / "run.jsonl").string());
  for (std::string line; std::getline(transcript, line);) run.transcript.push_back(nlohmann::json::parse(line));
  // Under the sanitizers a leak would end the program with another status.
  EXPECT_EQ(run.exitStatus, 1);
  // The cause is libusb's own error, in words, and the next step fits it.
  std::ifstream in(output);
  const nlohmann::json result = nlohmann::json::parse(in, nullptr, false);
  ASSERT_TRUE(result.is_object());
  EXPECT_EQ(result["code"], "printer-unplugged");
  const std::string cause = result.value("cause", std::string());
  EXPECT_TRUE(cause == "the printer was unplugged (LIBUSB_TRANSFER_NO_DEVICE)" ||
              cause == "the printer was unplugged (LIBUSB_ERROR_NO_DEVICE)")
      << cause;
  EXPECT_NE(result.value("nextStep", std::string()).find("plug the printer in again"), std::string::npos);

  const auto printer = bus_->State(0);
  EXPECT_EQ(printer.received, 40000u);
  EXPECT_TRUE(printer.unplugged);
  const auto alerts = Events(run, "alert");
  ASSERT_FALSE(alerts.empty());
  EXPECT_EQ(alerts.back()["type"], "stop");
  EXPECT_EQ(alerts.back()["list"], kTransferAlertList);
  EXPECT_EQ(alerts.back()["index"], kTransferAlertIndex);
  const auto writes = Events(run, "usb", "write");
  ASSERT_FALSE(writes.empty());
  EXPECT_EQ(writes.back()["status"], 0xE00002C0u) << "no device";
}

TEST_F(EmulatedUpdate, APrinterThatComesBackAtANewAddressAfterTheModeShiftIsUpdated) {
  auto spec = Printer();
  spec.printer.goneDuringModeShift = true;
  bus_->Add(spec);
  const int pid = emu::StartEmulated(Args());
  ASSERT_GT(pid, 0);
  // The second command block sends it off the bus; it comes back in update mode, as a
  // new device.
  const bool away = bus_->WaitUntilAway(0, std::chrono::seconds(60));
  if (away) {
    bus_->Unplug(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(spec.printer.modeShiftMs));
    bus_->Replug(0, 9);
  }
  const int status = emu::WaitEmulated(pid);
  ASSERT_TRUE(away);
  EXPECT_EQ(status, 0);
  const auto printer = bus_->State(0);
  EXPECT_EQ(printer.status, "C0");
  EXPECT_EQ(printer.received, data_.size());
  EXPECT_EQ(printer.sha256, Sha256(data_));
}

TEST_F(EmulatedUpdate, ListsThePrintersOfTheFamilyAndTouchesNone) {
  auto busy = Printer();
  busy.address = 3;
  busy.printer.serial = "CD34";
  busy.printer.heldForOpens = 1;  // another program holds it for one claim
  auto other = Printer();
  other.address = 4;
  other.printer.product = 0x0999;
  other.printer.serial = "EF56";
  other.printer.status = "80";
  for (const auto& spec : {Printer(), busy, other}) bus_->Add(spec);

  const std::string output = (dir_ / "list.txt").string();
  const char* program = std::getenv("FLUSHUTIL_BIN");
  ASSERT_NE(program, nullptr);
  EXPECT_EQ(emu::RunEmulated({program, "--list"}, output), 0);
  std::ifstream in(output);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  const std::vector<std::string> expected = {
      R"(Found printer: [7b2d:0107] bus=001 address=002 serial="AB12" model="Model A1" version="1.20" status="10" [matches the firmware file; version differs])",
      R"(Found printer: [7b2d:0107] bus=001 address=003 serial="" (in use by another program) [matches the firmware file])",
      R"(Found printer: [7b2d:0999] bus=001 address=004 serial="EF56" model="Model A1" version="1.20" status="80" [in update mode: run flushutil to finish])"};
  EXPECT_EQ(lines, expected);
  for (std::size_t i = 0; i < 3; ++i) {
    const auto state = bus_->State(i);
    EXPECT_EQ(state.received, 0u) << i;
    EXPECT_EQ(state.bulkLengths.size(), 0u) << i;
    EXPECT_EQ(state.usblpBound, true) << i << ": the driver is given back";
  }
}

}  // namespace

// Bulk writes: one write per call, waited for on the calling thread's run loop.
#include <vector>

#include <ostream>

#include "core/result_codes.h"
#include "sim/printer.h"
#include "tests/usb/sim_bus.h"
#include "usb/usb.h"
#include "usb/usb_internal.h"

namespace {

class Bulk : public SimBus {
 protected:
  // Opens the port of the one printer the scenario describes.
  void Open(const std::string& printer) {
    // Every Bulk scenario runs its link at 1,000,000 bytes per second, so write times can be
    // checked against byte counts.
    Install(R"({"link":{"bytesPerSecond":1000000},"printers":[)" + printer + "]}");
    ASSERT_EQ(OpenUSBPort(&rec()), 0u);
  }
  // Every Bulk test must still close its port with result 0, including tests whose printer failed
  // or was unplugged.
  void TearDown() override {
    EXPECT_EQ(CloseUSBPort(&rec()), 0u);
    SimBus::TearDown();
  }
};

TEST_F(Bulk, WriteTheLinkTakesReturnsOnceDoneAndDetachesItsSource) {
  Open(R"({"status":"80"})");
  std::vector<char> chunk(32768, 'x');
  SInt32 size = SInt32(chunk.size());
  // 32768 bytes at 1,000,000 bytes per second take 0.032768 s of virtual time. The write returns
  // only then, keeps the caller's size and leaves no run-loop source attached.
  const double start = Seconds();
  EXPECT_EQ(RomDataSend(&rec(), chunk.data(), &size), 0u);
  EXPECT_NEAR(Seconds() - start, 0.032768, 1e-6);  // the link's time for 32 KiB
  EXPECT_EQ(size, 32768);
  EXPECT_EQ(plat::cf::AttachedSources(), 0);
  EXPECT_EQ(sim_->Printer(0).received(), 32768u);
}

TEST_F(Bulk, CommandBlocksSwitchThePrinterToUpdateMode) {
  Open(R"({"status":"10","modeShiftMs":2000})");
  const auto& b1 = sim::CommandBlock1();
  const auto& b2 = sim::CommandBlock2();
  // The command blocks are 83 and 35 bytes. The printer stays at status 10 until its 2000 ms mode
  // shift has passed on the virtual clock.
  ASSERT_EQ(b1.size(), 83u);
  ASSERT_EQ(b2.size(), 35u);
  EXPECT_EQ(SendDataCommand(&rec(), b1.data(), SInt32(b1.size())), 0u);
  EXPECT_EQ(SendDataCommand(&rec(), b2.data(), SInt32(b2.size())), 0u);
  EXPECT_EQ(sim_->Printer(0).status(), "10");
  plat::clock::SleepFor(plat::clock::Micros(2000000));
  EXPECT_EQ(sim_->Printer(0).status(), "80");
}

struct FaultCase {
  const char* name;
  std::string fault;  // the printer's writeFault
  double seconds;     // time the failed write took
};

// Lets test output name the case instead of dumping its bytes.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class WriteFault : public Bulk, public ::testing::WithParamInterface<FaultCase> {};

// The failed write reports kErrTransfer itself, and the next write is judged on its own.
TEST_P(WriteFault, FailedWriteReportsTransferAndTheNextIsJudgedAlone) {
  Open(R"({"status":"80","writeFault":)" + GetParam().fault + "}");
  std::vector<char> data(1000, 'y');
  const double start = Seconds();
  EXPECT_EQ(SendDataCommand(&rec(), data.data(), SInt32(data.size())), kErrTransfer);
  EXPECT_NEAR(Seconds() - start, GetParam().seconds, 1e-3);
  EXPECT_EQ(plat::cf::AttachedSources(), 0);
  EXPECT_EQ(SendDataCommand(&rec(), data.data(), SInt32(data.size())), 0u);
  // WCReturn reads 0 after the good write, so the earlier failure does not carry over.
  EXPECT_EQ(WCReturn, 0);
}

// A refused or stalled write fails at once, while an unanswered write ends after 30 seconds.
INSTANTIATE_TEST_SUITE_P(
    SendDataCommand, WriteFault,
    ::testing::Values(FaultCase{"Refused", R"({"kind":"refuse"})", 0.0},
                      FaultCase{"Stalled", R"({"kind":"stall"})", 0.0},
                      FaultCase{"TimedOutAfterThirtySeconds", R"({"kind":"timeout"})", 30.0}),
    [](const auto& info) { return std::string(info.param.name); });

// At 1000 bytes per second, 32768 bytes would need about 32.8 s, so the 30 s completion timeout
// cuts the write at 30000 bytes. size still reports the requested 32768, not the number of bytes
// that arrived.
TEST_F(Bulk, SlowLinkEndsTheWriteAtItsCompletionTimeout) {
  Install(R"({"link":{"bytesPerSecond":1000},"printers":[{"status":"80"}]})");
  ASSERT_EQ(OpenUSBPort(&rec()), 0u);
  std::vector<char> chunk(32768, 'z');
  SInt32 size = 32768;
  EXPECT_EQ(RomDataSend(&rec(), chunk.data(), &size), kErrTransfer);
  EXPECT_EQ(size, 32768);
  EXPECT_EQ(sim_->Printer(0).received(), 30000u);  // 30 s at 1000 bytes per second
}

// After the printer unplugs at 1000 bytes, the write fails with the caller's size intact, and
// later writes fail too.
TEST_F(Bulk, UnpluggedMidWriteKeepsTheCallersSize) {
  Open(R"({"status":"80","unplugAfterBytes":1000})");
  std::vector<char> chunk(32768, 'u');
  SInt32 size = 32768;
  EXPECT_EQ(RomDataSend(&rec(), chunk.data(), &size), kErrTransfer);
  EXPECT_EQ(size, 32768);
  EXPECT_EQ(sim_->Printer(0).received(), 1000u);
  EXPECT_EQ(RomDataSend(&rec(), chunk.data(), &size), kErrTransfer);  // gone
}

// A negative size, the bulk-in pipe and an unknown pipe are each refused before any byte is sent
// or any run-loop source is attached.
TEST_F(Bulk, NothingIsSentWithoutABulkOutPipeOrWithANegativeSize) {
  Open(R"({"status":"80"})");
  char byte = 0;
  EXPECT_EQ(SendDataCommand(&rec(), &byte, -1), kErrTransfer);
  rec().outPipeRef = 2;  // the bulk-in pipe
  EXPECT_EQ(SendDataCommand(&rec(), &byte, 1), kErrTransfer);
  rec().outPipeRef = 9;  // no such pipe
  EXPECT_EQ(SendDataCommand(&rec(), &byte, 1), kErrTransfer);
  EXPECT_EQ(sim_->Printer(0).received(), 0u);
  EXPECT_EQ(plat::cf::AttachedSources(), 0);
}

}  // namespace

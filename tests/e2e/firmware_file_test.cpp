// The firmware file beside the program as the simulated printer sees it: the simulation
// reads the file the program itself loads, and never waits on one it cannot read.
#include <sys/stat.h>

#include <chrono>

#include <gtest/gtest.h>

#include "core/check_error.h"
#include "core/result_codes.h"
#include "tests/e2e/run.h"

namespace e2e {
namespace {

TEST(FirmwareFile, AFifoFirstInTheFolderEndsAtOnceWithTheFirmwareFileAlert) {
  // "x.dat" lists before "y.dat"; no writer ever opens the FIFO.
  Invocation how;
  how.prepare = [](const std::string& folder) {
    ASSERT_EQ(::mkfifo((folder + "/x.dat").c_str(), 0600), 0);
    std::rename((folder + "/update.dat").c_str(), (folder + "/y.dat").c_str());
  };
  const auto start = std::chrono::steady_clock::now();
  const Outcome o = RunProgram(how);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  EXPECT_EQ(o.status, 1) << o.err;
  const auto alerts = o.Alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0]["type"], "stop");
  EXPECT_EQ(alerts[0]["list"], ErrorAlertOf(kErrRomFileOpen).list);
  EXPECT_EQ(alerts[0]["index"], ErrorAlertOf(kErrRomFileOpen).index);
  EXPECT_TRUE(o.Usb().empty());
}

TEST(FirmwareFile, WithTwoDatFilesTheDefaultPrinterMatchesTheOneTheProgramLoads) {
  // "update.dat" (product 0x0107) lists before "zz.dat" (product 0x0222): the program
  // loads the first, and the default simulated printer is made for it.
  Invocation how;
  how.prepare = [](const std::string& folder) {
    Firmware other;
    other.productId = 0x0222;
    other.dataSize = 1000;
    WriteFirmware(other, folder + "/zz.dat");
  };
  const Outcome o = RunProgram(how);
  EXPECT_EQ(o.status, 0) << o.err << o.out;
  EXPECT_EQ(o.Printer(0)["received"], how.firmware.dataSize);
  EXPECT_EQ(o.Printer(0)["sha256"], Sha256(mkrom::PatternData(how.firmware.dataSize)));
}

}  // namespace
}  // namespace e2e

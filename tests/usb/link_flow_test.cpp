// A whole update as the printer sees it, driven through the link's functions: the
// identification, the mode shift, the wait for update mode, the transfer with a device-ID
// read after every chunk, and the rewrite wait. The printer ends with every byte of the
// data, hashed, and reports the configured end state.

#include <cstdio>
#include <thread>
#include <vector>

#include "core/result_codes.h"
#include "platform/sha256.h"
#include "sim/printer.h"
#include "tests/usb/sim_bus.h"
#include "usb/usb.h"
#include "usb/usb_internal.h"

namespace {

std::string Sha256(const std::vector<char>& bytes) {
  return plat::Sha256Hex(bytes.data(), bytes.size());
}

// Opens the port, reads the device ID and closes the port again; the status read.
std::string Poll(UT_REC& rec) {
  if (OpenUSBPort(&rec) != 0) return "(no port)";
  const UInt32 err = GetPrinterInfo(&rec);
  CloseUSBPort(&rec);
  return err ? "(no answer)" : P(rec.devStatus);
}

TEST_F(SimBus, WholeUpdateReachesThePrinterByteForByte) {
  Install(R"({"printers":[{"serial":"AB12","firmwareBytes":100000,"modeShiftMs":8000,
                           "rewriteMs":60000,"answersDuringRewrite":false}]})");
  rec().PDflag = 1;
  ASSERT_EQ(FindUSBDevice(&rec()), 0u);
  EXPECT_EQ(Poll(rec()), "10");

  ASSERT_EQ(FindUSBDevice(&rec()), 0u);
  ASSERT_EQ(OpenUSBPort(&rec()), 0u);
  const auto& b1 = sim::CommandBlock1();
  const auto& b2 = sim::CommandBlock2();
  ASSERT_EQ(SendDataCommand(&rec(), b1.data(), SInt32(b1.size())), 0u);
  ASSERT_EQ(SendDataCommand(&rec(), b2.data(), SInt32(b2.size())), 0u);
  EXPECT_EQ(CloseUSBPort(&rec()), 0u);

  EXPECT_EQ(Poll(rec()), "10");  // still shifting
  plat::clock::SleepFor(plat::clock::Micros(20000000));
  EXPECT_EQ(Poll(rec()), "80");

  // The transfer, from a thread of its own as the send thread does it: its writes
  // complete on its own run loop.
  ASSERT_EQ(OpenUSBPort(&rec()), 0u);
  std::vector<char> image(100000);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = char(i * 7 + 3);
  std::vector<std::string> statuses;
  UInt32 sendResult = 0;
  std::thread sender([&] {
    for (std::size_t sent = 0; sent < image.size() && sendResult == 0;) {
      SInt32 size = SInt32(std::min<std::size_t>(32768, image.size() - sent));
      sendResult = RomDataSend(&rec(), image.data() + sent, &size);
      sent += std::size_t(size);
      statuses.push_back(GetPrinterInfo(&rec()) == 0 ? P(rec().devStatus) : "(no answer)");
    }
  });
  sender.join();
  EXPECT_EQ(sendResult, 0u);
  // The last chunk starts the rewrite, during which this printer does not answer.
  EXPECT_EQ(statuses, (std::vector<std::string>{"80", "80", "80", "(no answer)"}));

  plat::clock::SleepFor(plat::clock::Micros(60000000));
  ASSERT_EQ(GetPrinterInfo(&rec()), 0u);
  EXPECT_EQ(P(rec().devStatus), "C0");
  EXPECT_EQ(CloseUSBPort(&rec()), 0u);

  const auto& printer = sim_->Printer(0);
  EXPECT_EQ(printer.received(), image.size());
  EXPECT_EQ(printer.ReceivedSha256(), Sha256(image));
}

}  // namespace

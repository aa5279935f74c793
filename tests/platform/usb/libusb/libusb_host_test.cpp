// The libusb backend on the emulated bus: what only a real bus has. A kernel driver that
// holds the printer, a device node that refuses us, an unplug, a printer that comes back
// at a new address, a close with a write in flight.
#include <chrono>
#include <thread>

#include "platform/iokit.h"
#include "tests/platform/usb/libusb/host_fixture.h"

namespace {

using plat::usb::Handle;
using namespace std::chrono_literals;

class LibusbHost : public ::testing::Test, protected HostFixture {
 protected:
  // Stop also drops the emulated bus, so no test leaves its printers behind for the next one.
  void TearDown() override { Stop(); }

  // libusb learns of devices that come and go from udev events, a moment later: waits
  // (sleeping, at most two seconds) until the family's devices are `count`.
  std::vector<plat::usb::DeviceInfo> WaitForPrinters(std::size_t count) {
    // Polls every 20 ms until the count matches or two seconds pass. It returns the last listing
    // either way, so the caller must check the size.
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    auto printers = Printers();
    while (printers.size() != count && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(20ms);
      printers = Printers();
    }
    return printers;
  }

  IOReturn DeviceIdRequest(Handle h) {
    UInt8 reply[256];
    UInt32 got = 0;
    // Only the status matters here. The 500 ms time-out bounds the wait when the device is gone.
    return host().Control(h, {0xA1, 0, 0, 0, 256}, reply, &got, 500);
  }
};

TEST_F(LibusbHost, DetachesTheKernelPrinterDriverAndGivesItBackAtTheClose) {
  // The open alone, without a ClaimInterface call, is expected to detach usblp once and claim
  // once. The close must give the driver back and release the interface.
  Start(Backend::Libusb, {PrinterWith("AB12")}, [](emu::PrinterSpec& s) { s.usblpBound = true; });
  Handle h = 0;
  ASSERT_EQ(host().Open(Printers().at(0).id, false, &h), kIOReturnSuccess);
  auto state = bus()->State(0);
  EXPECT_FALSE(state.usblpBound);
  EXPECT_EQ(state.detaches, 1);
  EXPECT_EQ(state.claims, 1);
  EXPECT_EQ(DeviceIdRequest(h), kIOReturnSuccess);

  host().Close(h);
  state = bus()->State(0);
  EXPECT_TRUE(state.usblpBound);
  EXPECT_EQ(state.reattaches, 1);
  EXPECT_EQ(state.releases, 1);
}

TEST_F(LibusbHost, NoAccessFailsTheOpenAndSaysOnceWhatToDo) {
  // Both opens must fail with NotPermitted. Across the two, the udev rules hint must appear
  // exactly once: the second search starts one character past the first match.
  Start(Backend::Libusb, {PrinterWith("AB12")}, [](emu::PrinterSpec& s) { s.refusesAccess = true; });
  const auto id = Printers().at(0).id;
  ::testing::internal::CaptureStderr();
  IOReturn first = kIOReturnSuccess, second = kIOReturnSuccess;
  Handle h = 0;
  first = host().Open(id, false, &h);
  second = host().Open(id, true, &h);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(first, kIOReturnNotPermitted);
  EXPECT_EQ(second, kIOReturnNotPermitted);
  const std::string hint = "contrib/udev/70-flushutil.rules";
  const auto at = said.find(hint);
  ASSERT_NE(at, std::string::npos) << said;
  EXPECT_EQ(said.find(hint, at + 1), std::string::npos) << "said more than once:\n" << said;
  EXPECT_NE(said.find("run\n  flushutil as root"), std::string::npos) << said;
}

TEST_F(LibusbHost, AnUnplugDuringAPollFailsTheRequestAndTheDeviceLeavesTheList) {
  Start(Backend::Libusb, {PrinterWith("AB12")});
  const auto id = Printers().at(0).id;
  Handle h = 0;
  ASSERT_EQ(host().Open(id, false, &h), kIOReturnSuccess);
  ASSERT_EQ(DeviceIdRequest(h), kIOReturnSuccess);
  // After the unplug, the open handle's request fails with NoDevice and no events are pending.
  // Even the old id is refused once udev has reported the removal.
  bus()->Unplug(0);
  EXPECT_EQ(DeviceIdRequest(h), kIOReturnNoDevice);
  EXPECT_FALSE(host().HandleEvents(h));
  host().Close(h);
  EXPECT_TRUE(WaitForPrinters(0).empty());
  EXPECT_EQ(host().Open(id, false, &h), kIOReturnNoDevice);
}

TEST_F(LibusbHost, APrinterThatComesBackAtANewAddressIsFoundAgain) {
  // As in a mode shift that re-enumerates the printer.
  Start(Backend::Libusb, {PrinterWith("AB12")});
  const auto before = Printers().at(0);
  bus()->Unplug(0);
  ASSERT_TRUE(WaitForPrinters(0).empty());
  // Replugged at address 9, the printer gets a new id. The old id stays dead, and only the new one
  // opens.
  bus()->Replug(0, 9);
  const auto after = WaitForPrinters(1);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_NE(after[0].id, before.id);
  EXPECT_EQ(after[0].address, 9);
  Handle h = 0;
  EXPECT_EQ(host().Open(before.id, false, &h), kIOReturnNoDevice);
  ASSERT_EQ(host().Open(after[0].id, false, &h), kIOReturnSuccess);
  EXPECT_EQ(DeviceIdRequest(h), kIOReturnSuccess);
  host().Close(h);
}

TEST_F(LibusbHost, ACloseCancelsAWriteInFlightAndDropsItsCompletion) {
  auto config = PrinterWith("AB12", "80");
  // Because the printer never takes the data, the write stays pending, which is what the close has
  // to cancel.
  config.writeFault.kind = sim::WriteFaultKind::Timeout;  // the printer takes nothing
  Start(Backend::Libusb, {config});
  Handle h = 0;
  ASSERT_EQ(host().Open(Printers().at(0).id, false, &h), kIOReturnSuccess);
  std::vector<UInt8> data(32768, 0x5A);
  bool ran = false;
  ASSERT_EQ(host().SubmitBulkOut(h, 0x01, data.data(), UInt32(data.size()), 30000, 30000,
                                 [&](IOReturn, UInt32) { ran = true; }),
            kIOReturnSuccess);
  const auto start = std::chrono::steady_clock::now();
  // The write was given a 30000 ms time-out. Finishing within 2 s shows the close cancels it: one
  // discard, one release, no bytes taken and no completion called.
  host().Close(h);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << "the close does not wait for the time-out";
  EXPECT_FALSE(ran);
  const auto state = bus()->State(0);
  EXPECT_EQ(state.discards, 1);
  EXPECT_EQ(state.releases, 1);
  EXPECT_EQ(state.received, 0u);
}

}  // namespace

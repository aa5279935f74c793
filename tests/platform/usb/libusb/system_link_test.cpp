// The system's printer link over libusb on an emulated printer: discovery by serial
// number, the port, the device ID and the writes, with the requests the printer sees.

#include <cstdio>
#include <thread>

#include "core/ut_rec.h"
#include "platform/sha256.h"
#include "tests/platform/usb/libusb/host_fixture.h"
#include "tests/usb/leak_check.h"
#include "usb/usb.h"

namespace emu {
void PrintTo(const ControlSeen& c, std::ostream* os) {
  *os << "{" << int(c.bmRequestType) << "," << int(c.bRequest) << "," << c.wValue << "," << c.wIndex
      << "," << c.wLength << "}";
}
}  // namespace emu

namespace {

std::string P(const unsigned char* s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

std::string Sha256(const std::vector<char>& bytes) {
  return plat::Sha256Hex(bytes.data(), bytes.size());
}

class SystemLinkOverLibusb : public ::testing::Test, protected HostFixture {
 protected:
  void SetUp() override {
    rec_ = std::make_unique<UT_REC>();
    rec_->productID = 0x0107;
    leaks_.Mark();
  }
  void TearDown() override {
    leaks_.ExpectNoneLeft();
    Stop();
  }
  void Begin(const sim::PrinterConfig& printer) {
    Start(Backend::Libusb, {printer});
    Install();
  }
  UT_REC& rec() { return *rec_; }

 private:
  std::unique_ptr<UT_REC> rec_;
  LeakCheck leaks_;
};

TEST_F(SystemLinkOverLibusb, IdentifiesThePrinterWithTheRequestsItIsBuiltFor) {
  const auto config = PrinterWith("AB12");
  Begin(config);
  rec().PDflag = 1;
  ASSERT_EQ(FindUSBDevice(&rec()), 0u);
  EXPECT_EQ(P(rec().serialNumber), "AB12");
  ASSERT_EQ(OpenUSBPort(&rec()), 0u);
  ASSERT_EQ(GetPrinterInfo(&rec()), 0u);
  EXPECT_EQ(CloseUSBPort(&rec()), 0u);
  EXPECT_EQ(P(rec().devModel), config.model);
  EXPECT_EQ(P(rec().devDescription), config.description);
  EXPECT_EQ(P(rec().devVersion), config.version);
  EXPECT_EQ(P(rec().devStatus), config.status);

  // The serial number, read as its header and then whole, by the search and again by the
  // open; then GET_DEVICE_ID for configuration index 0, interface 0, setting 0.
  const UInt16 bLength = sim::Printer(config).SerialDescriptor()[0];
  const emu::ControlSeen head{0x80, 6, 0x0303, 0, 2}, whole{0x80, 6, 0x0303, 0, bLength};
  const std::vector<emu::ControlSeen> expected = {head, whole, head, whole, {0xA1, 0, 0, 0, 256}};
  EXPECT_EQ(bus()->State(0).controls, expected);
  EXPECT_EQ(bus()->State(0).releases, 2);
}

TEST_F(SystemLinkOverLibusb, TheFirmwareArrivesWholeFromTheSendThread) {
  auto config = PrinterWith("AB12", "80");
  config.rewriteMs = 100;
  Begin(config);
  ASSERT_EQ(FindUSBDevice(&rec()), 0u);
  ASSERT_EQ(OpenUSBPort(&rec()), 0u);
  std::vector<char> image(100000);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = char(i * 7 + 3);
  UInt32 result = 0;
  std::vector<SInt32> sizes;
  // Its writes complete on the run loop of the thread that waits for them.
  std::thread sender([&] {
    for (std::size_t sent = 0; sent < image.size() && result == 0;) {
      SInt32 size = SInt32(std::min<std::size_t>(32768, image.size() - sent));
      result = RomDataSend(&rec(), image.data() + sent, &size);
      sizes.push_back(size);
      sent += std::size_t(size);
    }
  });
  sender.join();
  EXPECT_EQ(result, 0u);
  EXPECT_EQ(sizes, (std::vector<SInt32>{32768, 32768, 32768, 1696}));
  EXPECT_EQ(bus()->State(0).bulkLengths, (std::vector<std::uint32_t>{32768, 32768, 32768, 1696}));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_EQ(GetPrinterInfo(&rec()), 0u);
  EXPECT_EQ(P(rec().devStatus), "C0");
  EXPECT_EQ(CloseUSBPort(&rec()), 0u);
  EXPECT_EQ(bus()->State(0).received, image.size());
  EXPECT_EQ(bus()->State(0).sha256, Sha256(image));
}

}  // namespace

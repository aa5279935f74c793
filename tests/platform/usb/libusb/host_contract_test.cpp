// The USB host contract, run against both backends: what the IOKit stand-in above the seam
// relies on, whether the printers are simulated or reached through libusb on an emulated
// bus. Keeping both on one suite keeps the simulation honest.

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>

#include "shell/list.h"
#include "platform/iokit.h"
#include "platform/sha256.h"
#include "tests/platform/usb/libusb/host_fixture.h"
#include "usb/usb_internal.h"

namespace {

using plat::usb::Handle;
using UsbSetup = plat::usb::Setup;

// Hex SHA-256 of the bytes, in the same form as the digest each backend reports for the firmware a
// printer took, so the two can be compared as strings.
std::string Sha256(const std::vector<UInt8>& bytes) {
  return plat::Sha256Hex(bytes.data(), bytes.size());
}

// Deterministic bytes: each is the low 8 bits of i*131 + (i>>8) + 7, so i=0 gives 7, i=1 gives 138
// and i=2 gives 13. The (i>>8) term makes i=256 give 8, not 7, so each 256-byte block differs from
// the one before it, and a repeated or dropped block changes the digest.
std::vector<UInt8> Pattern(std::size_t n) {
  std::vector<UInt8> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = UInt8(i * 131 + (i >> 8) + 7);
  return v;
}

// `submitted` starts as an error, and `status` stays empty unless the completion ran. A write that
// was never queued can then be told apart from one that was queued and then failed.
struct WriteResult {
  IOReturn submitted = kIOReturnError;
  std::optional<IOReturn> status;  // set when the completion ran
  UInt32 transferred = 0;
};

class HostContract : public ::testing::TestWithParam<Backend>, protected HostFixture {
 protected:
  // Stop releases the host and the bus and restores the clock, even when an assertion ended the
  // test early.
  void TearDown() override { Stop(); }

  void Begin(const std::vector<sim::PrinterConfig>& printers) {
    Start(GetParam(), printers);
    // A failing ASSERT inside this helper returns only from Begin, not from the test that called
    // it.
    ASSERT_EQ(Printers().size(), printers.size());
  }

  // Opens the n-th printer of the family and claims its interface.
  Handle OpenPrinter(std::size_t n) {
    Handle h = 0;
    // EXPECT rather than ASSERT, so a failure is recorded and the handle is still returned. `at`
    // throws if the family has fewer than n+1 printers.
    EXPECT_EQ(host().Open(Printers().at(n).id, false, &h), kIOReturnSuccess);
    EXPECT_EQ(host().ClaimInterface(h, 0), kIOReturnSuccess);
    return h;
  }

  // One bulk-out write on endpoint 0x01, waited for as the run loop waits.
  WriteResult Write(Handle h, const std::vector<UInt8>& data, UInt32 timeoutMs = 30000) {
    WriteResult r;
    // The completion writes into `r` on this stack frame, so it must run before Write returns. The
    // HandleEvents call below is where that is expected to happen.
    r.submitted = host().SubmitBulkOut(h, 0x01, data.data(), UInt32(data.size()), timeoutMs, timeoutMs,
                                       [&r](IOReturn status, UInt32 transferred) {
                                         r.status = status;
                                         r.transferred = transferred;
                                       });
    if (r.submitted == kIOReturnSuccess) {
      EXPECT_TRUE(host().HandleEvents(h));
    }
    // Runs whether or not the submit succeeded. A second pass with an event left over would mean a
    // transfer this helper does not account for.
    EXPECT_FALSE(host().HandleEvents(h)) << "nothing else is in flight";
    return r;
  }

  std::vector<UInt8> Ask(Handle h, UsbSetup setup, IOReturn* status) {
    // The buffer starts at wLength bytes and is cut to what the printer answered. A 256-byte
    // device ID request with a 70-byte reply yields 70 bytes. The reply is returned even on
    // failure, with `status` set through the pointer.
    std::vector<UInt8> reply(setup.wLength);
    UInt32 got = 0;
    *status = host().Control(h, setup, reply.data(), &got, 2000);
    reply.resize(got);
    return reply;
  }
};

// Printers join the bus in the order given. Only the third has a different product, so the
// expected products are 0x0107, 0x0107 and 0x0999. Both backends must show one interface of class
// 7 with bulk endpoints 0x01 and 0x82, and distinct ids for neighbouring devices.
TEST_P(HostContract, ListsThePrintersWithTheirDescriptorsInBusOrder) {
  auto other = PrinterWith("EF56");
  other.product = 0x0999;
  Begin({PrinterWith("AB12"), PrinterWith("CD34"), other});

  const auto printers = Printers();
  const std::vector<UInt16> products = {0x0107, 0x0107, 0x0999};
  for (std::size_t i = 0; i < printers.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& d = printers[i];
    EXPECT_EQ(d.product, products[i]);
    EXPECT_NE(d.serialIndex, 0);
    EXPECT_EQ(d.configurationValue, 1);
    ASSERT_EQ(d.interfaces.size(), 1u);
    const auto& alt = d.interfaces[0].alternates.at(0);
    EXPECT_EQ(alt.interfaceClass, 7);
    ASSERT_EQ(alt.endpoints.size(), 2u);
    EXPECT_EQ(alt.endpoints[0].address, 0x01);
    EXPECT_EQ(alt.endpoints[1].address, 0x82);
    for (const auto& ep : alt.endpoints) EXPECT_EQ(ep.transferType, kUSBBulk);
    if (i > 0) {
      EXPECT_NE(d.id, printers[i - 1].id);
    }
  }
  // The listing opens each printer, reads its serial number and device ID, closes it.
  const auto listed = plat::usb::ListPrinters(host());
  // ListPrinters keeps the bus order, so serial numbers can be checked by position. An empty
  // `problem` is expected for each of the three printers.
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0].serial, "AB12");
  EXPECT_EQ(listed[1].serial, "CD34");
  EXPECT_EQ(listed[2].product, 0x0999);
  for (const auto& p : listed) {
    EXPECT_EQ(p.model, "Model A1");
    EXPECT_EQ(p.version, "1.20");
    EXPECT_EQ(p.status, "10");
    EXPECT_EQ(p.problem, "");
  }
}

// The reply is checked against what the simulated printer itself builds, so both backends must
// return the same bytes.
TEST_P(HostContract, AnswersTheSerialNumberAndTheDeviceId) {
  const auto config = PrinterWith("AB12");
  Begin({config});
  const sim::Printer model(config);
  const Handle h = OpenPrinter(0);
  IOReturn status = kIOReturnError;

  // A string descriptor is read as a two-byte header first, then whole.
  const UInt16 serial = UInt16(0x0300 | Printers()[0].serialIndex);
  const auto head = Ask(h, {0x80, 6, serial, 0, 2}, &status);
  ASSERT_EQ(status, kIOReturnSuccess);
  ASSERT_EQ(head.size(), 2u);
  const auto descriptor = model.SerialDescriptor();
  EXPECT_EQ(head, std::vector<UInt8>(descriptor.begin(), descriptor.begin() + 2));
  // head[0] is the descriptor's bLength, used as wLength for the full read.
  EXPECT_EQ(Ask(h, {0x80, 6, serial, 0, head[0]}, &status), descriptor);
  EXPECT_EQ(status, kIOReturnSuccess);

  // A class request to the interface with bRequest 0: the device ID, compared byte for byte with
  // the model's reply.
  EXPECT_EQ(Ask(h, {0xA1, 0, 0, 0, 256}, &status), model.DeviceIdReply());
  EXPECT_EQ(status, kIOReturnSuccess);
  // A request the printer does not know stalls.
  Ask(h, {0x80, 6, 0x0309, 0, 255}, &status);
  EXPECT_EQ(status, kIOUSBPipeStalled);
  host().ReleaseInterface(h, 0);
  host().Close(h);
}

TEST_P(HostContract, TakesWritesWholeFromTheCallersBuffer) {
  // 98304 firmware bytes are configured, more than the 66536 written below, so no write is turned
  // away for exceeding the image.
  auto config = PrinterWith("AB12", "80");
  config.firmwareBytes = 3 * 32768;
  Begin({config});
  const Handle h = OpenPrinter(0);
  std::vector<UInt8> all;
  for (std::size_t size : {32768u, 32768u, 1000u}) {
    SCOPED_TRACE(size);
    auto chunk = Pattern(size);
    const auto before = chunk;
    const WriteResult r = Write(h, chunk);
    EXPECT_EQ(r.submitted, kIOReturnSuccess);
    EXPECT_EQ(r.status, kIOReturnSuccess);
    EXPECT_EQ(r.transferred, size);
    EXPECT_EQ(chunk, before) << "the caller's buffer is not written";
    all.insert(all.end(), chunk.begin(), chunk.end());
  }
  // 32768 + 32768 + 1000 = 66536 bytes, and their digest matches the concatenated chunks only if
  // the order was kept.
  EXPECT_EQ(Received(0), all.size());
  EXPECT_EQ(ReceivedSha256(0), Sha256(all));
  host().Close(h);
}

TEST_P(HostContract, TheCommandBlocksShiftThePrinterIntoUpdateMode) {
  auto config = PrinterWith("AB12", "10");
  // With no shift delay, the status changes as soon as the second block is taken.
  config.modeShiftMs = 0;
  Begin({config});
  const Handle h = OpenPrinter(0);
  IOReturn status = kIOReturnError;
  auto statusNow = [&] {
    const auto reply = Ask(h, {0xA1, 0, 0, 0, 256}, &status);
    // Read by the system's parser, from a buffer as long as the one it reads into.
    std::array<UInt8, 256> raw{};
    std::copy_n(reply.begin(), std::min(reply.size(), raw.size()), raw.begin());
    Str255 id = {0}, ver = {0}, sta = {0}, des = {0}, mdl = {0};
    DeviceIDToPStr(raw.data(), id);
    CheckDeviceID(id, ver, sta, des, mdl);
    // `sta` is a Pascal string: byte 0 holds the length and the characters follow.
    return std::string(reinterpret_cast<const char*>(sta + 1), sta[0]);
  };
  EXPECT_EQ(statusNow(), "10");
  EXPECT_EQ(Write(h, sim::CommandBlock1()).status, kIOReturnSuccess);
  EXPECT_EQ(statusNow(), "10");
  EXPECT_EQ(Write(h, sim::CommandBlock2()).status, kIOReturnSuccess);
  EXPECT_EQ(statusNow(), "80");
  EXPECT_EQ(Received(0), 0u) << "command blocks are not firmware data";
  host().Close(h);
}

// heldForOpens = 2 refuses the first two opens, whatever the second argument is. The third
// succeeds, and a further open is refused while this handle is open.
TEST_P(HostContract, ABusyPrinterIsRefusedUntilItsHolderLetsGo) {
  auto config = PrinterWith("AB12");
  config.heldForOpens = 2;
  Begin({config});
  const auto id = Printers()[0].id;
  Handle h = 0;
  EXPECT_EQ(host().Open(id, false, &h), kIOReturnExclusiveAccess);
  EXPECT_EQ(host().Open(id, true, &h), kIOReturnExclusiveAccess);
  ASSERT_EQ(host().Open(id, false, &h), kIOReturnSuccess);
  // While this program holds it, nobody else gets it.
  Handle second = 0;
  EXPECT_EQ(host().Open(id, false, &second), kIOReturnExclusiveAccess);
  host().Close(h);
}

struct WriteFailure {
  const char* name;
  sim::WriteFaultKind fault;
  // Empty means the printer is never unplugged. A value unplugs it once that many firmware bytes
  // have been taken.
  std::optional<std::uint64_t> unplugAfterBytes;
  IOReturn submitted;               // what queuing the write gives
  std::optional<IOReturn> status;   // what its completion gives, if it runs
  std::uint64_t received;           // firmware bytes the printer took
  bool gone;                        // the printer has left the bus
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const WriteFailure& c, std::ostream* os) { *os << c.name; }

class HostWriteFailures : public ::testing::TestWithParam<std::tuple<Backend, WriteFailure>>,
                          protected HostFixture {
 protected:
  void TearDown() override { Stop(); }
};

TEST_P(HostWriteFailures, EndTheWriteWithTheirStatus) {
  const auto& [backend, c] = GetParam();
  auto config = PrinterWith("AB12", "80");
  config.firmwareBytes = 1 << 20;
  config.writeFault.kind = c.fault;
  config.unplugAfterBytes = c.unplugAfterBytes;
  Start(backend, {config});
  Handle h = 0;
  ASSERT_EQ(host().Open(Printers().at(0).id, false, &h), kIOReturnSuccess);
  ASSERT_EQ(host().ClaimInterface(h, 0), kIOReturnSuccess);

  const auto data = Pattern(32768);
  std::optional<IOReturn> status;
  // The 300 ms time-outs keep the Timeout case short.
  const IOReturn submitted =
      host().SubmitBulkOut(h, 0x01, data.data(), UInt32(data.size()), 300, 300,
                           [&](IOReturn s, UInt32) { status = s; });
  // Only success versus failure is compared, so the Refused case does not pin the exact code that
  // submit returns.
  EXPECT_EQ(submitted == kIOReturnSuccess, c.submitted == kIOReturnSuccess);
  // HandleEvents is expected to report work exactly when a transfer was queued.
  EXPECT_EQ(host().HandleEvents(h), submitted == kIOReturnSuccess);
  EXPECT_EQ(status, c.status);
  EXPECT_EQ(Received(0), c.received);

  UInt8 reply[256];
  UInt32 got = 0;
  // A device ID request made after the failure reveals whether the printer is still on the bus.
  const IOReturn control = host().Control(h, {0xA1, 0, 0, 0, 256}, reply, &got, 300);
  EXPECT_EQ(control == kIOReturnNoDevice, c.gone) << control;
  host().Close(h);
}

// Two backends times four failures gives eight tests. In UnplugMidWrite, the printer leaves after
// 1000 of the 32768 bytes, so 1000 bytes are counted and the completion ends with NoDevice.
INSTANTIATE_TEST_SUITE_P(
    Backends, HostWriteFailures,
    ::testing::Combine(
        ::testing::Values(Backend::Simulated, Backend::Libusb),
        ::testing::Values(
            WriteFailure{"Stall", sim::WriteFaultKind::Stall, {}, kIOReturnSuccess, kIOUSBPipeStalled, 0, false},
            WriteFailure{"Timeout", sim::WriteFaultKind::Timeout, {}, kIOReturnSuccess, kIOUSBTransactionTimeout, 0, false},
            WriteFailure{"Refused", sim::WriteFaultKind::Refuse, {}, kIOReturnNotPermitted, std::nullopt, 0, false},
            WriteFailure{"UnplugMidWrite", sim::WriteFaultKind::None, 1000, kIOReturnSuccess, kIOReturnNoDevice, 1000, true})),
    [](const auto& info) {
      // Yields names such as "LibusbUnplugMidWrite".
      return BackendName(std::get<0>(info.param)) + std::get<1>(info.param).name;
    });

// Each contract test runs twice, once named "Simulated" and once named "Libusb".
INSTANTIATE_TEST_SUITE_P(Backends, HostContract,
                         ::testing::Values(Backend::Simulated, Backend::Libusb),
                         [](const auto& info) { return BackendName(info.param); });

}  // namespace

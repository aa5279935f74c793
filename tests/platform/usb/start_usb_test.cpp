// Choosing the USB backend at start-up, and what the simulated link writes into the
// transcript: usb events while it runs, every printer's end state at the exit.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/clock/clock.h"
#include "platform/iokit.h"
#include "platform/sha256.h"
#include "platform/startup.h"
#include "platform/transcript.h"
#include "platform/usb/host.h"

namespace {

std::string TempFile(const std::string& name, const std::string& content) {
  // The temporary ofstream is flushed and closed at the end of its statement, so the file is
  // complete before the path is returned.
  const std::string path = ::testing::TempDir() + name;
  std::ofstream(path) << content;
  return path;
}

std::string Sha256(const std::string& bytes) {
  return plat::Sha256Hex(bytes.data(), bytes.size());
}

struct StartCase {
  const char* name;
  bool simulate;
  // The three states of `scenario` select three setups in the test: no scenario option, a path to
  // a file that does not exist, or a file written with this content.
  const char* scenario;  // null: no file given; "" : a file that does not exist
  const char* error;     // part of the message
};
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class StartUsbError : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartUsbError, RefusesWithAMessageBeforeAnythingIsSent) {
  const auto& c = GetParam();
  plat::Options options;
  options.simulate = c.simulate;
  if (c.scenario)
    options.scenario = *c.scenario ? TempFile(std::string(c.name) + ".json", c.scenario)
                                   : ::testing::TempDir() + "missing-scenario.json";
  // Clears any host left installed, so the final check shows a failed start installs nothing.
  plat::usb::UseHost(nullptr);
  const auto error = plat::StartUsb(options);
  ASSERT_TRUE(error.has_value());
  // Only a substring is matched, so a message may add context around it.
  EXPECT_NE(error->find(c.error), std::string::npos) << *error;
  EXPECT_EQ(plat::usb::CurrentHost(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    StartUsb, StartUsbError,
    ::testing::Values(StartCase{"RealPrinters", false, nullptr, "real printers need the libusb backend"},
                      StartCase{"MissingFile", true, "", "cannot read the scenario"},
                      StartCase{"BadJson", true, "{", "not valid JSON"},
                      StartCase{"UnknownField", true, R"({"printers":[{"speed":1}]})", "printers[0].speed: unknown field"},
                      StartCase{"WrongType", true, R"({"printers":[{"serial":12}]})", "printers[0].serial: expected a string"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StartUsb, SimulatedLinkShowsItsTrafficAndEveryPrinterAtTheExit) {
  // A virtual clock, so the simulated printers' timing does not depend on wall time.
  auto previous = plat::clock::Use(plat::clock::MakeVirtualClock());
  const std::string transcript = ::testing::TempDir() + "start_usb_transcript.jsonl";
  ASSERT_TRUE(plat::transcript::Open(transcript));
  plat::Options options;
  options.simulate = true;
  // A bundle path that does not exist; start-up is still expected to succeed.
  options.bundle = ::testing::TempDir() + "no-bundle-here/flushutil";
  options.scenario = TempFile("two_printers.json",
                              R"({"printers":[{"serial":"AB12","product":263,"status":"80","firmwareBytes":3},
                                              {"serial":"CD34","product":263,"absent":true}]})");
  ASSERT_EQ(plat::StartUsb(options), std::nullopt);

  // Open the device and its interface and write three bytes of firmware data.
  mach_port_t port = 0;
  ASSERT_EQ(IOMasterPort(bootstrap_port, &port), KERN_SUCCESS);
  io_iterator_t it = 0;
  // The first matching service is used, which the test takes to be the printer that is present.
  ASSERT_EQ(IOServiceGetMatchingServices(port, IOServiceMatching("IOUSBDevice"), &it), kIOReturnSuccess);
  io_service_t service = IOIteratorNext(it);
  IOCFPlugInInterface** plugIn = nullptr;
  SInt32 score = 0;
  ASSERT_EQ(IOCreatePlugInInterfaceForService(service, kIOUSBDeviceUserClientTypeID, kIOCFPlugInInterfaceID,
                                              &plugIn, &score),
            kIOReturnSuccess);
  IOUSBDeviceInterface182** dev = nullptr;
  (*plugIn)->QueryInterface(plugIn, CFUUIDGetUUIDBytes(kIOUSBDeviceInterfaceID), reinterpret_cast<LPVOID*>(&dev));
  (*plugIn)->Release(plugIn);
  ASSERT_EQ((*dev)->USBDeviceOpen(dev), kIOReturnSuccess);
  // 0xFFFF in every field matches any interface.
  IOUSBFindInterfaceRequest all{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  io_iterator_t interfaces = 0;
  ASSERT_EQ((*dev)->CreateInterfaceIterator(dev, &all, &interfaces), kIOReturnSuccess);
  io_service_t intfService = IOIteratorNext(interfaces);
  ASSERT_EQ(IOCreatePlugInInterfaceForService(intfService, kIOUSBInterfaceUserClientTypeID,
                                              kIOCFPlugInInterfaceID, &plugIn, &score),
            kIOReturnSuccess);
  IOUSBInterfaceInterface182** intf = nullptr;
  (*plugIn)->QueryInterface(plugIn, CFUUIDGetUUIDBytes(kIOUSBInterfaceInterfaceID), reinterpret_cast<LPVOID*>(&intf));
  (*plugIn)->Release(plugIn);
  ASSERT_EQ((*intf)->USBInterfaceOpen(intf), kIOReturnSuccess);

  CFRunLoopSourceRef source = nullptr;
  // The async source must be on this thread's run loop for the write's completion to be delivered.
  // The callback stops the loop, which lets CFRunLoopRun return.
  ASSERT_EQ((*intf)->CreateInterfaceAsyncEventSource(intf, &source), kIOReturnSuccess);
  CFRunLoopAddSource(CFRunLoopGetCurrent(), source, kCFRunLoopDefaultMode);
  struct Done {
    IOReturn status = -1;
    std::uintptr_t count = 0;
  } done;
  char data[] = {'a', 'b', 'c'};
  auto callback = [](void* refcon, IOReturn result, void* arg0) {
    auto* d = static_cast<Done*>(refcon);
    d->status = result;
    // For a write, arg0 carries the byte count.
    d->count = reinterpret_cast<std::uintptr_t>(arg0);
    CFRunLoopStop(CFRunLoopGetCurrent());
  };
  ASSERT_EQ((*intf)->WritePipeAsyncTO(intf, 1, data, 3, 30000, 30000, callback, &done), kIOReturnSuccess);
  CFRunLoopRun();
  CFRunLoopRemoveSource(CFRunLoopGetCurrent(), source, kCFRunLoopDefaultMode);
  EXPECT_EQ(done.status, kIOReturnSuccess);
  EXPECT_EQ(done.count, 3u);

  EXPECT_EQ((*intf)->USBInterfaceClose(intf), kIOReturnSuccess);
  // A count of 0 shows this was the last reference to the interface object.
  EXPECT_EQ((*intf)->Release(intf), 0u);
  IOObjectRelease(intfService);
  IOObjectRelease(interfaces);
  EXPECT_EQ((*dev)->USBDeviceClose(dev), kIOReturnSuccess);
  EXPECT_EQ((*dev)->Release(dev), 0u);
  IOObjectRelease(service);
  IOObjectRelease(it);
  mach_port_deallocate(mach_task_self(), port);
  // Writes the exit event, which holds each printer's end state, before the transcript is read
  // back.
  plat::transcript::WriteExit(0);

  std::vector<nlohmann::json> usb;
  nlohmann::json exit;
  std::ifstream in(transcript);
  // The transcript holds one JSON event per line. Only the usb events and the exit event are kept.
  for (std::string line; std::getline(in, line);) {
    auto event = nlohmann::json::parse(line);
    if (event["event"] == "usb") usb.push_back(event);
    if (event["event"] == "exit") exit = event;
  }
  std::vector<std::string> ops;
  // Write events have no "object" field, so value() supplies "", which gives "write " with a
  // trailing space.
  for (auto& e : usb) ops.push_back(e["op"].get<std::string>() + " " + e.value("object", ""));
  EXPECT_EQ(ops, (std::vector<std::string>{"open device", "open interface", "write ", "close interface",
                                           "close device"}));
  // The third usb event is the write. It records pipe, length, status and a digest of the bytes
  // sent.
  const auto& write = usb[2];
  EXPECT_EQ(write["pipe"], 1);
  EXPECT_EQ(write["length"], 3);
  EXPECT_EQ(write["status"], 0);
  EXPECT_EQ(write["sha256"], Sha256("abc"));

  ASSERT_EQ(exit["printers"].size(), 2u);
  EXPECT_EQ(exit["printers"][0]["serial"], "AB12");
  EXPECT_EQ(exit["printers"][0]["status"], "80");  // rewriting; its end is 30 s away
  EXPECT_EQ(exit["printers"][0]["received"], 3);
  EXPECT_EQ(exit["printers"][0]["sha256"], Sha256("abc"));
  // The absent printer took nothing, so its digest is that of empty input.
  EXPECT_EQ(exit["printers"][1]["received"], 0);
  EXPECT_EQ(exit["printers"][1]["sha256"], Sha256(""));

  // Uninstalls the simulated host and restores the previous clock, so later tests start clean.
  plat::usb::UseHost(nullptr);
  plat::clock::Use(std::move(previous));
}

}  // namespace

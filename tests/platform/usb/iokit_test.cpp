// The IOKit stand-in over a simulated bus: matching, names and their release, plug-ins,
// and the rules of the device and interface objects.
#include <gtest/gtest.h>

#include <variant>

#include "platform/cf_number.h"
#include "platform/cf_string.h"
#include "platform/clock/clock.h"
#include "platform/iokit.h"
#include "sim/sim_host.h"
#include "sim/scenario.h"
#include "tests/usb/leak_check.h"
#include "platform/usb/vendor.h"

namespace {

// Each test runs on the virtual clock against a sim host with three printers and a master port.
// TearDown undoes SetUp in reverse order.
class IOKit : public ::testing::Test {
 protected:
  void SetUp() override {
    // Use returns the clock it replaces, which TearDown puts back.
    previousClock_ = plat::clock::Use(plat::clock::MakeVirtualClock());
    // Marked before any object exists, so ExpectNoneLeft judges only what this test creates.
    leaks_.Mark();
    // Printers A and C share product 0x8107, C under vendor 0x1234. B is the only 0x0107.
    auto parsed = sim::ParseScenario(
        R"({"printers":[{"product":"0x8107","serial":"A"},{"product":"0x0107","serial":"B"},
                        {"vendor":"0x1234","product":"0x8107","serial":"C"}]})",
        {});
    plat::usb::UseHost(plat::usb::MakeSimHost(*std::move(parsed)));
    // The port taken here is deallocated in TearDown before the leak check runs.
    ASSERT_EQ(IOMasterPort(bootstrap_port, &port_), KERN_SUCCESS);
  }
  void TearDown() override {
    EXPECT_EQ(mach_port_deallocate(mach_task_self(), port_), KERN_SUCCESS);
    leaks_.ExpectNoneLeft();
    plat::usb::UseHost(nullptr);
    plat::clock::Use(std::move(previousClock_));
  }

  // The services matching the family's vendor and `product`, as signed 32-bit numbers.
  io_iterator_t Match(SInt32 product) {
    // The dictionary is handed to IOServiceGetMatchingServices, which consumes it whether or not
    // the lookup succeeds.
    CFMutableDictionaryRef dict = IOServiceMatching("IOUSBDevice");
    SInt32 vendor = kPrinterVendorID;
    CFNumberRef v = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &vendor);
    CFNumberRef p = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &product);
    CFDictionarySetValue(dict, CFSTR("idVendor"), v);
    CFDictionarySetValue(dict, CFSTR("idProduct"), p);
    // The dictionary keeps the numbers it was given, so our own references are dropped here.
    CFRelease(v);
    CFRelease(p);
    io_iterator_t it = 0;
    // The caller owns the iterator and must IOObjectRelease it.
    EXPECT_EQ(IOServiceGetMatchingServices(port_, dict, &it), kIOReturnSuccess);
    return it;
  }

  // Goes from the service to its plug-in, then to the device interface. The plug-in is released at
  // once, and the device object lives on with its own count.
  IOUSBDeviceInterface182** Device(io_service_t service) {
    IOCFPlugInInterface** plugIn = nullptr;
    SInt32 score = 0;
    EXPECT_EQ(IOCreatePlugInInterfaceForService(service, kIOUSBDeviceUserClientTypeID,
                                                kIOCFPlugInInterfaceID, &plugIn, &score),
              kIOReturnSuccess);
    IOUSBDeviceInterface182** dev = nullptr;
    EXPECT_EQ((*plugIn)->QueryInterface(plugIn, CFUUIDGetUUIDBytes(kIOUSBDeviceInterfaceID),
                                        reinterpret_cast<LPVOID*>(&dev)),
              S_OK);
    // A count of 0 means the plug-in is gone while dev stays usable.
    EXPECT_EQ((*plugIn)->Release(plugIn), 0u);
    return dev;
  }

  mach_port_t port_ = 0;

 private:
  std::unique_ptr<plat::clock::Clock> previousClock_;
  LeakCheck leaks_;
};

TEST_F(IOKit, MatchingComparesSixteenBitIds) {
  // 0x8107 as a signed 16-bit product ID widened with its sign.
  io_iterator_t it = Match(SInt32(SInt16(UInt16(0x8107))));
  io_service_t first = IOIteratorNext(it);
  EXPECT_NE(first, 0u);
  EXPECT_EQ(IOIteratorNext(it), 0u);  // the other vendor's device does not match
  EXPECT_EQ(IOObjectRelease(first), kIOReturnSuccess);
  EXPECT_EQ(IOObjectRelease(it), kIOReturnSuccess);
  // A second release of the same iterator is refused.
  EXPECT_EQ(IOObjectRelease(it), kIOReturnBadArgument);  // released already
}

TEST_F(IOKit, LookupConsumesTheDictionaryEvenWhenItFails) {
  // CF objects are counted before the failing lookup, to show the dictionary is freed anyway.
  const long cf = plat::cf::LiveObjects();
  CFMutableDictionaryRef dict = IOServiceMatching("IOUSBDevice");
  io_iterator_t it = 0;
  // port_ + 100 is not the port IOMasterPort gave, so the lookup fails.
  EXPECT_EQ(IOServiceGetMatchingServices(port_ + 100, dict, &it), kIOReturnBadArgument);
  EXPECT_EQ(plat::cf::LiveObjects(), cf);
  // Only the IOUSBDevice class can be matched here.
  EXPECT_EQ(IOServiceMatching("IOUSBInterface"), nullptr);
  EXPECT_NE(mach_port_deallocate(mach_task_self(), port_ + 100), KERN_SUCCESS);
}

TEST_F(IOKit, PlugInOffersOnlyTheInterfaceOfItsService) {
  io_iterator_t it = Match(0x0107);
  io_service_t service = IOIteratorNext(it);
  IOCFPlugInInterface** plugIn = nullptr;
  SInt32 score = 0;
  // A device service refuses the interface user-client type.
  EXPECT_EQ(IOCreatePlugInInterfaceForService(service, kIOUSBInterfaceUserClientTypeID,
                                              kIOCFPlugInInterfaceID, &plugIn, &score),
            kIOReturnBadArgument);
  ASSERT_EQ(IOCreatePlugInInterfaceForService(service, kIOUSBDeviceUserClientTypeID,
                                              kIOCFPlugInInterfaceID, &plugIn, &score),
            kIOReturnSuccess);
  // Set to non-null so the test can see QueryInterface clear it on failure.
  LPVOID object = reinterpret_cast<LPVOID>(1);
  EXPECT_EQ((*plugIn)->QueryInterface(plugIn, CFUUIDGetUUIDBytes(kIOUSBInterfaceInterfaceID), &object),
            E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ((*plugIn)->Release(plugIn), 0u);
  // Service and iterator are released so the leak check in TearDown passes.
  IOObjectRelease(service);
  IOObjectRelease(it);
}

TEST_F(IOKit, DeviceIsOursAloneWhileOpenAndItsInterfacesNeedAnOpenDevice) {
  io_iterator_t it = Match(0x0107);
  io_service_t service = IOIteratorNext(it);
  IOUSBDeviceInterface182** dev = Device(service);
  // A second device object for the same service, to contend for the open.
  IOUSBDeviceInterface182** other = Device(service);
  io_iterator_t interfaces = 0;
  IOUSBFindInterfaceRequest all{kIOUSBFindInterfaceDontCare, kIOUSBFindInterfaceDontCare,
                                kIOUSBFindInterfaceDontCare, kIOUSBFindInterfaceDontCare};
  // Interfaces can be listed only once the device is open.
  EXPECT_EQ((*dev)->CreateInterfaceIterator(dev, &all, &interfaces), kIOReturnNotOpen);
  EXPECT_EQ((*dev)->USBDeviceClose(dev), kIOReturnNotOpen);
  ASSERT_EQ((*dev)->USBDeviceOpen(dev), kIOReturnSuccess);
  EXPECT_EQ((*other)->USBDeviceOpen(other), kIOReturnExclusiveAccess);
  // Seize does not break an open held by another object either.
  EXPECT_EQ((*other)->USBDeviceOpenSeize(other), kIOReturnExclusiveAccess);
  ASSERT_EQ((*dev)->CreateInterfaceIterator(dev, &all, &interfaces), kIOReturnSuccess);
  io_service_t intfService = IOIteratorNext(interfaces);
  EXPECT_NE(intfService, 0u);
  // The sim printer offers exactly one interface.
  EXPECT_EQ(IOIteratorNext(interfaces), 0u);
  IOObjectRelease(intfService);
  IOObjectRelease(interfaces);
  // Release of an open device closes it, and the other object can then open it.
  EXPECT_EQ((*dev)->Release(dev), 0u);
  EXPECT_EQ((*other)->USBDeviceOpen(other), kIOReturnSuccess);
  EXPECT_EQ((*other)->USBDeviceClose(other), kIOReturnSuccess);
  EXPECT_EQ((*other)->Release(other), 0u);
  IOObjectRelease(service);
  IOObjectRelease(it);
}

TEST(IOKitWithoutHost, MasterPortIsRefused) {
  // Without the fixture there is no host unless set. UseHost(nullptr) makes sure of it.
  plat::usb::UseHost(nullptr);
  mach_port_t port = 0;
  EXPECT_NE(IOMasterPort(bootstrap_port, &port), KERN_SUCCESS);
}

}  // namespace

// Port open and close: finding the printer again, opening its device and interfaces and
// recording its bulk pipes; and releasing all of it in a fixed order.
#include "core/result_codes.h"
#include "toolbox/kstr.h"
#include "usb/usb.h"
#include "usb/usb_internal.h"

IOUSBInterfaceInterface182** intf = nullptr;

namespace {

// An interface that reports no endpoints is switched to this setting and searched over
// this many pipes, whatever it then reports.
constexpr UInt8 kFallbackAlternateSetting = 1;
constexpr UInt8 kFallbackPipeCount = 13;

// Closes and releases the interface in intf, if one is open.
void ReleaseOpenInterface(UT_REC* rec) {
  if (!(rec->openFlags & kOpenFlagInterface) || !intf) return;
  (*intf)->USBInterfaceClose(intf);
  (*intf)->Release(intf);
  intf = nullptr;
  rec->openFlags &= ~kOpenFlagInterface;
}

}  // namespace

UInt32 OpenUSBPort(UT_REC* rec) {
  if (StartDeviceSearch(rec, kErrUSBService) != 0) return kErrUSBService;
  UInt32 result = kErrNoPrinter;
  while ((rec->usbDeviceRef = IOIteratorNext(rec->deviceIterator)) != 0) {
    Boolean taken = false;
    const UInt32 err = dealWithDevice(rec, &taken);
    IOObjectRelease(rec->usbDeviceRef);
    if (taken) {
      result = err;
      break;
    }
  }
  // A failed open releases what it holds itself, so that no caller has to.
  if (result != 0) CloseUSBPort(rec);
  return result;
}

UInt32 dealWithDevice(UT_REC* rec, Boolean* taken) {
  *taken = false;
  if (const UInt32 err = CreateAndOpenDevice(rec); err != 0) return err;

  if (rec->PDflag) {
    CFStringRef serial = nullptr;
    const UInt32 err = ReadSerialNumber(rec, &serial);
    if (err != 0) {
      CloseAndReleaseDevice(rec);
      return err;
    }
    ConstStringPtr s = CFStringGetPascalStringPtr(serial, kCFStringEncodingASCII);
    const bool chosen =
        s && KStr::StrComp(reinterpret_cast<const char*>(s),
                           reinterpret_cast<const char*>(rec->serialNumber), SInt32(s[0]) + 1);
    CFRelease(serial);
    if (!chosen) {
      CloseAndReleaseDevice(rec);
      return 0;
    }
  }

  // This is the printer: from here on, every failure is the open's result.
  *taken = true;
  IOUSBFindInterfaceRequest request{kIOUSBFindInterfaceDontCare, kIOUSBFindInterfaceDontCare,
                                    kIOUSBFindInterfaceDontCare, kIOUSBFindInterfaceDontCare};
  if ((*rec->dev)->CreateInterfaceIterator(rec->dev, &request, &rec->interfaceIterator) !=
      kIOReturnSuccess) {
    rec->interfaceIterator = 0;
    CloseAndReleaseDevice(rec);
    return kErrUSBInterface;
  }
  rec->openFlags |= kOpenFlagDevice;

  int visited = 0;
  io_service_t service;
  while ((service = IOIteratorNext(rec->interfaceIterator)) != 0) {
    const UInt32 err = dealWithInterface(rec, service);
    IOObjectRelease(service);
    ++visited;
    if (err != 0) return err;
  }
  return visited ? kErrNone : UInt32(kErrNoPrinter);
}

UInt32 dealWithInterface(UT_REC* rec, io_service_t service) {
  // A device with several interfaces: only the last stays open in intf; the earlier one
  // is closed and released rather than left behind.
  ReleaseOpenInterface(rec);

  IOCFPlugInInterface** plugIn = nullptr;
  SInt32 score = 0;
  const kern_return_t kr = IOCreatePlugInInterfaceForService(
      service, kIOUSBInterfaceUserClientTypeID, kIOCFPlugInInterfaceID, &plugIn, &score);
  if (kr != kIOReturnSuccess || !plugIn) return kErrUSBInterface;
  intf = nullptr;
  const HRESULT res = (*plugIn)->QueryInterface(
      plugIn, CFUUIDGetUUIDBytes(kIOUSBInterfaceInterfaceID), reinterpret_cast<LPVOID*>(&intf));
  (*plugIn)->Release(plugIn);
  if (res != S_OK || !intf) {
    intf = nullptr;
    return kErrUSBInterface;
  }
  if ((*intf)->USBInterfaceOpen(intf) != kIOReturnSuccess) {
    (*intf)->Release(intf);
    intf = nullptr;
    return kErrUSBInterface;
  }
  rec->openFlags |= kOpenFlagInterface;

  UInt8 count = 0;
  if ((*intf)->GetNumEndpoints(intf, &count) != kIOReturnSuccess) return kErrUSBInterface;
  if (count == 0) {
    if ((*intf)->SetAlternateInterface(intf, kFallbackAlternateSetting) != kIOReturnSuccess)
      return kErrUSBInterface;
    if ((*intf)->GetNumEndpoints(intf, &count) != kIOReturnSuccess) return kErrUSBInterface;
    count = kFallbackPipeCount;
  }
  return dealWithPipes(rec, count);
}

UInt32 dealWithPipes(UT_REC* rec, UInt8 count) {
  for (int pipe = 1; pipe <= count; ++pipe) {
    UInt8 direction = 0, number = 0, transferType = 0, interval = 0;
    UInt16 maxPacketSize = 0;
    if ((*intf)->GetPipeProperties(intf, UInt8(pipe), &direction, &number, &transferType,
                                   &maxPacketSize, &interval) != kIOReturnSuccess)
      return kErrPipeProperties;
    if (transferType != kUSBBulk) continue;
    // The first of each kind is kept for the rest of the run.
    if (direction == kUSBIn && rec->inPipeRef == 0) rec->inPipeRef = UInt8(pipe);
    if (direction == kUSBOut && rec->outPipeRef == 0) rec->outPipeRef = UInt8(pipe);
  }
  return 0;
}

UInt32 CloseUSBPort(UT_REC* rec) {
  if (rec->openFlags & kOpenFlagInterface) {
    if (!intf || (*intf)->USBInterfaceClose(intf) != kIOReturnSuccess) return kErrUSBInterface;
    const ULONG left = (*intf)->Release(intf);
    intf = nullptr;
    rec->openFlags &= ~kOpenFlagInterface;
    if (left != 0) return kErrUSBInterface;
  }
  if (rec->openFlags & kOpenFlagDevice) {
    IOObjectRelease(rec->interfaceIterator);
    rec->interfaceIterator = 0;
    if (!rec->dev) {
      rec->openFlags &= ~kOpenFlagDevice;
      return kErrUSBInterface;
    }
    const IOReturn closed = (*rec->dev)->USBDeviceClose(rec->dev);
    const ULONG left = (*rec->dev)->Release(rec->dev);
    rec->dev = nullptr;
    rec->openFlags &= ~kOpenFlagDevice;
    if (closed != kIOReturnSuccess || left != 0) return kErrUSBInterface;
  }
  if (rec->deviceIterator) IOObjectRelease(rec->deviceIterator);
  rec->deviceIterator = 0;
  if (rec->masterPort) mach_port_deallocate(mach_task_self(), rec->masterPort);
  rec->masterPort = 0;
  return 0;
}

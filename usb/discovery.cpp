// Printer discovery: how many printers of the firmware file's model are attached, and,
// when the model tells printers apart by serial number, which one is chosen.
#include <bit>
#include <cstring>

#include "core/result_codes.h"
#include "platform/cf_number.h"
#include "platform/libc_sleep.h"
#include "toolbox/endian.h"
#include "toolbox/kcom.h"
#include "toolbox/kstr.h"
#include "usb/usb.h"
#include "usb/usb_internal.h"

namespace {

// Device opens while another client holds the device: five more attempts, a second
// apart; from system 10.1 on they ask the holder to give the device up.
constexpr int kOpenRetries = 5;
constexpr unsigned int kOpenRetryDelaySeconds = 1;
constexpr SInt16 kSeizeSystemVersion = 0x1010;

void SetMatchNumber(CFMutableDictionaryRef dict, CFStringRef key, SInt32 value) {
  CFNumberRef number = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &value);
  CFDictionarySetValue(dict, key, number);
  CFRelease(number);  // the dictionary holds its own reference
}

void ReleaseMasterPort(UT_REC* rec) {
  if (rec->masterPort) mach_port_deallocate(mach_task_self(), rec->masterPort);
  rec->masterPort = 0;
}

Boolean EndsInYOrZ(ConstStringPtr s) {
  return s[0] > 0 && (s[s[0]] == 'Y' || s[s[0]] == 'Z');
}

void CopyPString(ConstStringPtr from, StringPtr to) {
  for (int i = 0; i <= from[0]; ++i) to[i] = from[i];
}

}  // namespace

UInt32 StartDeviceSearch(UT_REC* rec, UInt32 failure) {
  rec->matchVendorID = kPrinterVendorID;
  rec->matchProductID = rec->productID;  // widened with its sign
  rec->masterPort = 0;
  if (IOMasterPort(bootstrap_port, &rec->masterPort) != KERN_SUCCESS) {
    rec->masterPort = 0;
    return failure;
  }
  rec->matchingDict = IOServiceMatching("IOUSBDevice");
  if (!rec->matchingDict) {
    ReleaseMasterPort(rec);
    return failure;
  }
  SetMatchNumber(rec->matchingDict, CFSTR("idVendor"), rec->matchVendorID);
  SetMatchNumber(rec->matchingDict, CFSTR("idProduct"), rec->matchProductID);
  const kern_return_t kr =
      IOServiceGetMatchingServices(rec->masterPort, rec->matchingDict, &rec->deviceIterator);
  rec->matchingDict = nullptr;  // consumed by the lookup
  if (kr != KERN_SUCCESS) {
    rec->deviceIterator = 0;
    ReleaseMasterPort(rec);
    return failure;
  }
  return 0;
}

UInt32 FindUSBDevice(UT_REC* rec) {
  rec->serialNumber[0] = 0;
  if (StartDeviceSearch(rec, kErrNoPrinter) != 0) return kErrNoPrinter;

  UInt8 count = 0;
  UInt32 result = 0;
  bool walkFailed = false;
  while ((rec->usbDeviceRef = IOIteratorNext(rec->deviceIterator)) != 0) {
    Boolean counted = true;
    UInt32 err = 0;
    if (rec->PDflag) err = dealWithDevice2(rec, &counted);
    if (counted && count < 255) ++count;
    IOObjectRelease(rec->usbDeviceRef);
    if (err != 0) {
      result = kErrNoPrinter;
      walkFailed = true;
      break;
    }
  }
  if (!walkFailed) {
    if (count >= 2)
      result = kErrManyPrinters;
    else if (count == 1)
      result = 0;
    else
      result = (rec->PDflag && rec->serialNumber[0] != 0) ? kErrNone : UInt32(kErrNoPrinter);
  }

  IOObjectRelease(rec->deviceIterator);
  rec->deviceIterator = 0;
  ReleaseMasterPort(rec);
  return result;
}

UInt32 CreateDeviceObject(UT_REC* rec) {
  IOCFPlugInInterface** plugIn = nullptr;
  SInt32 score = 0;
  rec->dev = nullptr;
  const kern_return_t kr = IOCreatePlugInInterfaceForService(
      rec->usbDeviceRef, kIOUSBDeviceUserClientTypeID, kIOCFPlugInInterfaceID, &plugIn, &score);
  if (kr != kIOReturnSuccess || !plugIn) return kErrUSBInterface;
  const HRESULT res = (*plugIn)->QueryInterface(
      plugIn, CFUUIDGetUUIDBytes(kIOUSBDeviceInterfaceID), reinterpret_cast<LPVOID*>(&rec->dev));
  (*plugIn)->Release(plugIn);
  if (res != S_OK || !rec->dev) {
    rec->dev = nullptr;
    return kErrUSBInterface;
  }
  return 0;
}

UInt32 OpenDeviceWithRetry(UT_REC* rec) {
  // The platform's sleep, on the platform clock, rather than the POSIX one.
  using plat::libc::sleep;
  IOReturn kr = (*rec->dev)->USBDeviceOpen(rec->dev);
  if (kr == kIOReturnSuccess) return 0;
  if (kr != kIOReturnExclusiveAccess) return kErrNoPrinter;
  for (int attempt = 0; attempt < kOpenRetries; ++attempt) {
    sleep(kOpenRetryDelaySeconds);
    kr = KCom::GetOSVersion() >= kSeizeSystemVersion ? (*rec->dev)->USBDeviceOpenSeize(rec->dev)
                                                     : (*rec->dev)->USBDeviceOpen(rec->dev);
    if (kr == kIOReturnSuccess) return 0;
    if (kr != kIOReturnExclusiveAccess) return kErrNoPrinter;
  }
  // Still held after every retry: the device is not open, so it is not used.
  return kErrNoPrinter;
}

UInt32 CreateAndOpenDevice(UT_REC* rec) {
  if (CreateDeviceObject(rec) != 0) return kErrUSBInterface;
  if (OpenDeviceWithRetry(rec) != 0) {
    (*rec->dev)->Release(rec->dev);
    rec->dev = nullptr;
    return kErrNoPrinter;
  }
  return 0;
}

UInt32 ReadSerialNumber(UT_REC* rec, CFStringRef* serial) {
  UInt8 index = 0;
  if ((*rec->dev)->USBGetSerialNumberStringIndex(rec->dev, &index) != kIOReturnSuccess)
    return kErrNoPrinter;
  return get_StringDesc(rec, index, serial);
}

void CloseAndReleaseDevice(UT_REC* rec) {
  if (!rec->dev) return;
  (*rec->dev)->USBDeviceClose(rec->dev);
  (*rec->dev)->Release(rec->dev);
  rec->dev = nullptr;
}

UInt32 dealWithDevice2(UT_REC* rec, Boolean* counted) {
  *counted = false;
  if (const UInt32 err = CreateAndOpenDevice(rec); err != 0) return err;

  CFStringRef serial = nullptr;
  const UInt32 err = ReadSerialNumber(rec, &serial);
  if (err != 0) {
    CloseAndReleaseDevice(rec);
    return err;
  }

  UInt32 result = 0;
  ConstStringPtr s = CFStringGetPascalStringPtr(serial, kCFStringEncodingASCII);
  if (!s) {
    result = kErrNoPrinter;
  } else if (rec->serialNumber[0] == 0) {
    // The first device read fixes the serial number; one ending in Y or Z is kept but
    // not counted.
    CopyPString(s, rec->serialNumber);
    *counted = !EndsInYOrZ(s);
  } else {
    // A later device counts only when its serial number is the current one less its
    // last character; it then becomes the current one.
    Str255 stem;
    CopyPString(rec->serialNumber, stem);
    stem[0] = UInt8(stem[0] - 1);
    if (KStr::StrComp(reinterpret_cast<const char*>(s), reinterpret_cast<const char*>(stem),
                      SInt32(s[0]) + 1)) {
      CopyPString(s, rec->serialNumber);
      *counted = true;
    }
  }
  CloseAndReleaseDevice(rec);
  CFRelease(serial);
  return result;
}

UInt32 get_StringDesc(UT_REC* rec, UInt16 index, CFStringRef* string) {
  UInt8 buffer[256] = {};
  IOUSBDevRequestTO req{};
  req.bmRequestType = 0x80;  // device to host, standard, device
  req.bRequest = 6;          // GET_DESCRIPTOR
  req.wValue = UInt16(0x0300 + index);  // string descriptor `index`
  req.wIndex = 0;
  req.wLength = 2;
  req.pData = buffer;
  req.noDataTimeout = kControlNoDataTimeout;
  req.completionTimeout = 0;
  if ((*rec->dev)->DeviceRequestTO(rec->dev, &req) != kIOReturnSuccess) return kErrUSBInterface;

  // bLength counts the two-byte header; the second request asks for the whole descriptor.
  const UInt8 bLength = buffer[0];
  req.wLength = bLength;
  req.wLenDone = 0;
  if ((*rec->dev)->DeviceRequestTO(rec->dev, &req) != kIOReturnSuccess) return kErrUSBInterface;

  // A length below 2 holds no characters.
  const int count = bLength < 2 ? 0 : (bLength - 2) / 2;
  UniChar units[127];
  for (int i = 0; i < count; ++i) {
    // Each code unit comes least significant byte first.
    UInt16 unit;
    std::memcpy(&unit, &buffer[2 + 2 * i], sizeof unit);
    if constexpr (std::endian::native == std::endian::big) unit = SwapEndian_W(unit);
    units[i] = unit;
  }
  *string = CFStringCreateWithCharacters(kCFAllocatorDefault, units, count);
  return 0;
}

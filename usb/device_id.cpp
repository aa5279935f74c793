// The printer's IEEE 1284 device ID: asked for with the printer-class request
// GET_DEVICE_ID, and parsed for the four values this program needs.
#include <cstring>

#include "core/result_codes.h"
#include "platform/memory.h"
#include "toolbox/kstr.h"
#include "usb/device_id.h"
#include "usb/usb.h"
#include "usb/usb_internal.h"

namespace {

constexpr UInt8 kGetDeviceIDRequestType = 0xA1;
constexpr UInt8 kGetDeviceIDRequest = 0;
// The longest device-ID text taken; the rest is cut off.
constexpr UInt32 kDeviceIDMaxText = 230;

struct Key {
  const char* name;  // four characters, colon included
  UInt32 missing;    // the result when it is not found
};
constexpr Key kKeys[4] = {
    {"VER:", kErrNoVersionKey},
    {"STA:", kErrNoStatusKey},
    {"DES:", kErrDeviceIDFormat},
    {"MDL:", kErrDeviceIDFormat},
};

}  // namespace

UInt32 GetPrinterInfo(UT_REC* rec) { return GetDeviceInfo(rec); }

UInt32 GetDeviceInfo(UT_REC* rec) {
  Str255 id = {0}, ver = {0}, sta = {0}, des = {0}, mdl = {0};
  UInt32 err = GetDeviceID(rec, id);
  if (err != 0) return err;
  err = CheckDeviceID(id, ver, sta, des, mdl);
  if (err != 0) return err;
  // An empty value keeps what the field held.
  if (sta[0]) BlockMove(sta, rec->devStatus, sizeof(Str255));
  if (des[0]) BlockMove(des, rec->devDescription, sizeof(Str255));
  if (mdl[0]) BlockMove(mdl, rec->devModel, sizeof(Str255));
  if (ver[0]) BlockMove(ver, rec->devVersion, sizeof(Str255));
  return 0;
}

UInt32 GetDeviceID(UT_REC* rec, StringPtr id) {
  if (!intf) return kErrUSBInterface;
  UInt8 configuration = 0, interfaceNumber = 0, alternate = 0;
  if ((*intf)->GetConfigurationValue(intf, &configuration) != kIOReturnSuccess ||
      (*intf)->GetInterfaceNumber(intf, &interfaceNumber) != kIOReturnSuccess ||
      (*intf)->GetAlternateSetting(intf, &alternate) != kIOReturnSuccess)
    return kErrUSBInterface;

  const DeviceIDRequest setup = MakeDeviceIDRequest(configuration, interfaceNumber, alternate);
  IOUSBDevRequestTO req{};
  req.bmRequestType = setup.requestType;
  req.bRequest = setup.request;
  req.wValue = setup.value;
  req.wIndex = setup.index;
  req.wLength = setup.length;
  req.pData = rec->deviceIDBuf;
  req.noDataTimeout = kControlNoDataTimeout;
  req.completionTimeout = 0;
  if ((*intf)->ControlRequestTO(intf, 0, &req) != kIOReturnSuccess) return kErrUSBInterface;

  // The reply's own length decides, not the count of bytes received.
  id[0] = 0;
  DeviceIDToPStr(rec->deviceIDBuf, id);
  return id[0] ? kErrNone : UInt32(kErrUSBInterface);
}

DeviceIDRequest MakeDeviceIDRequest(UInt8 configuration, UInt8 interfaceNumber, UInt8 alternate) {
  return {kGetDeviceIDRequestType, kGetDeviceIDRequest,
          UInt16(configuration - 1),  // the configuration index, from 0
          UInt16(interfaceNumber * 256 + alternate), kDeviceIDReplyLength};
}

void DeviceIDToPStr(const UInt8* raw, StringPtr id) {
  const UInt32 length = UInt32(raw[0]) * 256 + raw[1];  // counts its own two bytes
  if (length <= 2) return;
  UInt32 n = length - 2;
  if (n > kDeviceIDMaxText) n = kDeviceIDMaxText;
  char text[kDeviceIDMaxText + 1];
  std::memcpy(text, raw + 2, n);
  text[n] = '\0';
  KStr::kCToPStr(id, text);
}

UInt32 CheckDeviceID(ConstStringPtr id, StringPtr ver, StringPtr sta, StringPtr des,
                     StringPtr mdl) {
  StringPtr values[4] = {ver, sta, des, mdl};
  const int length = id[0];
  for (int k = 0; k < 4; ++k) {
    // The first place where the key stands wholly within the text, also inside another
    // entry; the match is exact and case-sensitive.
    int at = 0;
    for (int p = 1; p + 3 <= length; ++p) {
      if (std::memcmp(id + p, kKeys[k].name, 4) == 0) {
        at = p;
        break;
      }
    }
    if (at == 0) return kKeys[k].missing;
    int count = 0;
    int q = at + 4;
    for (; q <= length && id[q] != ';'; ++q) values[k][++count] = id[q];
    if (q > length) return kErrDeviceIDFormat;  // no ";" ends the value
    values[k][0] = UInt8(count);
  }
  return 0;
}

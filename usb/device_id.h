// The printer's IEEE 1284 device ID: the printer-class request GET_DEVICE_ID and the
// parsing of its reply. The update asks the open printer (GetPrinterInfo, usb/usb.h); the
// shell's printer list asks each printer of the family with the same request.
#pragma once

#include "platform/mactypes.h"

// The longest reply asked for.
inline constexpr UInt16 kDeviceIDReplyLength = 256;

// The fields of one control request's setup stage.
struct DeviceIDRequest {
  UInt8 requestType;
  UInt8 request;
  UInt16 value;
  UInt16 index;
  UInt16 length;
};

// GET_DEVICE_ID for interface `interfaceNumber`, alternate setting `alternate`, of the
// configuration whose value is `configuration` (the request carries its index, from 0):
// device to host, class, interface; request 0; a reply of up to kDeviceIDReplyLength bytes.
DeviceIDRequest MakeDeviceIDRequest(UInt8 configuration, UInt8 interfaceNumber, UInt8 alternate);

// The text of a raw device ID (length bytes first) as a Pascal string of at most 230
// characters, ending at a NUL; `id` is left as it is when there is no text. The reply's
// own length decides, so the buffer must hold the whole request length.
void DeviceIDToPStr(const UInt8* raw, StringPtr id);

// Finds the VER, STA, DES and MDL values. 0, kErrNoVersionKey, kErrNoStatusKey,
// kErrDeviceIDFormat.
UInt32 CheckDeviceID(ConstStringPtr id, StringPtr ver, StringPtr sta, StringPtr des,
                     StringPtr mdl);

// --list: the printers of the family on the installed USB host, one line each. Device IDs
// are read with the system's own parser (usb/device_id.cpp), so a printer shows what an
// update would see of it.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/usb/host.h"

namespace plat::usb {

// What --list shows of one printer. A field that could not be read is empty.
struct ListedPrinter {
  UInt8 bus = 0;
  UInt8 address = 0;
  UInt16 product = 0;
  std::string serial;
  std::string model;
  std::string version;
  std::string status;
  std::string problem;  // why the printer could not be asked, or empty (as written: shown with _())
  // The same as a stable word for programs ("printer-busy", "no-permission",
  // "printer-unplugged", "no-answer", "no-device-id", "device-id-unusable"), or empty.
  std::string problemCode;
};

// The printers of the family's vendor (kPrinterVendorID) on `host`, in bus order. Each
// is opened, asked for its serial number and device ID, and closed again.
std::vector<ListedPrinter> ListPrinters(Host& host);

// The firmware file the printers are compared with (--list marks the printers that match
// its product ID and says whether their version differs).
struct ListedFirmware {
  std::string file;
  std::string version;
  UInt16 productId = 0;
  // --allow-reinstall and --allow-older: the policy whose answer --list --json gives per
  // printer ("wouldUpdate").
  bool allowReinstall = false;
  bool allowOlder = false;
};

// What --list prints: the readable lines, one JSON document, or the plain forms that a
// shell reads (one escaped serial number, or one BUS:ADDR, a line).
enum class ListForm { kText, kJson, kSerials, kDevices };

// "BUS:ADDR" as --device takes it: "001:005".
std::string DeviceName(const ListedPrinter& p);

// Writes the list to `out` in `form` (the text form says so when there is none).
// `firmware` is null when there is no usable firmware file. The plain forms list the
// printers of the family whatever the file: kSerials each serial number that is not empty,
// escaped as all outside text is (so that it never spans two lines), kDevices every
// printer's BUS:ADDR. Returns 0.
int WritePrinterList(const std::vector<ListedPrinter>& printers, const ListedFirmware* firmware,
                     ListForm form, std::FILE* out);

}  // namespace plat::usb

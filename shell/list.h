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
  std::string problem;  // why the printer could not be asked, or empty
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
};

// "BUS:ADDR" as --device takes it: "001:005".
std::string DeviceName(const ListedPrinter& p);

// Writes the list to `out` (a line saying so when there is none), as text or as one JSON
// document. `firmware` is null when there is no usable firmware file. Returns 0.
int WritePrinterList(const std::vector<ListedPrinter>& printers, const ListedFirmware* firmware,
                     bool json, std::FILE* out);

}  // namespace plat::usb

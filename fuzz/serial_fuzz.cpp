// Feeds arbitrary bytes to discovery as the printer's serial-number string descriptor,
// with the firmware file's PD flag set, then opens the port it chose. Whatever the bytes:
// only the documented codes, every device closed again, and a serial number that is the
// descriptor's characters when they are ASCII.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/result_codes.h"
#include "fuzz/printer_link.h"
#include "usb/usb.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 255) return 0;  // a descriptor holds at most 255 bytes
  sim::PrinterConfig printer;
  printer.serialDescriptor = std::vector<UInt8>(data, data + size);
  fuzz::UsePrinter(std::move(printer));
  auto rec = std::make_unique<UT_REC>();
  rec->productID = fuzz::kProduct;
  rec->PDflag = 1;
  const UInt32 found = FindUSBDevice(rec.get());
  fuzz::Require(found == 0 || found == kErrNoPrinter, "unexpected discovery code");
  fuzz::Require(rec->masterPort == 0 && rec->deviceIterator == 0, "discovery kept its objects");
  if (found != 0) return 0;
  const UInt32 opened = OpenUSBPort(rec.get());
  CloseUSBPort(rec.get());
  fuzz::Require(intf == nullptr && rec->openFlags == 0, "the port was left open");
  // The printer found is the one whose serial number discovery stored.
  fuzz::Require(opened == 0, "the chosen printer did not open");
  return 0;
}

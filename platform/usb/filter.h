// The printers a run may see: --serial and --device narrow the installed host's bus to one
// printer, so that the system's own discovery rules apply unchanged to what it sees. The
// filter also remembers the device this run opened last, for the run's report.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/startup.h"
#include "platform/usb/host.h"

namespace plat::usb {

struct Filter {
  // The USB serial number must equal this, given as it is shown (see outside_text.h).
  std::optional<std::string> serial;
  std::optional<DeviceAddress> device;    // the device must sit here on the bus
};

// What the filtering host remembers of the last device it opened.
struct LastOpened {
  bool any = false;
  std::string label;  // the serial number when known
  UInt8 bus = 0;
  UInt8 address = 0;
};

class FilteredHost : public Host {
 public:
  virtual const LastOpened& Last() const = 0;
  virtual Host& Inner() = 0;
};

// Wraps `inner`; with an empty filter every device stays visible.
std::unique_ptr<FilteredHost> MakeFilteredHost(std::unique_ptr<Host> inner, Filter filter);

// A USB failure's kind, as run_end::NoteUsbFailure names it ("printer-unplugged", ...).
std::string_view FailureKind(IOReturn status);
// A USB failure as a person reads it: "the printer was unplugged or switched off".
std::string DescribeFailure(IOReturn status);

// Reads a device's serial-number string descriptor (US English) over an open handle: each
// UTF-16 unit below 0x100 as that byte, a larger one as its UTF-8 bytes. Empty when there
// is none. The result is outside text (platform/text/outside_text.h) wherever it is shown.
std::string ReadSerialNumber(Host& host, Handle handle, UInt8 index);

}  // namespace plat::usb

// The USB host seam over libusb-1.0: real printers on Linux. Only the program's entry and
// the backend's own tests include this header.
#pragma once

#include <memory>
#include <string>

#include "platform/usb/host.h"

namespace plat::usb {

// A host over a new libusb context. Null, with *error set, when libusb cannot start (no
// usbfs, no memory).
std::unique_ptr<Host> MakeLibusbHost(std::string* error);

}  // namespace plat::usb

// The USB host seam over libusb-1.0: real printers on Linux. Only the start-up table
// (shell/) and the backend's own tests include this header.
#pragma once

#include <memory>
#include <string>

#include "platform/result.h"
#include "platform/usb/host.h"

namespace plat::usb {

// A host over a new libusb context; a failure when libusb cannot start (no usbfs, no
// memory).
Result<std::unique_ptr<Host>> MakeLibusbHost();

}  // namespace plat::usb

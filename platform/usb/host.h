// The USB host seam: what the IOKit stand-in (platform/iokit.h) needs from a USB host,
// kept small so that each backend stays easy to check. One backend is installed at
// start-up (platform/boot/backends.cpp): the simulated printers (sim/) or libusb (libusb/). The
// system's code never sees this header.
//
// Results are IOKit results (platform/iokit.h): kIOReturnSuccess, or the failure that the
// IOKit call should report. Every operation is called from one cooperative thread at a
// time; none is called from inside a completion.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/mactypes.h"

namespace plat::usb {

// Names a device for as long as it stays on the bus; a device that leaves and comes back
// gets a new id.
using DeviceId = std::uint64_t;
// An open device; 0 is none.
using Handle = std::uint64_t;

struct Endpoint {
  UInt8 address = 0;       // bit 7 set: in; bits 0-3: the endpoint number
  UInt8 transferType = 2;  // 0 control, 1 isochronous, 2 bulk, 3 interrupt
  UInt16 maxPacketSize = 64;
  UInt8 interval = 0;
  // False when the host cannot report this pipe's properties.
  bool readable = true;
};

struct AltSetting {
  UInt8 number = 0;
  UInt8 interfaceClass = 7;  // printer
  UInt8 interfaceSubClass = 1;
  UInt8 interfaceProtocol = 2;  // bidirectional
  std::vector<Endpoint> endpoints;
};

struct Interface {
  UInt8 number = 0;
  std::vector<AltSetting> alternates;  // at least one; the first is the default setting
};

struct DeviceInfo {
  DeviceId id = 0;
  UInt16 vendor = 0;
  UInt16 product = 0;
  UInt8 serialIndex = 0;  // iSerialNumber; 0 when the device has none
  UInt8 configurationValue = 1;
  std::vector<Interface> interfaces;
  std::string label;  // a short name for transcripts (the serial number when known)
  UInt8 bus = 0;      // where the device sits on a real bus (0 when there is none)
  UInt8 address = 0;
};

struct Setup {
  UInt8 bmRequestType = 0;
  UInt8 bRequest = 0;
  UInt16 wValue = 0;
  UInt16 wIndex = 0;
  UInt16 wLength = 0;
};

// Called once when a queued write ends: its status and the bytes the device took.
using Completion = std::function<void(IOReturn status, UInt32 transferred)>;

class Host {
 public:
  virtual ~Host() = default;

  // The devices on the bus now, with their descriptors. Does not block.
  virtual std::vector<DeviceInfo> ListDevices() = 0;

  // Opens a device for this program alone. kIOReturnExclusiveAccess while another client
  // holds it (with `seize`, the holder is asked to give it up first);
  // kIOReturnNoDevice when it has left. May block briefly.
  virtual IOReturn Open(DeviceId id, bool seize, Handle* handle) = 0;
  // Closes an open device. Writes still in flight are dropped: their completions never
  // run (the IOKit layer only closes a device that has no write in flight).
  virtual void Close(Handle handle) = 0;

  // Claims / releases an interface of an open device. kIOReturnExclusiveAccess when a
  // kernel driver or another client keeps it.
  virtual IOReturn ClaimInterface(Handle handle, UInt8 interfaceNumber) = 0;
  virtual void ReleaseInterface(Handle handle, UInt8 interfaceNumber) = 0;
  virtual IOReturn SetAltSetting(Handle handle, UInt8 interfaceNumber, UInt8 alternate) = 0;

  // A control transfer on the default pipe; blocks until it ends or `timeoutMs` passes
  // (0: no limit). For device-to-host requests, up to wLength bytes land in `data` and
  // *transferred gets their count.
  virtual IOReturn Control(Handle handle, const Setup& setup, void* data, UInt32* transferred,
                           UInt32 timeoutMs) = 0;

  // Queues a bulk-out transfer. `data` stays valid and unchanged until `done` has run.
  // Success: `done` runs later, from HandleEvents on the thread that calls it. A failure
  // means nothing was queued and `done` never runs. Time-outs in milliseconds, 0: none
  // (no data taken for `noDataTimeoutMs`, or the whole transfer longer than
  // `completionTimeoutMs`, ends it with a time-out status).
  virtual IOReturn SubmitBulkOut(Handle handle, UInt8 endpoint, const void* data, UInt32 length,
                                 UInt32 noDataTimeoutMs, UInt32 completionTimeoutMs,
                                 Completion done) = 0;
  // Waits (sleeping, never spinning) until the next transfer of `handle` ends and runs its
  // completion on the calling thread. Returns false at once when none is in flight.
  virtual bool HandleEvents(Handle handle) = 0;
};

// The installed backend, or null before start-up.
Host* CurrentHost();
// Installs a backend (at start-up, or in a test); returns the previous one.
std::unique_ptr<Host> UseHost(std::unique_ptr<Host> host);

// A backend with no devices: the whole seam at a glance.
std::unique_ptr<Host> MakeNullHost();

}  // namespace plat::usb

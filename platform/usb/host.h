// The USB host seam: what the IOKit stand-in (platform/iokit.h) needs from a USB host,
// kept small so that each backend stays easy to check. One backend is installed at
// start-up (shell/backends.cpp): the simulated printers (sim/) or libusb (libusb/). The
// system's code never sees this header.
//
// Results are IOKit results (platform/iokit.h): kIOReturnSuccess, or the failure that the
// IOKit call should report. Each operation lists every result it returns; a backend maps
// anything else its library reports to kIOReturnError.
//
// Threads: every operation is called from one thread at a time. The system's threads are
// cooperative (platform/threads.h): one runs at any moment, all on the one OS thread that
// made them, so the backends keep no locks of their own. Completions run only
// inside HandleEvents (and libusb's transfer callbacks only inside the event handling of
// HandleEvents and Close), on the thread that calls it; none calls back into the host.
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

  // The devices on the bus now, with their descriptors; a device whose descriptors cannot
  // be read is left out. Does not block.
  virtual std::vector<DeviceInfo> ListDevices() = 0;

  // Opens a device for this program and claims its interfaces (libusb detaches a kernel
  // driver such as usblp first and reattaches it at the close). `seize` (IOKit's
  // USBDeviceOpenSeize) asks another client that holds the device to give it up; the
  // holder may refuse. The simulated printer gives up when its scenario says so
  // (`yieldsToSeize`); libusb cannot ask another program, so there `seize` is a plain open.
  // Returns:
  //   kIOReturnSuccess          *handle names the open device
  //   kIOReturnNoDevice         no such device (it has left the bus)
  //   kIOReturnExclusiveAccess  this host or another client already holds it
  //   kIOReturnNotPermitted     (libusb) no permission for the device node
  //   kIOReturnNoMemory, kIOReturnBadArgument, kIOReturnUnsupported, kIOReturnError
  //                             (libusb) the open, a detach or a claim failed otherwise
  // Simulated: does not block. libusb: blocks for the kernel's open, detach and claims
  // (milliseconds).
  virtual IOReturn Open(DeviceId id, bool seize, Handle* handle) = 0;
  // Closes an open device; an unknown handle is ignored. Writes still in flight are
  // dropped: their completions never run (the IOKit layer only closes a device that has
  // no write in flight). Simulated: does not block. libusb: cancels those writes and waits
  // up to 2 s for the kernel to give them back.
  virtual void Close(Handle handle) = 0;

  // Claims an interface of an open device. Returns kIOReturnSuccess;
  // kIOReturnNoDevice for an unknown handle or a device that has left;
  // kIOReturnExclusiveAccess when it is claimed already, or (libusb) when a kernel driver
  // or another client keeps it; (libusb) kIOReturnBadArgument for an interface the device
  // does not have, kIOReturnNotPermitted, kIOReturnError. Does not block (libusb: briefly,
  // for an interface outside the device's configuration).
  virtual IOReturn ClaimInterface(Handle handle, UInt8 interfaceNumber) = 0;
  // Releases a claimed interface; anything else is ignored. Does not block.
  virtual void ReleaseInterface(Handle handle, UInt8 interfaceNumber) = 0;
  // Selects an alternate setting. Returns kIOReturnSuccess; kIOReturnNoDevice for an
  // unknown handle or a device that has left; (libusb) kIOReturnBadArgument for a setting
  // or interface that does not exist, kIOReturnError. Simulated: does not block. libusb:
  // blocks for one control request, bounded by the kernel (seconds).
  virtual IOReturn SetAltSetting(Handle handle, UInt8 interfaceNumber, UInt8 alternate) = 0;

  // A control transfer on the default pipe. For device-to-host requests, up to wLength
  // bytes land in `data` and *transferred gets their count (0 on every failure).
  // Returns:
  //   kIOReturnSuccess          the request ended; the reply may be shorter than wLength
  //   kIOReturnNoDevice         unknown handle, or the device has left
  //   kIOUSBPipeStalled         the device refused the request
  //   kIOUSBTransactionTimeout  no answer within `timeoutMs`
  //   kIOReturnBadArgument      (libusb) wLength > 0 without `data`
  //   kIOReturnNotPermitted, kIOReturnNoMemory, kIOReturnAborted, kIOReturnError  (libusb)
  // Blocks until the request ends or `timeoutMs` passes. 0 is no limit for libusb; the
  // simulated printer that never answers gives up after 5 s. The simulated link also
  // takes its control latency on the platform clock.
  virtual IOReturn Control(Handle handle, const Setup& setup, void* data, UInt32* transferred,
                           UInt32 timeoutMs) = 0;

  // Queues a bulk-out transfer. `data` stays valid and unchanged until `done` has run.
  // Returns:
  //   kIOReturnSuccess       queued: `done` runs later, from HandleEvents on the thread
  //                          that calls it
  //   kIOReturnNoDevice      unknown handle, or the device has left
  //   kIOReturnBadArgument   an IN endpoint; (libusb) no data, or a length over INT_MAX
  //   kIOReturnNotPermitted  (simulated) the printer refuses the write, as its scenario says
  //   kIOReturnNoMemory, kIOReturnUnsupported, kIOReturnError  (libusb) not submitted
  // On a failure nothing was queued and `done` never runs. Does not block.
  // Time-outs in milliseconds, 0: none. No data taken for `noDataTimeoutMs`, or the whole
  // transfer longer than `completionTimeoutMs`, ends it with a time-out status (libusb
  // bounds the transfer by the shorter of the two). `done` gets kIOReturnSuccess,
  // kIOUSBTransactionTimeout, kIOUSBPipeStalled, kIOReturnNoDevice (unplugged), or
  // (libusb) kIOReturnAborted or kIOReturnError, with the bytes the device took.
  virtual IOReturn SubmitBulkOut(Handle handle, UInt8 endpoint, const void* data, UInt32 length,
                                 UInt32 noDataTimeoutMs, UInt32 completionTimeoutMs,
                                 Completion done) = 0;
  // Waits (sleeping, never spinning) until the next transfer of `handle` ends and runs its
  // completion on the calling thread; returns true. Returns false at once when none is in
  // flight or the handle is unknown. Blocks until that transfer ends: at most its time-out,
  // without one as long as the device takes (simulated: the link's time for the data, on
  // the platform clock).
  virtual bool HandleEvents(Handle handle) = 0;
};

// The installed backend, or null before start-up.
Host* CurrentHost();
// Installs a backend (at start-up, or in a test); returns the previous one.
std::unique_ptr<Host> UseHost(std::unique_ptr<Host> host);

// A backend with no devices: the whole seam at a glance.
std::unique_ptr<Host> MakeNullHost();

}  // namespace plat::usb

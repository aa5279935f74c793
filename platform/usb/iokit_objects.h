// Inside the IOKit stand-in: the objects behind the names and tables of platform/iokit.h.
// Only platform/usb/iokit_*.cpp include this.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/iokit.h"
#include "platform/usb/host.h"

namespace plat::iokit {

// What a device's objects share: its descriptors and, while it is open, the host handle.
struct DeviceCore {
  usb::DeviceInfo info;
  usb::Handle handle = 0;
};

// Counts the objects handed out (besides the named ones the registry keeps).
extern std::atomic<long> liveTables;

// Creates the device object for a device service (refcount 1); counted.
IOUSBDeviceInterface182** NewDeviceObject(const usb::DeviceInfo& info);
// Creates the interface object for interface `index` of the device (refcount 1); counted.
IOUSBInterfaceInterface182** NewInterfaceObject(std::shared_ptr<DeviceCore> core,
                                                std::size_t index);
// A new, named interface iterator over the given interfaces of the device.
io_iterator_t NewInterfaceIterator(std::shared_ptr<DeviceCore> core,
                                   const IOUSBFindInterfaceRequest& request);

// A control request on the default pipe of an open device, logged to the transcript.
IOReturn ControlOnCore(DeviceCore& core, IOUSBDevRequestTO& req);

// The installed host; null before start-up.
usb::Host* HostOrNull();

// One "usb" transcript event.
void Log(nlohmann::json fields);
// The same for the requests of a transfer: `fields` makes the event's fields from the
// values it holds when the transcript writes the line (transcript::WriteLater).
void LogLater(std::function<nlohmann::json()> fields);

// The COM-style objects keep their table pointer first, so that the object's address is
// the `self` the caller passes and the `**` it holds.
template <typename Table, typename State>
struct TableObject {
  const Table* table;
  State* state;
};

template <typename Object>
Object* FromSelf(void* self) {
  return static_cast<Object*>(self);
}

bool SameUUID(const CFUUIDBytes& a, CFUUIDRef b);

}  // namespace plat::iokit

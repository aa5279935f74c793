// The USB device object of the IOKit stand-in: open, close, the serial-number index,
// control requests on the default pipe and the interface iterator.
#include "platform/usb/iokit_objects.h"

namespace plat::iokit {
namespace {

// refs starts at 1 for the reference that NewDeviceObject hands out; the core is shared with the
// interface iterator made from this object, whose interfaces use its handle.
struct DeviceState {
  ULONG refs = 1;
  std::shared_ptr<DeviceCore> core;
};
using DeviceObject = TableObject<IOUSBDeviceInterface182, DeviceState>;

DeviceState& State(void* self) { return *FromSelf<DeviceObject>(self)->state; }

void CloseCore(DeviceCore& core) {
  // A zero handle means closed, so a second call does nothing.
  if (!core.handle) return;
  // With no host installed the handle is still cleared and the close is logged with status 0.
  if (auto* host = HostOrNull()) host->Close(core.handle);
  core.handle = 0;
  Log({{"op", "close"}, {"object", "device"}, {"device", core.info.label}, {"status", 0}});
}

HRESULT Query(void*, REFIID, LPVOID* ppv) {
  // No further interface is offered; *ppv is cleared so that the caller never reads a stale
  // pointer.
  if (ppv) *ppv = nullptr;
  return E_NOINTERFACE;
}

ULONG AddRef(void* self) { return ++State(self).refs; }

ULONG Release(void* self) {
  auto* obj = FromSelf<DeviceObject>(self);
  // At zero the state and object are freed and liveTables drops by one, matching the increment in
  // NewDeviceObject.
  const ULONG left = --obj->state->refs;
  if (left == 0) {
    // The last reference closes a device that is still open.
    CloseCore(*obj->state->core);
    delete obj->state;
    delete obj;
    liveTables.fetch_sub(1);
  }
  return left;
}

IOReturn OpenCommon(void* self, bool seize) {
  auto& core = *State(self).core;
  auto* host = HostOrNull();
  IOReturn status = kIOReturnNoDevice;
  // A handle this object already holds answers ExclusiveAccess without asking the host; with no
  // host the result stays kIOReturnNoDevice. Every attempt is logged, whatever its result.
  if (core.handle) {
    status = kIOReturnExclusiveAccess;  // this object already holds it
  } else if (host) {
    usb::Handle handle = 0;
    status = host->Open(core.info.id, seize, &handle);
    // The handle is kept only on success, so a failed open leaves the object closed.
    if (status == kIOReturnSuccess) core.handle = handle;
  }
  Log({{"op", "open"},
       {"object", "device"},
       {"device", core.info.label},
       {"seize", seize},
       {"status", UInt32(status)}});
  return status;
}

IOReturn USBDeviceOpen(void* self) { return OpenCommon(self, false); }
IOReturn USBDeviceOpenSeize(void* self) { return OpenCommon(self, true); }

IOReturn USBDeviceClose(void* self) {
  auto& core = *State(self).core;
  if (!core.handle) return kIOReturnNotOpen;
  CloseCore(core);
  return kIOReturnSuccess;
}

IOReturn USBGetSerialNumberStringIndex(void* self, UInt8* si) {
  if (!si) return kIOReturnBadArgument;
  *si = State(self).core->info.serialIndex;
  return kIOReturnSuccess;
}

IOReturn DeviceRequestTO(void* self, IOUSBDevRequestTO* req) {
  if (!req) return kIOReturnBadArgument;
  auto& core = *State(self).core;
  // Cleared before the open check, so every failure reports no bytes done.
  req->wLenDone = 0;
  if (!core.handle) return kIOReturnNotOpen;
  return ControlOnCore(core, *req);
}

IOReturn CreateInterfaceIterator(void* self, IOUSBFindInterfaceRequest* req, io_iterator_t* iter) {
  if (!req || !iter) return kIOReturnBadArgument;
  auto& st = State(self);
  if (!st.core->handle) return kIOReturnNotOpen;
  *iter = NewInterfaceIterator(st.core, *req);
  return kIOReturnSuccess;
}

// Positional entries: they must follow the order of IOUSBDeviceInterface182's fields.
constexpr IOUSBDeviceInterface182 kTable = {
    Query,           AddRef,
    Release,         USBDeviceOpen,
    USBDeviceOpenSeize, USBDeviceClose,
    USBGetSerialNumberStringIndex, DeviceRequestTO,
    CreateInterfaceIterator,
};

}  // namespace

IOReturn ControlOnCore(DeviceCore& core, IOUSBDevRequestTO& req) {
  auto* host = HostOrNull();
  IOReturn status = kIOReturnNoDevice;
  UInt32 done = 0;
  if (host) {
    const usb::Setup setup{req.bmRequestType, req.bRequest, req.wValue, req.wIndex, req.wLength};
    // The shorter of the two time-outs bounds the request.
    UInt32 timeout = req.noDataTimeout;
    // Zero means no limit: noData 3000 with completion 5000 gives 3000, 0 with 5000 gives 5000,
    // and both 0 give 0.
    if (req.completionTimeout && (!timeout || req.completionTimeout < timeout))
      timeout = req.completionTimeout;
    status = host->Control(core.handle, setup, req.pData, &done, timeout);
  }
  // With no host, done stays 0 and the status stays kIOReturnNoDevice.
  req.wLenDone = done;
  // The device-ID request is made once a chunk of a transfer: its line's fields are made
  // when the line is written.
  LogLater([device = core.info.label, setup = IOUSBDevRequestTO(req), status, done] {
    // The request's fields are copied into the closure, since `req` belongs to the caller and may
    // be gone when the line is written.
    return nlohmann::json{{"op", "control"},
                          {"device", device},
                          {"bmRequestType", setup.bmRequestType},
                          {"bRequest", setup.bRequest},
                          {"wValue", setup.wValue},
                          {"wIndex", setup.wIndex},
                          {"wLength", setup.wLength},
                          {"status", UInt32(status)},
                          {"length", done}};
  });
  return status;
}

IOUSBDeviceInterface182** NewDeviceObject(const usb::DeviceInfo& info) {
  auto core = std::make_shared<DeviceCore>();
  core->info = info;
  // The object starts with the table pointer, so its address serves as the pointer-to-table that
  // callers receive; the core starts closed, with handle 0.
  auto* obj = new DeviceObject{&kTable, new DeviceState{1, std::move(core)}};
  liveTables.fetch_add(1);
  return reinterpret_cast<IOUSBDeviceInterface182**>(obj);
}

}  // namespace plat::iokit

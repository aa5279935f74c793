// The USB interface object of the IOKit stand-in: open and close, the interface's
// numbers, alternate settings, pipe properties, control requests, and bulk-out writes
// whose completions come through the interface's run-loop source.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/pacing.h"
#include "platform/sha256.h"
#include "platform/transcript.h"
#include "platform/usb/iokit_objects.h"

namespace plat::iokit {
namespace {

// Delivers the completions of the interface's device on the thread that runs the loop
// holding it.
struct EventSource final : CFRunLoopSourceObject {
  // Holds the core weakly, so the run-loop source does not keep a released device's core alive.
  explicit EventSource(std::weak_ptr<DeviceCore> c) : core(std::move(c)) {}
  bool WaitAndDispatch() override {
    auto c = core.lock();
    auto* host = HostOrNull();
    // Returns false, meaning nothing was dispatched, once the core is gone, the device is closed
    // or no host is installed.
    if (!c || !c->handle || !host) return false;
    return host->HandleEvents(c->handle);
  }
  std::weak_ptr<DeviceCore> core;
};

// index selects the interface in the device's descriptors; open is true only between a successful
// claim and the close.
struct InterfaceState {
  ULONG refs = 1;
  std::shared_ptr<DeviceCore> core;
  std::size_t index = 0;
  bool open = false;
  std::size_t alt = 0;  // index into the interface's alternates
  EventSource* source = nullptr;

  const usb::Interface& Info() const { return core->info.interfaces[index]; }
  const usb::AltSetting& Alt() const { return Info().alternates[alt]; }
  // The pipe's endpoint (pipes count from 1), or null.
  const usb::Endpoint* Pipe(UInt8 ref) const {
    const auto& eps = Alt().endpoints;
    // Pipe 0, the default control pipe, and refs past the last endpoint give null: with two
    // endpoints, ref 2 is endpoints[1] and ref 3 is null.
    return ref >= 1 && ref <= eps.size() ? &eps[ref - 1] : nullptr;
  }
};
using InterfaceObject = TableObject<IOUSBInterfaceInterface182, InterfaceState>;

InterfaceState& State(void* self) { return *FromSelf<InterfaceObject>(self)->state; }

void LogInterface(const InterfaceState& st, const char* op, IOReturn status) {
  Log({{"op", op},
       {"object", "interface"},
       {"device", st.core->info.label},
       {"interface", st.Info().number},
       {"status", UInt32(status)}});
}

void CloseInterface(InterfaceState& st) {
  if (!st.open) return;
  // Released on the host only while the device is still open; either way the interface is marked
  // closed and the close is logged as a success.
  if (auto* host = HostOrNull(); host && st.core->handle)
    host->ReleaseInterface(st.core->handle, st.Info().number);
  st.open = false;
  LogInterface(st, "close", kIOReturnSuccess);
}

HRESULT Query(void*, REFIID, LPVOID* ppv) {
  if (ppv) *ppv = nullptr;
  return E_NOINTERFACE;
}

ULONG AddRef(void* self) { return ++State(self).refs; }

ULONG Release(void* self) {
  auto* obj = FromSelf<InterfaceObject>(self);
  const ULONG left = --obj->state->refs;
  if (left == 0) {
    // The interface is closed before its event source and state are freed; liveTables drops to
    // match NewInterfaceObject.
    CloseInterface(*obj->state);
    CFRelease(obj->state->source);
    delete obj->state;
    delete obj;
    liveTables.fetch_sub(1);
  }
  return left;
}

IOReturn USBInterfaceOpen(void* self) {
  auto& st = State(self);
  // Stays ExclusiveAccess when the interface is already open, without a second claim.
  IOReturn status = kIOReturnExclusiveAccess;
  auto* host = HostOrNull();
  // NotOpen when the device itself is not open or no host is installed.
  if (!st.core->handle || !host) {
    status = kIOReturnNotOpen;
  } else if (!st.open) {
    status = host->ClaimInterface(st.core->handle, st.Info().number);
    st.open = status == kIOReturnSuccess;
  }
  LogInterface(st, "open", status);
  return status;
}

IOReturn USBInterfaceClose(void* self) {
  auto& st = State(self);
  if (!st.open) return kIOReturnNotOpen;
  CloseInterface(st);
  return kIOReturnSuccess;
}

IOReturn GetNumEndpoints(void* self, UInt8* n) {
  if (!n) return kIOReturnBadArgument;
  *n = UInt8(State(self).Alt().endpoints.size());
  return kIOReturnSuccess;
}

IOReturn GetConfigurationValue(void* self, UInt8* v) {
  if (!v) return kIOReturnBadArgument;
  *v = State(self).core->info.configurationValue;
  return kIOReturnSuccess;
}

IOReturn GetInterfaceNumber(void* self, UInt8* v) {
  if (!v) return kIOReturnBadArgument;
  *v = State(self).Info().number;
  return kIOReturnSuccess;
}

IOReturn GetAlternateSetting(void* self, UInt8* v) {
  if (!v) return kIOReturnBadArgument;
  *v = State(self).Alt().number;
  return kIOReturnSuccess;
}

IOReturn SetAlternateInterface(void* self, UInt8 setting) {
  auto& st = State(self);
  auto* host = HostOrNull();
  if (!st.open || !host) return kIOReturnNotOpen;
  const auto& alts = st.Info().alternates;
  for (std::size_t i = 0; i < alts.size(); ++i) {
    // Settings are matched by their number, not their position; st.alt keeps the position, so
    // Alt() and Pipe() follow the new setting. An unknown number returns BadArgument without a
    // request to the host.
    if (alts[i].number != setting) continue;
    const IOReturn status = host->SetAltSetting(st.core->handle, st.Info().number, setting);
    // A failed request leaves the previous setting current.
    if (status == kIOReturnSuccess) st.alt = i;
    return status;
  }
  return kIOReturnBadArgument;
}

IOReturn GetPipeProperties(void* self, UInt8 pipeRef, UInt8* direction, UInt8* number,
                           UInt8* transferType, UInt16* maxPacketSize, UInt8* interval) {
  auto& st = State(self);
  if (!st.open) return kIOReturnNotOpen;
  const usb::Endpoint* ep = st.Pipe(pipeRef);
  // Unknown pipes and endpoints the host cannot describe both give BadArgument; null
  // out-parameters are skipped below.
  if (!ep || !ep->readable) return kIOReturnBadArgument;
  if (direction) *direction = (ep->address & 0x80) ? kUSBIn : kUSBOut;
  if (number) *number = ep->address & 0x0F;
  if (transferType) *transferType = ep->transferType;
  if (maxPacketSize) *maxPacketSize = ep->maxPacketSize;
  if (interval) *interval = ep->interval;
  return kIOReturnSuccess;
}

IOReturn ControlRequestTO(void* self, UInt8 pipeRef, IOUSBDevRequestTO* req) {
  if (!req) return kIOReturnBadArgument;
  auto& st = State(self);
  req->wLenDone = 0;
  if (!st.open || !st.core->handle) return kIOReturnNotOpen;
  // Only the default pipe takes control requests here.
  if (pipeRef != 0) return kIOReturnBadArgument;
  return ControlOnCore(*st.core, *req);
}

IOReturn CreateInterfaceAsyncEventSource(void* self, CFRunLoopSourceRef* source) {
  if (!source) return kIOReturnBadArgument;
  auto& st = State(self);
  // Created once and reused, so every call hands back the same source; Release frees it together
  // with the interface.
  if (!st.source) st.source = new EventSource(st.core);
  *source = st.source;
  return kIOReturnSuccess;
}

IOReturn WritePipeAsyncTO(void* self, UInt8 pipeRef, void* buf, UInt32 size, UInt32 noDataTimeout,
                          UInt32 completionTimeout, IOAsyncCallback1 callback, void* refcon) {
  auto& st = State(self);
  auto* host = HostOrNull();
  const usb::Endpoint* ep = st.Pipe(pipeRef);
  IOReturn status = kIOReturnSuccess;
  // Checked in order: interface, device and host first, then the pipe must be a bulk OUT endpoint,
  // and a nonzero size needs a buffer.
  if (!st.open || !st.core->handle || !host)
    status = kIOReturnNotOpen;
  else if (!ep || ep->transferType != kUSBBulk || (ep->address & 0x80) || (!buf && size))
    status = kIOReturnBadArgument;

  // The write's facts, shared with the completion. The bytes' hash is taken once the write
  // is on its way, and the line's fields are made when the transcript writes it, so that
  // neither delays the next chunk.
  struct Pending {
    std::string device;
    UInt8 pipe;
    const void* buf;
    UInt32 size;
    std::string sha256;  // empty until hashed
    void Hash() {
      // Hashed at most once and only while a transcript is open; a null buffer hashes as zero
      // bytes.
      if (transcript::IsOpen() && sha256.empty()) sha256 = plat::Sha256Hex(buf, buf ? size : 0);
    }
  };
  // The shared Pending is moved into the deferred closure, so the write's facts last until the
  // transcript writes the line.
  auto log = [](std::shared_ptr<const Pending> p, IOReturn result, UInt32 transferred) {
    LogLater([p = std::move(p), status = UInt32(result), transferred] {
      nlohmann::json fields{{"op", "write"},     {"device", p->device}, {"pipe", p->pipe},
                            {"length", p->size}, {"status", status},    {"transferred", transferred}};
      if (!p->sha256.empty()) fields["sha256"] = p->sha256;
      return fields;
    });
  };
  // Shared because the completion may run after this call returns and still needs the write's
  // facts.
  auto pending = std::make_shared<Pending>(Pending{st.core->info.label, pipeRef, buf, size, {}});
  if (status == kIOReturnSuccess) {
    // The caller keeps the buffer until the completion has run.
    auto done = [callback, refcon, pending, log](IOReturn result, UInt32 transferred) {
      // Does nothing when the hash was already taken after submission.
      pending->Hash();
      log(pending, result, transferred);
      pacing::RequestPromptNullEvent();
      if (callback)
        callback(refcon, result, reinterpret_cast<void*>(static_cast<std::uintptr_t>(transferred)));
    };
    // From here the host owns the completion; if submission fails it never runs.
    status = host->SubmitBulkOut(st.core->handle, ep->address, buf, size, noDataTimeout,
                                 completionTimeout, std::move(done));
    if (status == kIOReturnSuccess) {
      // Hashed only after submission so that the hash does not delay the write; the completion
      // logs the line for a successful write.
      pending->Hash();
      return status;
    }
  }
  // A rejected or failed write is logged here with no bytes transferred, since no completion will
  // follow.
  pending->Hash();
  log(pending, status, 0);
  return status;
}

// Positional entries, in the order of IOUSBInterfaceInterface182's fields.
constexpr IOUSBInterfaceInterface182 kTable = {
    Query,
    AddRef,
    Release,
    USBInterfaceOpen,
    USBInterfaceClose,
    GetNumEndpoints,
    GetConfigurationValue,
    GetInterfaceNumber,
    GetAlternateSetting,
    SetAlternateInterface,
    GetPipeProperties,
    ControlRequestTO,
    CreateInterfaceAsyncEventSource,
    WritePipeAsyncTO,
};

}  // namespace

IOUSBInterfaceInterface182** NewInterfaceObject(std::shared_ptr<DeviceCore> core,
                                                std::size_t index) {
  // A fresh state is closed, on the default setting, with no event source and one reference.
  auto* st = new InterfaceState;
  st->core = std::move(core);
  st->index = index;
  auto* obj = new InterfaceObject{&kTable, st};
  liveTables.fetch_add(1);
  return reinterpret_cast<IOUSBInterfaceInterface182**>(obj);
}

}  // namespace plat::iokit

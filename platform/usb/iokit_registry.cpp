// Mach ports, service matching, iterators, plug-ins: the named objects of the IOKit
// stand-in, kept in one registry so that every name handed out can be counted and
// checked when it comes back.
#include <cstring>
#include <map>
#include <set>
#include <variant>
#include <vector>

#include "platform/cf_number.h"
#include "platform/cf_string.h"
#include "platform/transcript.h"
#include "platform/usb/iokit_objects.h"

namespace plat::iokit {

// Counts the table objects handed out: the plug-ins made here and the device and interface objects
// made by NewDeviceObject and NewInterfaceObject. LiveObjects adds it to the registry's names.
std::atomic<long> liveTables{0};

namespace {

// mach_port_deallocate returns this for a name that is not a live port.
constexpr kern_return_t KERN_INVALID_NAME = 15;

// A service: a USB device, or one interface of an opened device.
struct DeviceService {
  // A copy of the descriptors as listed when the device matched. A plug-in later builds its device
  // object from this copy.
  usb::DeviceInfo info;
};
struct InterfaceService {
  std::shared_ptr<DeviceCore> core;
  // A position in core->info.interfaces, not the descriptor's bInterfaceNumber.
  std::size_t index;
};
// An iterator hands out the services it was made with, in order.
struct Iterator {
  // Copies of the services; `next` only moves forward, so once it reaches pending.size() every
  // further IOIteratorNext returns 0.
  std::vector<std::variant<DeviceService, InterfaceService>> pending;
  std::size_t next = 0;
};
using Entry = std::variant<DeviceService, InterfaceService, Iterator>;

// Ports and objects take their names from one counter, so a port name never equals an object name.
// IOObjectRelease erases objects and mach_port_deallocate erases ports.
struct Registry {
  std::map<io_object_t, Entry> objects;
  std::set<mach_port_t> ports;
  // Starts above 0, so no name handed out is the 0 that IOIteratorNext returns at the end, nor the
  // 1 of mach_task_self.
  UInt32 nextName = 0x1001;

  io_object_t Add(Entry e) {
    const io_object_t name = nextName++;
    objects.emplace(name, std::move(e));
    return name;
  }
};

// Built on its first use, so the registry exists whichever entry point is called first.
Registry& registry() {
  static Registry r;
  return r;
}

constexpr CFUUIDObject MakeUUID(UInt8 tag) {
  // Our own identifiers: only their being distinct matters.
  return CFUUIDObject{{{0x46, 0x4C, 0x55, 0x53, 0x48, 0x55, 0x54, 0x49, 0x4C, 0x00, 0x00, 0x00,
                        0x00, 0x00, 0x00, tag}}};
}
// These five differ only in their last byte. The exported CFUUIDRef constants at the end of the
// file point at them.
constexpr CFUUIDObject kDeviceUserClient = MakeUUID(1);
constexpr CFUUIDObject kInterfaceUserClient = MakeUUID(2);
constexpr CFUUIDObject kPlugIn = MakeUUID(3);
constexpr CFUUIDObject kDeviceInterface = MakeUUID(4);
constexpr CFUUIDObject kInterfaceInterface = MakeUUID(5);

// ---- The plug-in object -------------------------------------------------------------
struct PlugInState {
  ULONG refs = 1;
  std::variant<DeviceService, InterfaceService> service;
};
using PlugInObject = TableObject<IOCFPlugInInterface, PlugInState>;

// Answers only the interface that fits the service's kind. A device service gives a new device
// object for kIOUSBDeviceInterfaceID, and an interface service gives a new interface object for
// kIOUSBInterfaceInterfaceID. Each new object has its own refcount of 1 for the caller to release.
// Any other pairing leaves *ppv null.
HRESULT PlugInQuery(void* self, REFIID iid, LPVOID* ppv) {
  if (!ppv) return E_NOINTERFACE;
  *ppv = nullptr;
  auto* st = FromSelf<PlugInObject>(self)->state;
  if (auto* d = std::get_if<DeviceService>(&st->service);
      d && SameUUID(iid, kIOUSBDeviceInterfaceID)) {
    *ppv = NewDeviceObject(d->info);
    return S_OK;
  }
  if (auto* i = std::get_if<InterfaceService>(&st->service);
      i && SameUUID(iid, kIOUSBInterfaceInterfaceID)) {
    *ppv = NewInterfaceObject(i->core, i->index);
    return S_OK;
  }
  return E_NOINTERFACE;
}

ULONG PlugInAddRef(void* self) { return ++FromSelf<PlugInObject>(self)->state->refs; }

// The count is read into `left` before the state is deleted. At zero, the live count drops by the
// one that IOCreatePlugInInterfaceForService added.
ULONG PlugInRelease(void* self) {
  auto* obj = FromSelf<PlugInObject>(self);
  const ULONG left = --obj->state->refs;
  if (left == 0) {
    delete obj->state;
    delete obj;
    liveTables.fetch_sub(1);
  }
  return left;
}

constexpr IOCFPlugInInterface kPlugInTable = {PlugInQuery, PlugInAddRef, PlugInRelease};

// A key missing from the dictionary matches any device, and an unreadable number rejects the
// device. Example: a product ID of 0x8001 arrives as -32767. It becomes 0xFFFF8001 as UInt32, and
// masking leaves 0x8001, which matches.
bool DeviceMatches(const usb::DeviceInfo& d, CFDictionaryRef matching) {
  // The dictionary holds signed 32-bit numbers (a product ID of 0x8000 or more arrives
  // widened with its sign); USB IDs are 16 bits, so only the low 16 bits take part.
  for (auto [key, value] : {std::pair{"idVendor", d.vendor}, std::pair{"idProduct", d.product}}) {
    auto* number =
        static_cast<CFNumberRef>(CFDictionaryGetValue(matching, plat::cf::ConstantString(key)));
    if (!number) continue;
    SInt32 wanted = 0;
    if (!CFNumberGetValue(number, kCFNumberSInt32Type, &wanted)) return false;
    if (UInt16(UInt32(wanted) & 0xFFFF) != value) return false;
  }
  return true;
}

}  // namespace


// A null `b` never matches; otherwise every byte of `a` is compared.
bool SameUUID(const CFUUIDBytes& a, CFUUIDRef b) {
  return b && std::memcmp(a.byte, b->bytes.byte, sizeof a.byte) == 0;
}

usb::Host* HostOrNull() { return usb::CurrentHost(); }

// With no transcript open the event is dropped; in LogLater the function is then never called.
void Log(nlohmann::json fields) {
  if (!transcript::IsOpen()) return;
  transcript::Write("usb", std::move(fields));
}

void LogLater(std::function<nlohmann::json()> fields) {
  if (!transcript::IsOpen()) return;
  transcript::WriteLater("usb", std::move(fields));
}

// Only each interface's first alternate setting is tested, and an interface without alternates is
// never listed. Example: a request with class 7 and every other field kIOUSBFindInterfaceDontCare
// lists each interface whose first alternate has class 7.
io_iterator_t NewInterfaceIterator(std::shared_ptr<DeviceCore> core,
                                   const IOUSBFindInterfaceRequest& request) {
  auto fits = [](UInt16 wanted, UInt8 value) {
    return wanted == kIOUSBFindInterfaceDontCare || wanted == value;
  };
  Iterator it;
  const auto& interfaces = core->info.interfaces;
  for (std::size_t i = 0; i < interfaces.size(); ++i) {
    if (interfaces[i].alternates.empty()) continue;
    const auto& alt = interfaces[i].alternates.front();
    if (fits(request.bInterfaceClass, alt.interfaceClass) &&
        fits(request.bInterfaceSubClass, alt.interfaceSubClass) &&
        fits(request.bInterfaceProtocol, alt.interfaceProtocol) &&
        fits(request.bAlternateSetting, alt.number))
      it.pending.emplace_back(InterfaceService{core, i});
  }
  auto& r = registry();
  // The caller gives the iterator back with IOObjectRelease.
  return r.Add(std::move(it));
}

// Counts ports, named objects and tables together, so a run that gave everything back reads 0.
long LiveObjects() {
  auto& r = registry();
  return long(r.objects.size() + r.ports.size()) + liveTables.load();
}

}  // namespace plat::iokit

using plat::iokit::registry;

// Plug-in types are later checked by pointer identity against these, while interface IDs are
// compared by bytes through SameUUID.
const CFUUIDRef kIOUSBDeviceUserClientTypeID = &plat::iokit::kDeviceUserClient;
const CFUUIDRef kIOUSBInterfaceUserClientTypeID = &plat::iokit::kInterfaceUserClient;
const CFUUIDRef kIOCFPlugInInterfaceID = &plat::iokit::kPlugIn;
const CFUUIDRef kIOUSBDeviceInterfaceID = &plat::iokit::kDeviceInterface;
const CFUUIDRef kIOUSBInterfaceInterfaceID = &plat::iokit::kInterfaceInterface;

CFUUIDBytes CFUUIDGetUUIDBytes(CFUUIDRef uuid) { return uuid ? uuid->bytes : CFUUIDBytes{}; }

mach_port_t mach_task_self() { return 1; }

// Only names made by IOMasterPort are found. Deallocating the same name a second time gives
// KERN_INVALID_NAME.
kern_return_t mach_port_deallocate(mach_port_t, mach_port_t name) {
  auto& r = registry();
  return r.ports.erase(name) ? KERN_SUCCESS : plat::iokit::KERN_INVALID_NAME;
}

// Before a host is installed, no port is made.
kern_return_t IOMasterPort(mach_port_t, mach_port_t* masterPort) {
  if (!masterPort) return kIOReturnBadArgument;
  if (!plat::iokit::HostOrNull()) return kIOReturnNoDevice;
  auto& r = registry();
  *masterPort = r.nextName++;
  r.ports.insert(*masterPort);
  return KERN_SUCCESS;
}

// Only this class name is supported. DeviceMatches reads any idVendor or idProduct key that is
// added to the dictionary.
CFMutableDictionaryRef IOServiceMatching(const char* name) {
  if (!name || std::strcmp(name, "IOUSBDevice") != 0) return nullptr;
  CFMutableDictionaryRef dict = CFDictionaryCreateMutable(kCFAllocatorDefault);
  CFDictionarySetValue(dict, CFSTR("IOProviderClass"), CFSTR("IOUSBDevice"));
  return dict;
}

kern_return_t IOServiceGetMatchingServices(mach_port_t masterPort, CFDictionaryRef matching,
                                           io_iterator_t* existing) {
  // The dictionary is consumed whatever happens.
  struct Consume {
    CFDictionaryRef d;
    ~Consume() { CFRelease(d); }
  } consume{matching};
  // The checks run in order: arguments, provider class, host, then port. The device list is read
  // from the host once, so devices plugged in later need a new call.
  if (!matching || !existing) return kIOReturnBadArgument;
  auto* cls = static_cast<CFTypeRef>(CFDictionaryGetValue(matching, CFSTR("IOProviderClass")));
  if (!plat::cf::StringEquals(cls, CFSTR("IOUSBDevice"))) return kIOReturnBadArgument;
  auto* host = plat::iokit::HostOrNull();
  if (!host) return kIOReturnNoDevice;
  {
    auto& r = registry();
    // The port must come from IOMasterPort and not yet be deallocated.
    if (!r.ports.count(masterPort)) return kIOReturnBadArgument;
  }
  plat::iokit::Iterator it;
  for (auto& d : host->ListDevices())
    if (plat::iokit::DeviceMatches(d, matching))
      it.pending.emplace_back(plat::iokit::DeviceService{std::move(d)});
  auto& r = registry();
  *existing = r.Add(std::move(it));
  return kIOReturnSuccess;
}

// Each call names a fresh service made from the next pending entry, and the caller releases that
// name. Zero stands for an unknown name, a name that is not an iterator, or the end.
io_object_t IOIteratorNext(io_iterator_t iterator) {
  auto& r = registry();
  auto found = r.objects.find(iterator);
  if (found == r.objects.end()) return 0;
  auto* it = std::get_if<plat::iokit::Iterator>(&found->second);
  if (!it || it->next >= it->pending.size()) return 0;
  auto service = it->pending[it->next++];
  return std::visit([&](auto& s) { return r.Add(s); }, service);
}

// Releasing an iterator leaves the services it already handed out alive. Port names are not found
// here.
kern_return_t IOObjectRelease(io_object_t object) {
  auto& r = registry();
  return r.objects.erase(object) ? kIOReturnSuccess : kIOReturnBadArgument;
}

kern_return_t IOCreatePlugInInterfaceForService(io_service_t service, CFUUIDRef pluginType,
                                                CFUUIDRef interfaceType,
                                                IOCFPlugInInterface*** theInterface,
                                                SInt32* theScore) {
  using namespace plat::iokit;
  // interfaceType must equal kIOCFPlugInInterfaceID by its bytes. pluginType must be the
  // user-client ID of the service's kind.
  if (!theInterface || !pluginType || !SameUUID(interfaceType ? interfaceType->bytes : CFUUIDBytes{},
                                                kIOCFPlugInInterfaceID))
    return kIOReturnBadArgument;
  *theInterface = nullptr;
  auto& r = registry();
  auto found = r.objects.find(service);
  if (found == r.objects.end()) return kIOReturnBadArgument;
  auto* st = new PlugInState;
  if (auto* d = std::get_if<DeviceService>(&found->second);
      d && pluginType == kIOUSBDeviceUserClientTypeID) {
    // The plug-in holds its own copy of the service, so it keeps working after the service's name
    // is released.
    st->service = *d;
  } else if (auto* i = std::get_if<InterfaceService>(&found->second);
             i && pluginType == kIOUSBInterfaceUserClientTypeID) {
    st->service = *i;
  } else {
    delete st;
    return kIOReturnBadArgument;
  }
  // Its refcount starts at 1 in PlugInState, and it stays counted in liveTables until its last
  // Release.
  auto* obj = new PlugInObject{&kPlugInTable, st};
  liveTables.fetch_add(1);
  *theInterface = reinterpret_cast<IOCFPlugInInterface**>(obj);
  if (theScore) *theScore = 0;
  return kIOReturnSuccess;
}

// IOKit as the printer link calls it: the Mach master port, service matching, iterators,
// plug-ins, and the USB device and interface objects. The objects are called through
// tables of function pointers whose first argument is the object itself (the COM style of
// the plug-in architecture): `(*dev)->USBDeviceOpen(dev)`.
//
// Underneath, every call goes to the USB host backend chosen at start-up
// (platform/usb/host.h); every object handed out here is counted, so that tests can check
// that a close leaves nothing behind (plat::iokit::LiveObjects).
#pragma once

#include "platform/cf_dictionary.h"
#include "platform/cf_runloop.h"
#include "platform/mactypes.h"

// ---- Results ----------------------------------------------------------------------
inline constexpr IOReturn kIOReturnSuccess = 0;
inline constexpr kern_return_t KERN_SUCCESS = 0;
inline constexpr IOReturn kIOReturnError = IOReturn(0xE00002BC);
inline constexpr IOReturn kIOReturnNoMemory = IOReturn(0xE00002BD);
inline constexpr IOReturn kIOReturnBadArgument = IOReturn(0xE00002C2);
inline constexpr IOReturn kIOReturnExclusiveAccess = IOReturn(0xE00002C5);
inline constexpr IOReturn kIOReturnUnsupported = IOReturn(0xE00002C7);
inline constexpr IOReturn kIOReturnNoDevice = IOReturn(0xE00002C0);
inline constexpr IOReturn kIOReturnNotOpen = IOReturn(0xE00002CD);
inline constexpr IOReturn kIOReturnNotPermitted = IOReturn(0xE00002E2);
inline constexpr IOReturn kIOReturnNotResponding = IOReturn(0xE00002ED);
inline constexpr IOReturn kIOReturnTimeout = IOReturn(0xE00002D6);
inline constexpr IOReturn kIOReturnAborted = IOReturn(0xE00002EB);
inline constexpr IOReturn kIOUSBPipeStalled = IOReturn(0xE000404F);
inline constexpr IOReturn kIOUSBTransactionTimeout = IOReturn(0xE0004051);

// ---- Mach ports and service matching -----------------------------------------------
inline constexpr mach_port_t MACH_PORT_NULL = 0;
inline constexpr mach_port_t bootstrap_port = 0;

// The calling task's own port.
mach_port_t mach_task_self();
// Releases a port name obtained from IOMasterPort. KERN_SUCCESS, or a failure for a name
// that is not held.
kern_return_t mach_port_deallocate(mach_port_t task, mach_port_t name);
// A new master port for talking to IOKit, in *masterPort. KERN_SUCCESS; kIOReturnNoDevice
// when the USB host backend is not available.
kern_return_t IOMasterPort(mach_port_t bootstrapPort, mach_port_t* masterPort);

// A new matching dictionary for services of `name` ("IOUSBDevice"); null for other names.
CFMutableDictionaryRef IOServiceMatching(const char* name);
// An iterator over the services that match. Consumes one reference of `matching`, also on
// failure. For "IOUSBDevice", "idVendor" and "idProduct" (numbers) compare with the low 16
// bits of the device's IDs; a missing key matches every value. kIOReturnSuccess,
// kIOReturnBadArgument (no dictionary, unknown class, master port not held).
kern_return_t IOServiceGetMatchingServices(mach_port_t masterPort, CFDictionaryRef matching,
                                           io_iterator_t* existing);
// The next object of the iterator (a new reference the caller releases), 0 at the end.
io_object_t IOIteratorNext(io_iterator_t iterator);
// Drops a reference of a service or iterator. kIOReturnSuccess, kIOReturnBadArgument.
kern_return_t IOObjectRelease(io_object_t object);

// ---- Plug-ins ----------------------------------------------------------------------
using HRESULT = SInt32;
using ULONG = UInt32;
using LPVOID = void*;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_NOINTERFACE = HRESULT(0x80000004);

struct CFUUIDBytes {
  UInt8 byte[16];
};
using REFIID = CFUUIDBytes;
struct CFUUIDObject {
  CFUUIDBytes bytes;
};
using CFUUIDRef = const CFUUIDObject*;
CFUUIDBytes CFUUIDGetUUIDBytes(CFUUIDRef uuid);

// Plug-in types and the interfaces they offer.
extern const CFUUIDRef kIOUSBDeviceUserClientTypeID;
extern const CFUUIDRef kIOUSBInterfaceUserClientTypeID;
extern const CFUUIDRef kIOCFPlugInInterfaceID;
extern const CFUUIDRef kIOUSBDeviceInterfaceID;
extern const CFUUIDRef kIOUSBInterfaceInterfaceID;

// The plug-in object through which the device or interface object is obtained.
struct IOCFPlugInInterface {
  // The object for `iid` in *ppv (a new reference): S_OK, or E_NOINTERFACE with *ppv null.
  HRESULT (*QueryInterface)(void* self, REFIID iid, LPVOID* ppv);
  ULONG (*AddRef)(void* self);
  // Drops a reference; returns the references left.
  ULONG (*Release)(void* self);
};

// A plug-in for a service: kIOReturnSuccess, kIOReturnBadArgument (not a service of that
// type), kIOReturnNoDevice (the device left the bus).
kern_return_t IOCreatePlugInInterfaceForService(io_service_t service, CFUUIDRef pluginType,
                                                CFUUIDRef interfaceType,
                                                IOCFPlugInInterface*** theInterface,
                                                SInt32* theScore);

// ---- USB device and interface objects ------------------------------------------------
enum : UInt8 { kUSBOut = 0, kUSBIn = 1 };
enum : UInt8 { kUSBControl = 0, kUSBIsoc = 1, kUSBBulk = 2, kUSBInterrupt = 3 };
inline constexpr UInt16 kIOUSBFindInterfaceDontCare = 0xFFFF;

// A control request with time-outs in milliseconds (0: none). wLenDone gets the count of
// data bytes moved.
struct IOUSBDevRequestTO {
  UInt8 bmRequestType;
  UInt8 bRequest;
  UInt16 wValue;
  UInt16 wIndex;
  UInt16 wLength;
  void* pData;
  UInt32 wLenDone;
  UInt32 noDataTimeout;
  UInt32 completionTimeout;
};

// Which interfaces an interface iterator visits; kIOUSBFindInterfaceDontCare matches all.
struct IOUSBFindInterfaceRequest {
  UInt16 bInterfaceClass;
  UInt16 bInterfaceSubClass;
  UInt16 bInterfaceProtocol;
  UInt16 bAlternateSetting;
};

// Completion of an asynchronous request: the refcon given, the status, and the count of
// bytes moved carried in arg0.
using IOAsyncCallback1 = void (*)(void* refcon, IOReturn result, void* arg0);

struct IOUSBDeviceInterface182 {
  HRESULT (*QueryInterface)(void* self, REFIID iid, LPVOID* ppv);
  ULONG (*AddRef)(void* self);
  // Drops a reference (an open device is closed with its last one); the references left.
  ULONG (*Release)(void* self);
  // kIOReturnSuccess; kIOReturnExclusiveAccess while another client holds the device;
  // kIOReturnNoDevice when it has left the bus.
  IOReturn (*USBDeviceOpen)(void* self);
  // As USBDeviceOpen, but asks the holder to give the device up.
  IOReturn (*USBDeviceOpenSeize)(void* self);
  // kIOReturnSuccess; kIOReturnNotOpen.
  IOReturn (*USBDeviceClose)(void* self);
  // The device descriptor's iSerialNumber. kIOReturnSuccess.
  IOReturn (*USBGetSerialNumberStringIndex)(void* self, UInt8* si);
  // A control request on the default pipe. kIOReturnSuccess, kIOReturnNotOpen, or the
  // failure the device or the link gave.
  IOReturn (*DeviceRequestTO)(void* self, IOUSBDevRequestTO* req);
  // An iterator over the device's interfaces (the device must be open).
  // kIOReturnSuccess, kIOReturnNotOpen.
  IOReturn (*CreateInterfaceIterator)(void* self, IOUSBFindInterfaceRequest* req,
                                      io_iterator_t* iter);
};

struct IOUSBInterfaceInterface182 {
  HRESULT (*QueryInterface)(void* self, REFIID iid, LPVOID* ppv);
  ULONG (*AddRef)(void* self);
  ULONG (*Release)(void* self);
  // kIOReturnSuccess; kIOReturnExclusiveAccess; kIOReturnNotOpen (device not open).
  IOReturn (*USBInterfaceOpen)(void* self);
  IOReturn (*USBInterfaceClose)(void* self);
  // Endpoints of the current alternate setting.
  IOReturn (*GetNumEndpoints)(void* self, UInt8* intfNumEndpoints);
  IOReturn (*GetConfigurationValue)(void* self, UInt8* configVal);
  IOReturn (*GetInterfaceNumber)(void* self, UInt8* intfNumber);
  IOReturn (*GetAlternateSetting)(void* self, UInt8* intfAltSetting);
  // kIOReturnSuccess; kIOReturnNotOpen; kIOReturnBadArgument (no such setting).
  IOReturn (*SetAlternateInterface)(void* self, UInt8 alternateSetting);
  // Properties of pipe `pipeRef` (1 and up: the endpoints of the current setting in
  // descriptor order). kIOReturnSuccess; kIOReturnNotOpen; kIOReturnBadArgument (no such
  // pipe, or its properties cannot be read).
  IOReturn (*GetPipeProperties)(void* self, UInt8 pipeRef, UInt8* direction, UInt8* number,
                                UInt8* transferType, UInt16* maxPacketSize, UInt8* interval);
  // A control request; only pipe 0 (the default pipe) is supported.
  IOReturn (*ControlRequestTO)(void* self, UInt8 pipeRef, IOUSBDevRequestTO* req);
  // The run-loop source that delivers this interface's completions. It belongs to the
  // interface (the same one every time) and lives as long as the interface object.
  IOReturn (*CreateInterfaceAsyncEventSource)(void* self, CFRunLoopSourceRef* source);
  // Queues a bulk-out write of `size` bytes from `buf` (kept in place until completion).
  // kIOReturnSuccess: `callback` runs later, on the thread whose run loop holds the
  // interface's source, when that loop runs. kIOReturnNotOpen, kIOReturnBadArgument (no
  // such pipe or not bulk out), or the refusal of the link.
  IOReturn (*WritePipeAsyncTO)(void* self, UInt8 pipeRef, void* buf, UInt32 size,
                               UInt32 noDataTimeout, UInt32 completionTimeout,
                               IOAsyncCallback1 callback, void* refcon);
};

namespace plat::iokit {
// IOKit objects alive right now (ports, services, iterators, plug-ins, device and
// interface objects), for leak checks in tests. The run-loop sources are CoreFoundation
// objects, counted by plat::cf::LiveObjects.
long LiveObjects();
}  // namespace plat::iokit

// Basic types of the toolbox layer: the integer widths, Pascal strings, geometry and the
// opaque references that the system's code passes around. Every platform header and the
// system's own headers start from here.
#pragma once

#include <cstddef>
#include <cstdint>

using UInt8 = std::uint8_t;
using SInt8 = std::int8_t;
using UInt16 = std::uint16_t;
using SInt16 = std::int16_t;
using UInt32 = std::uint32_t;
using SInt32 = std::int32_t;
using UInt64 = std::uint64_t;
using SInt64 = std::int64_t;

using Boolean = unsigned char;  // one byte, as the record's flags are stored
using OSErr = SInt16;
using OSStatus = SInt32;
using OSType = UInt32;
using FourCharCode = UInt32;
using ResType = UInt32;
using Size = long;
using Ptr = char*;
using Handle = char**;
using UniChar = UInt16;
using UniCharCount = unsigned long;

// Pascal strings: a length byte followed by up to 255 (or 63) characters.
using Str255 = unsigned char[256];
using Str63 = unsigned char[64];
using StringPtr = unsigned char*;
using ConstStringPtr = const unsigned char*;
using ConstStr255Param = const unsigned char*;

// Builds a four-character code from its text, e.g. FOUR_CHAR_CODE("APPL").
constexpr FourCharCode FOUR_CHAR_CODE(const char (&s)[5]) {
  return (FourCharCode(UInt8(s[0])) << 24) | (FourCharCode(UInt8(s[1])) << 16) |
         (FourCharCode(UInt8(s[2])) << 8) | FourCharCode(UInt8(s[3]));
}

constexpr OSErr noErr = 0;
constexpr OSErr paramErr = -50;
constexpr OSErr memFullErr = -108;
constexpr OSErr resNotFound = -192;
constexpr OSErr eofErr = -39;
constexpr OSErr fnfErr = -43;

struct Point {
  SInt16 v;
  SInt16 h;
};

struct Rect {
  SInt16 top;
  SInt16 left;
  SInt16 bottom;
  SInt16 right;
};

// A file's location: volume, parent folder and a name of at most 63 characters.
struct FSSpec {
  SInt16 vRefNum;
  SInt32 parID;
  Str63 name;
};

// Opaque references. Each is defined by the service that owns it (dialogs, windows,
// controls, menus, ports, regions, offscreen worlds, CoreFoundation and IOKit objects).
struct OpaqueDialogPtr;
struct OpaqueWindowPtr;
struct OpaqueControlRef;
struct OpaqueMenuRef;
struct OpaqueGrafPtr;
struct OpaqueRgnHandle;
struct OpaqueGWorldPtr;
using DialogRef = OpaqueDialogPtr*;
using DialogPtr = DialogRef;
using WindowRef = OpaqueWindowPtr*;
using WindowPtr = WindowRef;
using ControlRef = OpaqueControlRef*;
using ControlHandle = ControlRef;
using MenuRef = OpaqueMenuRef*;
using GrafPtr = OpaqueGrafPtr*;
using CGrafPtr = GrafPtr;
using RgnHandle = OpaqueRgnHandle*;
using GWorldPtr = OpaqueGWorldPtr*;

// Thread Manager thread identifier; 0 is no thread (kNoThreadID).
using ThreadID = UInt32;

// Mach and IOKit object names are small integers; 0 is none.
using mach_port_t = UInt32;
using kern_return_t = SInt32;
using IOReturn = SInt32;
using io_object_t = UInt32;
using io_iterator_t = io_object_t;
using io_service_t = io_object_t;

// CoreFoundation objects share one reference-counted base (see platform/corefoundation.h).
struct CFObject;
using CFTypeRef = const CFObject*;
struct CFDictionaryObject;
using CFMutableDictionaryRef = CFDictionaryObject*;
struct CFStringObject;
using CFStringRef = const CFStringObject*;
struct CFRunLoopSourceObject;
using CFRunLoopSourceRef = CFRunLoopSourceObject*;

// IOKit USB user-client interface tables (see platform/iokit.h).
struct IOUSBDeviceInterface182;
struct IOUSBInterfaceInterface182;

// The one state record of a run. main allocates it zero-filled and frees it after the
// dialog loop; every step, the USB link, the firmware file and the dialog code receive
// the same pointer. Fields keep this order and these widths.
#pragma once

#include "platform/mactypes.h"

// Update steps (the record's `step`). Value 4 is not used.
enum : UInt16 {
  STEP_GET_PRINTERINFO = 0,
  STEP_MODE_SHIFT = 1,
  STEP_CONFIRM = 2,
  STEP_WAIT_UPDATE_MODE = 3,
  STEP_SEND_ROM = 5,
  STEP_PAUSE_BEFORE_FLUSH = 6,
  STEP_FLUSH_ROM = 7,
  STEP_DONE = 8,
};

// Dialog states (the record's `state`).
enum : UInt16 {
  STATE_READY = 1,
  STATE_RUNNING = 2,
  STATE_FINISHED = 3,
};

// Bits of `openFlags`.
enum : UInt32 {
  kOpenFlagDevice = 1,     // device open, interfaceIterator held
  kOpenFlagInterface = 2,  // an interface is open in intf
};

constexpr int kPrinterNameSlots = 10;

struct UT_REC {
  // Dialog and printer identity
  DialogRef dialog;
  SInt16 productID;
  Str255 serialNumber;
  UInt32 romFileSize;

  // Update sequence control
  UInt16 step;
  UInt16 state;
  UInt32 modeWaitStart;
  UInt32 pollTick;
  UInt16 pollCount;
  UInt16 retryCount;
  Boolean portOpen;
  Boolean sendDone;
  Boolean flushDone;
  Boolean inUpdateMode;
  ThreadID sendThreadID;
  ThreadID flushThreadID;
  UInt32 lastError;

  // Resources of a running transfer
  SInt16 romFileRef;
  Ptr sendBuffer;

  // Firmware file
  FSSpec romFileSpec;
  Str255 printerNames[kPrinterNameSlots];
  Str255 romVersion;
  UInt8 PDflag;
  UInt32 flushTime;
  UInt32 romInfoSize;
  UInt32 romDataSize;
  SInt16 romProductID;

  // Printer device ID
  Str255 devStatus;
  Str255 devModel;
  Str255 devDescription;
  Str255 devVersion;

  // USB connection
  SInt32 matchVendorID;
  SInt32 matchProductID;
  mach_port_t masterPort;
  CFMutableDictionaryRef matchingDict;
  io_iterator_t deviceIterator;
  io_service_t usbDeviceRef;
  UInt8 deviceIDBuf[256];
  UInt32 openFlags;
  IOUSBDeviceInterface182** dev;
  io_iterator_t interfaceIterator;
  UInt8 inPipeRef;
  UInt8 outPipeRef;
};

// Result codes: 0 is success; the high byte groups them (0x01/0x02 USB set-up, 0x03
// memory, 0x0B firmware file, 0x0D environment, 0x80 system and dialog, 0x90 printer).
#pragma once

#include "platform/mactypes.h"

enum : UInt32 {
  kErrNone = 0x0000,
  kErrPipeProperties = 0x0101,
  kErrUSBService = 0x0200,
  kErrMemory = 0x0301,
  kErrSeekMode = 0x0B00,
  kErrRomFileOpen = 0x0B01,
  kErrFile0B02 = 0x0B02,
  kErrRomFileData = 0x0B03,
  kErrFile0B04 = 0x0B04,
  kErrRomFileSeek = 0x0B05,
  kErrNoRomFile = 0x0B06,
  kErrManyRomFiles = 0x0B07,
  kErrEnv0D07 = 0x0D07,
  kErrClassicRunning = 0x0D08,
  kErrOSVersion = 0x8001,
  kErrNoDialog = 0x8002,
  kErrDevice9000 = 0x9000,
  kErrDevice9001 = 0x9001,
  kErrDevice9002 = 0x9002,
  kErrManyPrinters = 0x9003,
  kErrNoPrinter = 0x9004,
  kErrDevice9005 = 0x9005,
  kErrNoVersionKey = 0x9006,
  kErrNoStatusKey = 0x9007,
  kErrDevice9008 = 0x9008,
  kErrDeviceIDFormat = 0x900A,
  kErrPrinterMode = 0x900B,
  kErrUSBInterface = 0x900C,
  kErrDevice900D = 0x900D,
  kErrDevice900E = 0x900E,
  kErrTransfer = 0x900F,
  kErrRewrite = 0x9011,
};

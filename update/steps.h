// The update steps after the user starts the sequence: identification, mode shift,
// transfer and rewrite wait, and the printer-mode classification they share.
#pragma once

#include "app/ut_rec.h"

// Printer modes, from the device ID's status value.
enum : SInt32 {
  ROMMODE_NORMAL = 1,    // "10"
  ROMMODE_UPDATE = 2,    // "80"
  ROMMODE_FAILED = 3,    // "90"
  ROMMODE_A0 = 4,        // "A0"
  ROMMODE_COMPLETE = 5,  // "C0"
  ROMMODE_OTHER = 6,
};

SInt32 CheckROMMode(UT_REC* rec);
UInt32 GET_PRINTERINFO(UT_REC* rec, DialogRef dialog);
UInt32 MODE_SHIFT(UT_REC* rec, DialogRef dialog);
UInt32 INIT_SEND_ROM(UT_REC* rec, DialogRef dialog);
UInt32 SEND_ROM(UT_REC* rec, DialogRef dialog);
void* sendThread(void* param);
UInt32 INIT_FLUSH_ROM(UT_REC* rec, DialogRef dialog);
UInt32 FLUSH_ROM(UT_REC* rec, DialogRef dialog);
void* flushThread(void* param);

// The update steps after the user starts the sequence: identification, mode shift,
// transfer and rewrite wait, and the printer-mode classification they share.
#pragma once

#include "core/ut_rec.h"

// Printer modes, from the device ID's status value.
enum : SInt32 {
  ROMMODE_NORMAL = 1,    // "10"
  ROMMODE_UPDATE = 2,    // "80"
  ROMMODE_FAILED = 3,    // "90"
  ROMMODE_A0 = 4,        // "A0"
  ROMMODE_COMPLETE = 5,  // "C0"
  ROMMODE_OTHER = 6,
};

// The mode of the current devStatus, compared exactly (length and case); reads nothing
// from the printer. Returns one of ROMMODE_NORMAL to ROMMODE_OTHER.
SInt32 CheckROMMode(UT_REC* rec);

// Identifies the one connected printer and shows its model and versions; step becomes
// STEP_CONFIRM. Returns 0, kErrManyPrinters, kErrNoPrinter (also: device ID unreadable)
// or kErrPrinterMode (port cannot be opened, or a mode other than normal or update).
// The port is closed on return.
UInt32 GET_PRINTERINFO(UT_REC* rec, DialogRef dialog);
// Sends the two mode-shift command blocks to a printer in normal mode (nothing to one in
// update mode, which sets inUpdateMode); step becomes STEP_WAIT_UPDATE_MODE and pollTick
// the current tick count. Returns 0, kErrManyPrinters, kErrNoPrinter (device ID
// unreadable) or kErrPrinterMode (port, refused mode, failed write). The port is closed
// on return.
UInt32 MODE_SHIFT(UT_REC* rec, DialogRef dialog);

// Opens the port and the firmware file, makes the buffer and the send thread; step
// becomes STEP_SEND_ROM. Returns 0, kErrPrinterMode, kErrRomFileData (the file's size
// changed), kErrRomFileOpen or kErrMemory; on failure nothing stays open or allocated.
UInt32 INIT_SEND_ROM(UT_REC* rec, DialogRef dialog);
// Gives the send thread one turn, or, once it has finished, releases the thread, buffer
// and file; step becomes STEP_PAUSE_BEFORE_FLUSH. Returns 0, or the thread's failure
// (kErrRomFileData, kErrTransfer), after which the port is closed too.
UInt32 SEND_ROM(UT_REC* rec, DialogRef dialog);
// The send thread's entry: one chunk per turn. Its parameter is the record.
void* sendThread(void* param);

// Makes the flush thread; step becomes STEP_FLUSH_ROM. Returns 0 or kErrMemory (the
// port is then closed).
UInt32 INIT_FLUSH_ROM(UT_REC* rec, DialogRef dialog);
// Gives the flush thread one turn, or, once it has finished, judges the printer's status
// and closes the port: "C0", "80" or "10" confirm the rewrite (step becomes STEP_DONE).
// Returns 0 or kErrRewrite.
UInt32 FLUSH_ROM(UT_REC* rec, DialogRef dialog);
// The flush thread's entry; never returns. Its parameter is the record.
void* flushThread(void* param);

// Closes the port that a step opened (CloseUSBPort, whose result changes nothing here)
// and clears portOpen.
void ClosePort(UT_REC* rec);
// Frees the transfer buffer and clears sendBuffer.
void FreeSendBuffer(UT_REC* rec);
// Closes the firmware file that the transfer reads and clears romFileRef.
void CloseSendFile(UT_REC* rec);

// Releases whatever a transfer or rewrite wait still holds (thread, buffer, file, open
// port), for a dialog that ends while they run. Does nothing when none is held; safe to
// call more than once. Call it on the main thread once the dialog loop has ended.
void ReleaseUpdateResources(UT_REC* rec);

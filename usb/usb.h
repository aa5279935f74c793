// The printer link over USB: discovery, port open and close, the device ID, bulk writes.
#pragma once

#include "core/ut_rec.h"

// The open interface of the printer (null when none), the run-loop source of the current
// write, and the status of the last failed write completion.
extern IOUSBInterfaceInterface182** intf;
extern CFRunLoopSourceRef runLoopSource;
extern SInt32 WCReturn;

// Counts the printers of the family with the file's product ID (rec->productID). With
// PDflag set, each is opened and its serial number read: the first fixes
// rec->serialNumber, and a later one counts only when its serial number is the current
// one less its last character (dealWithDevice2). Holds nothing on return.
// Results: 0 (one printer, or with PDflag a serial number stored), kErrManyPrinters (two
// or more), kErrNoPrinter (none, no search, or a device that cannot be opened or read).
UInt32 FindUSBDevice(UT_REC* rec);
// Finds the printer again, opens its device and interfaces (intf) and records its bulk
// pipes. Results: 0 (the port is open until CloseUSBPort), kErrUSBService (no search),
// kErrNoPrinter (none taken, or it stays held by another client), kErrUSBInterface,
// kErrPipeProperties. A failed open has closed the port again.
UInt32 OpenUSBPort(UT_REC* rec);
// Closes and releases the interface, the device and the search, in that order; with
// nothing open it only clears the search. Results: 0, kErrUSBInterface (a close failed
// or an object was still referenced; the rest stays held).
UInt32 CloseUSBPort(UT_REC* rec);
// Reads the open printer's device ID into devStatus, devModel, devDescription and
// devVersion (an empty value leaves its field as it was). Results: 0, kErrUSBInterface
// (no port, a failed request or an empty reply), kErrNoVersionKey, kErrNoStatusKey,
// kErrDeviceIDFormat (no DES or MDL).
UInt32 GetPrinterInfo(UT_REC* rec);
// Writes `size` bytes to the bulk-out pipe and waits, in the calling thread's run loop,
// until the write completes. Results: 0, kErrTransfer (no port, a bad size, the write
// refused or ending with a failure; WCReturn then holds its status).
UInt32 SendDataCommand(UT_REC* rec, const void* data, SInt32 size);
// One chunk of the firmware, as SendDataCommand; *size is read and never written back.
// Results: 0, kErrTransfer (also for a null size).
UInt32 RomDataSend(UT_REC* rec, const void* data, SInt32* size);

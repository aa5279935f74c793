// The printer link's inner functions, shared by its files and reached by its tests.
#pragma once

#include "core/ut_rec.h"
#include "platform/cf_string.h"
#include "platform/iokit.h"
#include "usb/device_id.h"
#include "platform/usb/vendor.h"

// Time-outs of the control requests (no data) and of the bulk writes (both), in ms.
inline constexpr UInt32 kControlNoDataTimeout = 10000;
inline constexpr UInt32 kWriteTimeout = 30000;

// Discovery with PDflag set: opens the device in rec->usbDeviceRef, reads its serial
// number and applies the serial-number rule; *counted tells whether it counts. The device
// is closed and released again. 0, kErrNoPrinter, kErrUSBInterface.
UInt32 dealWithDevice2(UT_REC* rec, Boolean* counted);
// Reads string descriptor `index` of rec->dev into a new CFString (*string, which the
// caller releases; untouched on failure). 0, kErrUSBInterface.
UInt32 get_StringDesc(UT_REC* rec, UInt16 index, CFStringRef* string);

// Port open: tries the device in rec->usbDeviceRef; *taken when it is the one to use.
// 0, kErrNoPrinter, kErrUSBInterface, or a result of dealWithInterface.
UInt32 dealWithDevice(UT_REC* rec, Boolean* taken);
// Opens one interface of the taken device into intf and records its bulk pipes.
// 0, kErrUSBInterface, kErrPipeProperties.
UInt32 dealWithInterface(UT_REC* rec, io_service_t service);
// Records the first bulk-in and bulk-out pipes among pipes 1 to count of intf.
// 0, kErrPipeProperties.
UInt32 dealWithPipes(UT_REC* rec, UInt8 count);

// Reads and parses the device ID into the record. 0, kErrUSBInterface, kErrNoVersionKey,
// kErrNoStatusKey, kErrDeviceIDFormat.
UInt32 GetDeviceInfo(UT_REC* rec);
// Asks the printer for its device ID (into rec->deviceIDBuf) and gives its text as a
// Pascal string. 0, kErrUSBInterface.
UInt32 GetDeviceID(UT_REC* rec, StringPtr id);

// The completion of every bulk write.
void WriteCompletion(void* refcon, IOReturn result, void* arg0);

// Shared by discovery and port open.
// Creates rec->dev for rec->usbDeviceRef. 0, kErrUSBInterface.
UInt32 CreateDeviceObject(UT_REC* rec);
// Opens rec->dev, retrying five times a second apart while another client holds it.
// 0, kErrNoPrinter.
UInt32 OpenDeviceWithRetry(UT_REC* rec);
// CreateDeviceObject, then OpenDeviceWithRetry; a device that does not open is released
// again. 0 (rec->dev open), kErrUSBInterface, kErrNoPrinter.
UInt32 CreateAndOpenDevice(UT_REC* rec);
// The serial-number string of rec->dev. 0, kErrNoPrinter (no index), kErrUSBInterface.
UInt32 ReadSerialNumber(UT_REC* rec, CFStringRef* serial);
// Closes and releases rec->dev (results ignored) and clears it.
void CloseAndReleaseDevice(UT_REC* rec);
// Sets up rec->masterPort and rec->deviceIterator for the printers of this model.
// 0, or `failure` with nothing held.
UInt32 StartDeviceSearch(UT_REC* rec, UInt32 failure);

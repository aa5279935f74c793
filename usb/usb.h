// The printer link over USB: discovery, port open and close, the device ID, bulk writes.
#pragma once

#include "app/ut_rec.h"

// The open interface of the printer (null when none), the run-loop source of the current
// write, and the status of the last failed write completion.
extern IOUSBInterfaceInterface182** intf;
extern CFRunLoopSourceRef runLoopSource;
extern SInt32 WCReturn;

UInt32 FindUSBDevice(UT_REC* rec);
UInt32 OpenUSBPort(UT_REC* rec);
UInt32 CloseUSBPort(UT_REC* rec);
UInt32 GetPrinterInfo(UT_REC* rec);
UInt32 SendDataCommand(UT_REC* rec, const void* data, SInt32 size);
UInt32 RomDataSend(UT_REC* rec, const void* data, SInt32* size);

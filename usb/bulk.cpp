// Bulk writes to the printer: one asynchronous write per call on the bulk-out pipe,
// waited for by running the calling thread's run loop until its completion arrives.
#include "core/result_codes.h"
#include "usb/usb.h"
#include "usb/usb_internal.h"

CFRunLoopSourceRef runLoopSource = nullptr;
SInt32 WCReturn = 0;

namespace {

// Set by WriteCompletion: the run loop can also end without a completion (the device
// went away with the write in flight), which must not count as success.
bool writeCompleted = false;

UInt32 SendBulk(UT_REC* rec, const void* data, SInt32 size) {
  if (!intf || size < 0 || (!data && size > 0)) return kErrTransfer;
  if ((*intf)->CreateInterfaceAsyncEventSource(intf, &runLoopSource) != kIOReturnSuccess)
    return kErrTransfer;
  CFRunLoopAddSource(CFRunLoopGetCurrent(), runLoopSource, kCFRunLoopDefaultMode);

  // Each write reports its own completion, not one of an earlier write.
  WCReturn = 0;
  writeCompleted = false;
  const IOReturn kr = (*intf)->WritePipeAsyncTO(
      intf, rec->outPipeRef, const_cast<void*>(data), UInt32(size), kWriteTimeout, kWriteTimeout,
      WriteCompletion, static_cast<void*>(intf));
  if (kr != kIOReturnSuccess) {
    CFRunLoopRemoveSource(CFRunLoopGetCurrent(), runLoopSource, kCFRunLoopDefaultMode);
    return kErrTransfer;
  }
  CFRunLoopRun();
  CFRunLoopRemoveSource(CFRunLoopGetCurrent(), runLoopSource, kCFRunLoopDefaultMode);
  return (writeCompleted && WCReturn == 0) ? kErrNone : UInt32(kErrTransfer);
}

}  // namespace

UInt32 SendDataCommand(UT_REC* rec, const void* data, SInt32 size) {
  return SendBulk(rec, data, size);
}

UInt32 RomDataSend(UT_REC* rec, const void* data, SInt32* size) {
  if (!size) return kErrTransfer;
  return SendBulk(rec, data, *size);  // the caller's size is never written back
}

void WriteCompletion(void*, IOReturn result, void*) {
  CFRunLoopStop(CFRunLoopGetCurrent());
  writeCompleted = true;
  if (result != kIOReturnSuccess) WCReturn = result;
}

// Releasing a transfer or rewrite wait that the user ended by closing the dialog. The step
// functions clear each field when they release what it names, so whatever is still set
// here is still held.
#include "platform/memory.h"
#include "platform/threads.h"
#include "romfile/romfile.h"
#include "update/steps.h"
#include "usb/usb.h"

void ReleaseUpdateResources(UT_REC* rec) {
  if (!rec) return;
  // A thread parked in its yield is ended before the buffer and file it uses go away.
  if (rec->sendThreadID != kNoThreadID) {
    DisposeThread(rec->sendThreadID, nullptr, false);
    rec->sendThreadID = kNoThreadID;
  }
  if (rec->flushThreadID != kNoThreadID) {
    DisposeThread(rec->flushThreadID, nullptr, false);
    rec->flushThreadID = kNoThreadID;
  }
  if (rec->sendBuffer) {
    DisposePtr(rec->sendBuffer);
    rec->sendBuffer = nullptr;
  }
  if (rec->romFileRef != 0) {
    CloseRomFile(rec->romFileRef);
    rec->romFileRef = 0;
  }
  if (rec->portOpen) ClosePort(rec);
}

void ClosePort(UT_REC* rec) {
  CloseUSBPort(rec);
  rec->portOpen = false;
}

// Releasing what an update holds: one function each for the port, the transfer buffer
// and the firmware file, used by the steps and by the release of a transfer or rewrite
// wait that the user ended by closing the dialog. Each clears the field that names what it
// released, so whatever is still set is still held.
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
  if (rec->sendBuffer) FreeSendBuffer(rec);
  if (rec->romFileRef != 0) CloseSendFile(rec);
  if (rec->portOpen) ClosePort(rec);
}

void FreeSendBuffer(UT_REC* rec) {
  DisposePtr(rec->sendBuffer);
  rec->sendBuffer = nullptr;
}

void CloseSendFile(UT_REC* rec) {
  CloseRomFile(rec->romFileRef);
  rec->romFileRef = 0;
}

void ClosePort(UT_REC* rec) {
  CloseUSBPort(rec);
  rec->portOpen = false;
}

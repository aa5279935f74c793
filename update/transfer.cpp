// The firmware transfer: INIT_SEND_ROM opens the port and the file and makes the buffer
// and the send thread; SEND_ROM gives the thread one turn per null event and releases
// everything when it has finished; sendThread sends one chunk per turn.
#include "core/result_codes.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/threads.h"
#include "romfile/romfile.h"
#include "ui/dialog_items.h"
#include "ui/dialog_state.h"
#include "update/progress.h"
#include "update/steps.h"
#include "usb/usb.h"

namespace {

// One chunk of firmware data per turn, the size of the transfer buffer.
constexpr SInt32 kChunkSize = 0x8000;
// kFile_Seek's mode for a position counted from the start of the file.
constexpr SInt32 kSeekFromStart = 1;
constexpr SInt16 kTransferBar = 1;

// Ends the thread's work with a result: the main thread learns of it through sendDone
// and lastError at its next turn, after which SEND_ROM disposes of the thread.
void* Finish(UT_REC* rec, UInt32 error) {
  rec->sendDone = true;
  if (error != kErrNone) rec->lastError = error;
  YieldToAnyThread();
  return nullptr;
}

}  // namespace

UInt32 INIT_SEND_ROM(UT_REC* rec, DialogRef dialog) {
  if (OpenUSBPort(rec) != kErrNone) return kErrPrinterMode;
  rec->portOpen = true;

  // The file must still have the size its header gave when it was loaded.
  kFile_GetSize(rec->romFileSpec, &rec->romFileSize);
  if (UInt64(rec->romFileSize) != UInt64(rec->romInfoSize) + rec->romDataSize) {
    ClosePort(rec);
    return kErrRomFileData;
  }
  if (FSpOpenDF(&rec->romFileSpec, fsRdPerm, &rec->romFileRef) != noErr) {
    rec->romFileRef = 0;
    ClosePort(rec);
    return kErrRomFileOpen;
  }
  rec->sendBuffer = NewPtrClear(kChunkSize);
  if (!rec->sendBuffer) {
    ClosePort(rec);
    CloseSendFile(rec);
    return kErrMemory;
  }
  ThreadID thread = kNoThreadID;
  if (NewThread(kCooperativeThread, sendThread, rec, 0, kCreateIfNeeded, nullptr, &thread) !=
          noErr ||
      thread == kNoThreadID) {
    ClosePort(rec);
    FreeSendBuffer(rec);
    CloseSendFile(rec);
    return kErrMemory;
  }
  rec->sendThreadID = thread;
  rec->lastError = kErrNone;
  rec->sendDone = false;
  rec->step = STEP_SEND_ROM;
  ShowMessage(dialog, ui::kMessageTransfer);
  return kErrNone;
}

UInt32 SEND_ROM(UT_REC* rec, DialogRef /*dialog*/) {
  if (!rec->portOpen) return kErrNone;
  if (!rec->sendDone) {
    YieldToThread(rec->sendThreadID);
    return kErrNone;
  }
  DisposeThread(rec->sendThreadID, nullptr, false);
  rec->sendThreadID = kNoThreadID;
  FreeSendBuffer(rec);
  CloseSendFile(rec);
  rec->step = STEP_PAUSE_BEFORE_FLUSH;
  rec->pollTick = TickCount();
  if (rec->lastError != kErrNone) ClosePort(rec);
  return rec->lastError;
}

void* sendThread(void* param) {
  auto* rec = static_cast<UT_REC*>(param);
  const DialogRef dialog = rec->dialog;
  UInt32 sent = 0;
  for (;;) {
    if (!rec->sendDone) {
      SInt32 count = kChunkSize;
      SInt32 position = 0;
      kFile_Seek(rec->romFileRef, SInt32(rec->romInfoSize + sent), kSeekFromStart, &position);
      if (UInt32 err = ReadRomFile(rec->romFileRef, &count, rec->sendBuffer)) {
        return Finish(rec, err);
      }
      if (count == 0) return Finish(rec, kErrNone);  // all data sent
      if (RomDataSend(rec, rec->sendBuffer, &count) != kErrNone) {
        return Finish(rec, kErrTransfer);
      }
      if (GetPrinterInfo(rec) != kErrNone || CheckROMMode(rec) == ROMMODE_FAILED) {
        return Finish(rec, kErrTransfer);
      }
      // The bar shows the share sent before this chunk, so it lags one chunk behind.
      const UInt32 remaining = kRemainingPercent(rec->romDataSize, sent);
      kFlushWindow(GetDialogWindow(dialog));
      ReNewalProgress(rec, kTransferBar, SInt16(100 - SInt32(remaining)));
      if (count < kChunkSize) {  // the last, short chunk
        rec->sendDone = true;
        kFlushWindow(GetDialogWindow(dialog));
        ReNewalProgress(rec, kTransferBar, 100);
      }
      sent += UInt32(count);
    }
    YieldToAnyThread();
  }
}

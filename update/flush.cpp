// The rewrite completion wait: INIT_FLUSH_ROM makes the flush thread; FLUSH_ROM gives it
// one turn per null event and, once it has finished, judges the printer's status;
// flushThread moves the time-based estimate on bar 2, blinks the status message and
// watches for the "rewrite complete" status.
#include <algorithm>

#include "core/kalert.h"
#include "core/result_codes.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/threads.h"
#include "ui/dialog_items.h"
#include "ui/dialog_state.h"
#include "update/progress.h"
#include "update/steps.h"
#include "usb/usb.h"

namespace {

constexpr SInt16 kRewriteBar = 2;
// The status message changes when more than this many ticks have passed.
constexpr UInt32 kBlinkTicks = 30;
// While the last estimate is at most this, it is recomputed on every pass.
constexpr UInt32 kFirstPhaseEnd = 89;
constexpr UInt32 kEstimateLimit = 100;
constexpr UInt32 kTicksPerSecond = 60;
// The shortest limit of the wait, in seconds.
constexpr UInt64 kMinLimitSeconds = 60;
// A printer that keeps answering "80" is still in update mode, perhaps still rewriting: it
// is waited for this long from the start of the wait (a bound only a broken printer
// reaches), and then the rewrite has failed.
constexpr UInt64 kUpdateModeLimitSeconds = 30 * 60;

// The record whose wait gave up on a printer that still answered "80": FLUSH_ROM then
// ends with kErrRewrite instead of judging the status. Set by the flush thread, taken by
// FLUSH_ROM of the same record.
const UT_REC* gaveUpInUpdateMode = nullptr;

// Ticks for a number of seconds; a firmware file's absurdly long flush time saturates
// instead of wrapping round to a short one.
UInt32 SecondsToTicks(UInt64 seconds) {
  return UInt32(std::min<UInt64>(seconds * kTicksPerSecond, 0xFFFFFFFFu));
}

// The completion note alert, OK only; it returns when the user dismisses it.
void ShowRewriteDone() { KAlert::ShowNoteAlert2(ui::kListDialog, ui::kStrRewriteDone); }

// The wait as the flush thread sees it.
struct FlushWait {
  DialogRef dialog;
  UInt32 start;
  UInt32 expected;
  UInt32 limit;
  UInt32 percent = 0;
  UInt32 lastBlink = 0;
  bool blinkOn = false;
  bool answered = false;  // the printer answered a device-ID read within the limit

  void ShowPercent(UT_REC* rec, UInt32 value) {
    percent = value;
    kFlushWindow(GetDialogWindow(dialog));
    ReNewalProgress(rec, kRewriteBar, kBarValue(percent));
  }

  // True when a device-ID read succeeded and the printer reports the rewrite complete.
  static bool Complete(UT_REC* rec, UInt32 readResult) {
    return readResult == kErrNone && CheckROMMode(rec) == ROMMODE_COMPLETE;
  }

  void Pass(UT_REC* rec) {
    if (TickCount() - lastBlink > kBlinkTicks) {
      lastBlink = TickCount();
      ShowMessage(dialog, blinkOn ? ui::kMessageNone : ui::kMessageRewrite);
      blinkOn = !blinkOn;
    }
    if (percent <= kFirstPhaseEnd) {
      ShowPercent(rec, kFlushEstimate(TickCount() - start, expected));
      if (percent > kEstimateLimit) rec->flushDone = true;
      const UInt32 read = GetPrinterInfo(rec);
      if (read == kErrNone) answered = true;
      if (Complete(rec, read)) {
        rec->flushDone = true;
        ShowPercent(rec, kEstimateLimit);
      }
      return;
    }
    const UInt32 read = GetPrinterInfo(rec);
    if (Complete(rec, read)) {
      rec->flushDone = true;
      ShowPercent(rec, kEstimateLimit);
    } else if (read == kErrNone && CheckROMMode(rec) == ROMMODE_UPDATE &&
               (answered || TickCount() - start < limit)) {
      // Still in update mode: waited for up to half an hour from the start, then failed.
      // (A printer silent until the limit that then answers is judged at once, below.)
      answered = true;
      if (TickCount() - start > SecondsToTicks(kUpdateModeLimitSeconds)) {
        gaveUpInUpdateMode = rec;
        rec->flushDone = true;
      }
    } else if (read == kErrNone) {
      // The printer answers, but neither "complete" nor "update mode": the bar stands
      // still. The same limit as for a silent printer ends the wait, and FLUSH_ROM judges
      // the status it reports.
      if (TickCount() - start > limit) rec->flushDone = true;
    } else {
      ShowPercent(rec, kFlushEstimate(TickCount() - start, expected));
      if (percent > kEstimateLimit && TickCount() - start > limit) rec->flushDone = true;
    }
  }
};

}  // namespace

UInt32 INIT_FLUSH_ROM(UT_REC* rec, DialogRef dialog) {
  if (!rec->portOpen) return kErrNone;
  rec->flushDone = false;
  ThreadID thread = kNoThreadID;
  if (NewThread(kCooperativeThread, flushThread, rec, 0, kCreateIfNeeded, nullptr, &thread) !=
          noErr ||
      thread == kNoThreadID) {
    ClosePort(rec);
    return kErrMemory;
  }
  rec->flushThreadID = thread;
  rec->step = STEP_FLUSH_ROM;
  ShowMessage(dialog, ui::kMessageRewrite);
  return kErrNone;
}

UInt32 FLUSH_ROM(UT_REC* rec, DialogRef /*dialog*/) {
  if (!rec->portOpen) return kErrNone;
  if (!rec->flushDone) {
    YieldToThread(rec->flushThreadID);
    return kErrNone;
  }
  DisposeThread(rec->flushThreadID, nullptr, false);
  rec->flushThreadID = kNoThreadID;
  if (gaveUpInUpdateMode == rec) {
    gaveUpInUpdateMode = nullptr;
    ClosePort(rec);
    return kErrRewrite;
  }
  if (GetPrinterInfo(rec) != kErrNone) {
    ClosePort(rec);
    return kErrRewrite;
  }
  switch (CheckROMMode(rec)) {
    case ROMMODE_COMPLETE:
    case ROMMODE_UPDATE:
    case ROMMODE_NORMAL:
      ClosePort(rec);
      ShowRewriteDone();
      rec->step = STEP_DONE;
      return kErrNone;
    default:
      ClosePort(rec);
      return kErrRewrite;
  }
}

void* flushThread(void* param) {
  auto* rec = static_cast<UT_REC*>(param);
  rec->lastError = kErrNone;
  const UInt64 twice = 2 * UInt64(rec->flushTime);
  FlushWait wait{rec->dialog, TickCount(), SecondsToTicks(rec->flushTime),
                 SecondsToTicks(twice < kMinLimitSeconds ? kMinLimitSeconds : twice)};
  for (;;) {
    if (!rec->flushDone) wait.Pass(rec);
    YieldToAnyThread();
  }
}

// The step machine: one short piece of work per null event while the dialog is running.
// It owns the waits between the steps and decides what a failure does: a failed
// identification or wait for update mode sends the dialog back to READY, any other
// failure ends the run with the code stored in lastError.
#include "update/step_machine.h"

#include "core/check_error.h"
#include "core/result_codes.h"
#include "platform/events.h"
#include "toolbox/dlg_util.h"
#include "ui/dialog_items.h"
#include "ui/dialog_state.h"
#include "update/steps.h"
#include "usb/usb.h"

namespace {

// Waits, in ticks; a wait has elapsed when TickCount minus its start is greater.
constexpr UInt32 kFirstPollDelay = 1200;     // before the first poll since the dialog opened
constexpr UInt32 kPollInterval = 240;        // before every later poll
constexpr UInt32 kUpdateModePollDelay = 0;   // printer already in update mode at the shift
constexpr UInt32 kUpdateModeTimeout = 5400;  // from the first answer not in update mode
constexpr UInt32 kPauseBeforeFlush = 60;     // after the end of the transfer

// Failed polls allowed in one wait, by the failure.
constexpr UInt16 kNoPrinterAllowance = 2;
constexpr UInt16 kOtherFailureAllowance = 4;

SInt32 EndRun(UT_REC* rec, UInt32 code) {
  rec->lastError = code;
  Check_Error(code, nullptr);
  return 1;
}

void EnableButtons(UT_REC* rec, UInt8 enable) {
  CDlgUtl::EnableControl(rec->dialog, ui::kItemQuit, enable);
  CDlgUtl::EnableControl(rec->dialog, ui::kItemUpdate, enable);
  CDlgUtl::EnableControl(rec->dialog, ui::kItemStart, enable);
}

// One poll for update mode at most.
SInt32 WaitForUpdateMode(UT_REC* rec) {
  const UInt32 delay = rec->inUpdateMode ? kUpdateModePollDelay
                       : rec->pollCount == 0 ? kFirstPollDelay
                                             : kPollInterval;
  if (UInt32(TickCount() - rec->pollTick) <= delay) return 0;
  rec->pollTick = 0;
  ++rec->pollCount;

  UInt32 result = OpenUSBPort(rec);
  if (result == kErrNone) {
    result = GetPrinterInfo(rec);
    CloseUSBPort(rec);
  }

  if (result == kErrNone) {
    if (CheckROMMode(rec) == ROMMODE_UPDATE) {
      rec->modeWaitStart = 0;
      const UInt32 r = INIT_SEND_ROM(rec, rec->dialog);
      return r == kErrNone ? 0 : EndRun(rec, r);
    }
    rec->pollTick = TickCount();
    if (rec->modeWaitStart == 0) rec->modeWaitStart = TickCount();
    if (UInt32(TickCount() - rec->modeWaitStart) > kUpdateModeTimeout) {
      rec->modeWaitStart = 0;
      Check_Error(kErrPrinterMode, nullptr);
      ReturnToReady(rec);
    }
    return 0;
  }

  const UInt16 allowance = result == kErrNoPrinter ? kNoPrinterAllowance : kOtherFailureAllowance;
  if (rec->retryCount < allowance) {
    rec->pollTick = TickCount();
    ++rec->retryCount;
    return 0;
  }
  rec->retryCount = 0;
  Check_Error(kErrPrinterMode, nullptr);
  ReturnToReady(rec);
  return 0;
}

}  // namespace

SInt32 STEP2Event(UT_REC* rec) {
  DialogRef dialog = rec->dialog;
  switch (rec->step) {
    case STEP_GET_PRINTERINFO:
      if (const UInt32 r = GET_PRINTERINFO(rec, dialog); r != kErrNone) {
        Check_Error(r, nullptr);
        ReturnToReady(rec);
      }
      return 0;

    case STEP_MODE_SHIFT: {
      EnableButtons(rec, false);
      const UInt32 r = MODE_SHIFT(rec, dialog);
      return r == kErrNone ? 0 : EndRun(rec, r);
    }

    case STEP_CONFIRM:
      EnableButtons(rec, true);
      return 0;

    case STEP_WAIT_UPDATE_MODE:
      return WaitForUpdateMode(rec);

    case STEP_SEND_ROM: {
      const UInt32 r = SEND_ROM(rec, dialog);
      return r == kErrNone ? 0 : EndRun(rec, r);
    }

    case STEP_PAUSE_BEFORE_FLUSH:
      if (rec->pollTick != 0 && UInt32(TickCount() - rec->pollTick) > kPauseBeforeFlush) {
        rec->pollTick = 0;
        if (const UInt32 r = INIT_FLUSH_ROM(rec, dialog); r != kErrNone) return EndRun(rec, r);
      }
      return 0;

    case STEP_FLUSH_ROM: {
      const UInt32 r = FLUSH_ROM(rec, dialog);
      if (r != kErrNone) {
        Check_Error(r, nullptr);
        rec->lastError = r;
        return 1;
      }
      if (rec->step == STEP_DONE) {
        rec->state = STATE_FINISHED;
        SetItembySTEP(rec, dialog);
        CDlgUtl::EnableControl(dialog, ui::kItemQuit, true);
      }
      return 0;
    }

    default:  // 4, STEP_DONE and anything above: nothing to do
      return 0;
  }
}

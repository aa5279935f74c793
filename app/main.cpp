#include "app/app.h"

#include "core/check_error.h"
#include "app/environment.h"
#include "core/kalert.h"
#include "core/result_codes.h"
#include "platform/memory.h"
#include "platform/quickdraw.h"
#include "romfile/romfile.h"
#include "toolbox/dlg_util.h"
#include "toolbox/kcom.h"
#include "toolbox/kmui.h"
#include "ui/dialog_items.h"
#include "ui/dialog_state.h"
#include "update/step_machine.h"
#include "update/steps.h"

namespace {

// The quit question's answer that keeps the dialog open (Cancel).
constexpr SInt16 kCancelAnswer = 2;

// The oldest system on which an update may not start: 10.2.
constexpr SInt16 kTooOldSystem = 0x1020;

void ResetSequence(UT_REC* rec) {
  rec->step = STEP_GET_PRINTERINFO;
  rec->state = STATE_READY;
  rec->pollTick = 0;
  rec->modeWaitStart = 0;
  rec->retryCount = 0;
  rec->pollCount = 0;
  rec->lastError = 0;
  rec->inUpdateMode = false;
  rec->sendDone = false;
  rec->flushDone = false;
  rec->portOpen = false;
}

// Hands a click in the content or a key to the Dialog Manager's standard filter; false
// when there is none.
Boolean CallStandardFilter(DialogRef dialog, EventRecord* event, DialogItemIndex* itemHit) {
  ModalFilterUPP standard = nullptr;
  if (GetStdFilterProc(&standard) != noErr || !standard) return false;
  return kMui_CallInvokeModalFilter(standard, dialog, event, itemHit);
}

// What the run loop does with the item that ModalDialog reported; may change the item
// (0 keeps the loop going, 1 ends it).
void HandleItem(UT_REC* rec, DialogRef dialog, DialogItemIndex* item) {
  switch (*item) {
    case ui::kItemQuit:
      if (rec->state == STATE_FINISHED || rec->lastError != 0) return;
      {
        SInt16 answer = 0;
        KAlert::ShowNoteAlert(ui::kListDialog, ui::kStrQuitEarly, &answer);
        if (answer == kCancelAnswer) *item = 0;
      }
      return;

    case ui::kItemUpdate:
      if (CheckRunningClassic()) {
        Check_Error(kErrClassicRunning, nullptr);
        *item = ui::kItemQuit;
        return;
      }
      rec->step = STEP_MODE_SHIFT;
      CDlgUtl::EnableControl(dialog, ui::kItemQuit, false);
      CDlgUtl::EnableControl(dialog, ui::kItemUpdate, false);
      return;

    case ui::kItemStart:
      if (rec->state == STATE_READY) {
        if (KCom::GetOSVersion() <= kTooOldSystem) {
          Check_Error(kErrOSVersion, nullptr);
          *item = ui::kItemQuit;
          return;
        }
        rec->state = STATE_RUNNING;
        SetItembySTEP(rec, dialog);
      } else if (rec->state == STATE_RUNNING) {
        ReturnToReady(rec);
      }
      return;

    default:
      return;
  }
}

}  // namespace

void Initialize() { InitCursor(); }

UInt32 Flush_Util_UI_Open(UT_REC* rec) {
  ResetSequence(rec);
  if (const UInt32 r = GetRomData(rec); r != kErrNone) return r;
  rec->productID = rec->romProductID;

  GrafPtr savedPort = nullptr;
  GetPort(&savedPort);

  UInt32 result = kErrNone;
  rec->dialog = GetNewDialog(ui::kMainDialogID, nullptr, kInFrontOfAllWindows);
  DialogRef dialog = rec->dialog;
  if (!dialog) {
    // Nothing was opened; the port is as it was.
    return kErrNoDialog;
  }
  WindowRef window = GetDialogWindow(dialog);
  SetWRefCon(window, reinterpret_cast<long>(rec));
  SetPort(GetWindowPort(window));

  result = Flush_Util_UI_Init(rec, dialog);
  if (result == kErrNone) {
    ShowWindow(window);
    ModalFilterUPP filter = kMui_GetNewModalFilter(MainDlgFilter);
    DialogItemIndex item = 0;
    do {
      item = 0;
      ModalDialog(filter, &item);
      HandleItem(rec, dialog, &item);
    } while (item != ui::kItemQuit);
    DisposeModalFilterUPP(filter);
    // A quit through the close box can end the loop while a transfer or the rewrite wait
    // still holds its thread, buffer, file and port.
    ReleaseUpdateResources(rec);
  }

  DisposeWindow(window);
  if (savedPort) SetPort(savedPort);
  return result;
}

Boolean MainDlgFilter(DialogRef dialog, EventRecord* event, DialogItemIndex* itemHit) {
  WindowRef window = GetDialogWindow(dialog);
  auto* rec = reinterpret_cast<UT_REC*>(GetWRefCon(window));
  GrafPtr savedPort = nullptr;
  GetPort(&savedPort);
  SetPort(GetWindowPort(window));
  Boolean result = false;

  switch (event->what) {
    case nullEvent:
      if (rec && rec->state == STATE_RUNNING && STEP2Event(rec) != 0) {
        *itemHit = ui::kItemQuit;
        result = true;
      }
      break;

    case mouseDown: {
      WindowRef found = nullptr;
      switch (FindWindow(event->where, &found)) {
        case inContent:
          result = CallStandardFilter(dialog, event, itemHit);
          break;
        case inDrag:
          if (found == window) {
            DragWindow(window, event->where, nullptr);
            // The click moved the window; the dialog must not see it as a click.
            event->what = nullEvent;
          }
          break;
        case inGoAway:
          InitCursor();
          if (TrackGoAway(window, event->where)) {
            *itemHit = ui::kItemQuit;
            result = true;
          }
          break;
        default:
          break;
      }
      break;
    }

    case keyDown:
    case autoKey:
      result = CallStandardFilter(dialog, event, itemHit);
      break;

    case updateEvt:
      UpDate(dialog, event);
      break;

    default:
      break;
  }

  SetPort(savedPort);
  return result;
}

namespace flushutil {

int main(int /*argc*/, char* /*argv*/[]) {
  Initialize();
  UInt32 result = kErrNone;
  if (SerchAppl()) {
    result = kErrNone;
  } else if (CheckRunningClassic()) {
    result = kErrClassicRunning;
  } else if (Ptr block = NewPtrClear(sizeof(UT_REC)); !block) {
    result = kErrMemory;
  } else {
    auto* rec = reinterpret_cast<UT_REC*>(block);
    result = Flush_Util_UI_Open(rec);
    DisposePtr(block);
  }
  Check_Error(result, nullptr);
  return 0;
}

}  // namespace flushutil

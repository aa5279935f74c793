// What the update sequence changes while it runs: the status line, the two progress
// bars, pushing the window's buffer to the screen, and redrawing on update events.
#include <cstdint>

#include "platform/quickdraw.h"
#include "platform/resources.h"
#include "toolbox/dlg_util.h"
#include "toolbox/kmui.h"
#include "ui/dialog_items.h"
#include "ui/dialog_state.h"

namespace {

// The window that an update event is for.
WindowRef EventWindow(const EventRecord& event) {
  return reinterpret_cast<WindowRef>(static_cast<std::uintptr_t>(event.message));
}

}  // namespace

void ShowMessage(DialogRef dialog, SInt16 message) {
  if (!dialog) return;
  kFlushWindow(GetDialogWindow(dialog));
  Str255 text;
  text[0] = 0;
  if (message != 0) GetIndString(text, ui::kListStatus, message);
  CDlgUtl::SetEditTextText(dialog, ui::kItemStatus, text);
  kFlushWindow(GetDialogWindow(dialog));
}

void ReNewalProgress(UT_REC* rec, SInt16 bar, SInt16 value) {
  if (!rec) return;
  // The bar shows a value outside 0..100 at the nearest end; it is passed on unchanged.
  if (bar == 1) {
    CDlgUtl::SetDlgControlValue(rec->dialog, ui::kItemSendBar, value);
  } else if (bar == 2) {
    CDlgUtl::SetDlgControlValue(rec->dialog, ui::kItemFlushBar, value);
  }
}

void kFlushWindow(WindowRef window) {
  if (!window) return;
  CGrafPtr port = GetWindowPort(window);
  if (!QDIsPortBuffered(port)) return;
  // First what was drawn since the last flush, then the whole visible region.
  QDFlushPortBuffer(port, nullptr);
  RgnHandle visible = NewRgn();
  GetPortVisibleRegion(port, visible);
  QDFlushPortBuffer(port, visible);
  DisposeRgn(visible);
}

void UpDate(DialogRef dialog, EventRecord* event) {
  if (!dialog || !event) return;
  WindowRef window = GetDialogWindow(dialog);
  if (EventWindow(*event) != window) return;

  GrafPtr savedPort = nullptr;
  GetPort(&savedPort);
  SetPort(GetWindowPort(window));
  BeginUpdate(window);
  kMui_UpdateDialog(dialog);
  EndUpdate(window);
  SetPort(savedPort);
}

// The modal dialog loop and its filters, and the mouse's window parts: where a click
// lands, dragging a window by its title bar, tracking the close box.
#include <algorithm>

#include "platform/dialogs/model.h"
#include "platform/run_end.h"
#include "platform/pacing.h"
#include "platform/blocking.h"

namespace plat::dlg {
namespace {

bool Inside(Point p, const Rect& r) {
  return p.v >= r.top && p.v < r.bottom && p.h >= r.left && p.h < r.right;
}

Point ToLocal(const Window& w, Point global) {
  return Point{SInt16(global.v - w.content.top), SInt16(global.h - w.content.left)};
}

bool Pressable(const Control* c) { return c && c->visible && c->hilite != kControlInactivePart; }

// The first visible item under a window-local point; 0 when none.
int ItemUnder(Window& w, Point local) {
  for (int n = 1; n <= int(w.items.size()); ++n) {
    Rect r = w.items[std::size_t(n - 1)].rect;
    if (Control* c = w.ControlAt(n)) {
      if (!c->visible) continue;
      r = c->bounds;
    }
    if (Inside(local, r)) return n;
  }
  return 0;
}

// A click in the content: the item under it, when that item is an active, visible control
// and the mouse is released inside it.
bool ClickItem(Window& w, const EventRecord& e, DialogItemIndex* itemHit) {
  const int n = ItemUnder(w, ToLocal(w, e.where));
  Control* c = n ? w.ControlAt(n) : nullptr;
  if (!Pressable(c)) return false;
  const Point up = ui::Current().MouseRelease(e.where);
  if (!Inside(ToLocal(w, up), c->bounds)) return false;
  *itemHit = DialogItemIndex(n);
  return true;
}

// Return and Enter press the default item, when it can be pressed.
bool KeyItem(Window& w, const EventRecord& e, DialogItemIndex* itemHit) {
  const UInt8 c = UInt8(e.message & charCodeMask);
  if (c != kReturnCharCode && c != kEnterCharCode) return false;
  if (!w.defaultItem || !Pressable(w.ControlAt(w.defaultItem))) return false;
  *itemHit = DialogItemIndex(w.defaultItem);
  return true;
}

// Any other key goes to the focused edit text through its key filter.
bool TypeKey(Window& w, const EventRecord& e, DialogItemIndex* itemHit) {
  Control* c = w.focus;
  if (!Pressable(c) || c->kind != ui::ItemKind::kEditText) return false;
  SInt16 charCode = SInt16(e.message & charCodeMask);
  SInt16 keyCode = SInt16((e.message >> 8) & 0xFF);
  UInt16 modifiers = e.modifiers;
  if (c->keyFilter &&
      c->keyFilter(ToRef(c), &keyCode, &charCode, &modifiers) == kControlKeyFilterBlockKey) {
    return false;
  }
  std::string text = c->text;
  const auto start = std::size_t(c->selection.selStart);
  const auto end = std::size_t(c->selection.selEnd);
  text.replace(start, end - start, 1, char(UInt8(charCode)));
  const SInt16 caret = SInt16(start + 1);
  SetControlData(ToRef(c), kControlEntireControl, kControlEditTextTextTag, Size(text.size()),
                 text.data());
  c->selection = {caret, caret};
  *itemHit = DialogItemIndex(c->item);
  return true;
}

// The standard filter: content clicks and the default keys.
Boolean StandardFilter(DialogRef dialog, EventRecord* event, DialogItemIndex* itemHit) {
  if (!dialog || !event || !itemHit) return false;
  Window& w = *FromRef(dialog);
  switch (event->what) {
    case mouseDown: {
      WindowRef hit = nullptr;
      if (FindWindow(event->where, &hit) != inContent || hit != dialog) return false;
      return ClickItem(w, *event, itemHit);
    }
    case keyDown:
    case autoKey: return KeyItem(w, *event, itemHit);
    default: return false;
  }
}

// What ModalDialog does with an event that its filter left alone.
bool HandleEvent(DialogRef dialog, EventRecord* event, DialogItemIndex* itemHit) {
  Window& w = *FromRef(dialog);
  switch (event->what) {
    case mouseDown: {
      WindowRef hit = nullptr;
      const WindowPartCode part = FindWindow(event->where, &hit);
      if (hit != dialog) return false;
      if (part == inContent) return ClickItem(w, *event, itemHit);
      if (part == inDrag) DragWindow(dialog, event->where, nullptr);
      return false;
    }
    case keyDown:
    case autoKey: return KeyItem(w, *event, itemHit) || TypeKey(w, *event, itemHit);
    case updateEvt:
      if (event->message == reinterpret_cast<unsigned long>(GetDialogWindow(dialog))) {
        BeginUpdate(dialog);
        UpdateDialog(dialog, nullptr);
        EndUpdate(dialog);
      }
      return false;
    default: return false;
  }
}

// When the last null event was delivered; the next idle one follows kIdleTicks later.
clock::Micros& LastNull() {
  static clock::Micros last{0};
  return last;
}

// The next event for the dialog: the user's, a pending update of the dialog, or a null
// event. Waiting for the null event sleeps on the platform clock; it never spins.
EventRecord NextEvent(DialogRef dialog) {
  EventRecord e{nullEvent, 0, 0, Point{}, 0};
  clock::Clock& clock = clock::Current();
  if (dialog->updatePending) {
    e.what = updateEvt;
    e.message = reinterpret_cast<unsigned long>(GetDialogWindow(dialog));
    dialog->updatePending = false;
  } else {
    // A clock installed since (a test's fresh virtual clock) starts the count again.
    if (LastNull() > clock.Now()) LastNull() = clock.Now();
    const bool prompt = pacing::TakePromptNullEvent();
    const clock::Micros deadline =
        prompt ? clock.Now() : clock::FromTicks(clock::ToTicks(LastNull()) + pacing::kIdleTicks);
    if (deadline > clock.Now()) blocking::AboutToBlock();  // the interface may wait for the user
    if (!ui::Current().WaitEvent(dialog, deadline, &e)) {
      e = EventRecord{nullEvent, 0, 0, Point{}, 0};
      clock.SleepUntil(deadline);
      LastNull() = clock.Now();
    } else if (prompt) {
      pacing::RequestPromptNullEvent();  // the user's event came first; keep the promise
    }
  }
  e.when = TickCount();
  return e;
}

}  // namespace
}  // namespace plat::dlg

using namespace plat::dlg;

void InitCursor() {}

ModalFilterUPP NewModalFilterUPP(ModalFilterProcPtr proc) { return proc; }
void DisposeModalFilterUPP(ModalFilterUPP) {}

Boolean InvokeModalFilterUPP(DialogRef dialog, EventRecord* event, DialogItemIndex* itemHit,
                             ModalFilterUPP upp) {
  return upp ? upp(dialog, event, itemHit) : false;
}

OSErr GetStdFilterProc(ModalFilterUPP* theProc) {
  if (!theProc) return paramErr;
  *theProc = &StandardFilter;
  return noErr;
}

void ModalDialog(ModalFilterUPP modalFilter, DialogItemIndex* itemHit) {
  DialogItemIndex local = 0;
  if (!itemHit) itemHit = &local;
  *itemHit = 0;
  // The dialog is the front window; without one there is nothing to wait for.
  if (Windows().empty()) return;
  WindowRef front = ToRef(Windows().front());
  DialogRef dialog = ToDialogRef(FromRef(front));
  if (!dialog) return;
  for (;;) {
    EventRecord event = NextEvent(dialog);
    DialogItemIndex item = 0;
    const bool handled = modalFilter && InvokeModalFilterUPP(dialog, &event, &item, modalFilter);
    // The filter may have ended the dialog's life (it is the program's); then stop.
    const bool alive = !Windows().empty() && ToRef(Windows().front()) == front;
    if (alive) plat::run_end::DialogMoved(front);
    if (handled) {
      *itemHit = item;
      return;
    }
    if (!alive) return;
    if (HandleEvent(dialog, &event, &item)) {
      *itemHit = item;
      return;
    }
  }
}

WindowPartCode FindWindow(Point thePoint, WindowRef* window) {
  if (window) *window = nullptr;
  for (Window* w : Windows()) {
    if (!w->visible) continue;
    WindowRef ref = ToRef(w);
    WindowPartCode part = inDesk;
    if (Inside(thePoint, plat::ui::WindowCloseBox(ref))) {
      part = inGoAway;
    } else if (Inside(thePoint, plat::ui::WindowTitleBar(ref))) {
      part = inDrag;
    } else if (Inside(thePoint, w->content)) {
      part = inContent;
    }
    if (part != inDesk) {
      if (window) *window = ref;
      return part;
    }
  }
  return inDesk;
}

void DragWindow(WindowRef window, Point startPt, const Rect* boundsRect) {
  if (!window) return;
  const Point end = plat::ui::Current().MouseRelease(startPt);
  int dv = end.v - startPt.v;
  int dh = end.h - startPt.h;
  Window& w = *FromRef(window);
  if (boundsRect) {
    // Keep the title bar within the bounds.
    const Rect bar = plat::ui::WindowTitleBar(window);
    auto keep = [](int d, int lo, int hi) { return std::max(lo, std::min(d, std::max(lo, hi))); };
    dv = keep(dv, boundsRect->top - bar.top, boundsRect->bottom - bar.bottom);
    dh = keep(dh, boundsRect->left - bar.left, boundsRect->right - bar.right);
  }
  if (dv == 0 && dh == 0) return;
  w.content = Rect{SInt16(w.content.top + dv), SInt16(w.content.left + dh),
                   SInt16(w.content.bottom + dv), SInt16(w.content.right + dh)};
  if (w.visible) ReportWindow(w, false, std::nullopt, std::nullopt, w.content);
}

Boolean TrackGoAway(WindowRef window, Point thePt) {
  if (!window) return false;
  const Point up = plat::ui::Current().MouseRelease(thePt);
  return Inside(up, plat::ui::WindowCloseBox(window));
}

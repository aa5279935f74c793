// Window and Dialog Managers: dialogs built from templates, their item lists, the window
// list, titles, visibility, reference constants and update bracketing.
#include <algorithm>
#include <cstring>

#include "platform/dialogs/model.h"
#include "platform/run_end.h"
#include "platform/dialogs/templates.h"
#include "platform/text.h"

namespace plat::dlg {
namespace {

// The title bar sits directly above the content rectangle and is this many pixels tall; FindWindow
// and DragWindow see it only through WindowTitleBar.
constexpr SInt16 kTitleBarHeight = 20;
constexpr SInt16 kCloseBoxInset = 4;  // from the title bar's top and left edge (plus 4)
constexpr SInt16 kCloseBoxSize = 12;

// Gives the item type that GetDialogItem reports: state markers, progress bars and popups all
// report as resource controls, and user items fall through to kUserDialogItem.
DialogItemType TypeOf(ui::ItemKind kind) {
  switch (kind) {
    case ui::ItemKind::kPushButton: return kButtonDialogItem;
    case ui::ItemKind::kCheckBox: return kCheckBoxDialogItem;
    case ui::ItemKind::kRadioButton: return kRadioButtonDialogItem;
    case ui::ItemKind::kStaticText: return kStaticTextDialogItem;
    case ui::ItemKind::kEditText: return kEditTextDialogItem;
    case ui::ItemKind::kStateMarker:
    case ui::ItemKind::kProgressBar:
    case ui::ItemKind::kPopup: return kResourceControlDialogItem;
    case ui::ItemKind::kUser: break;
  }
  return kUserDialogItem;
}

// Builds the control for template item number `number`, counting from 1. An inactive template item
// gets the inactive hilite, which the modal loop's Pressable treats as not pressable. Only popups
// get a menu, holding the template's reference constants.
std::unique_ptr<OpaqueControlRef> MakeControl(Window* owner, int number, const ItemTemplate& t) {
  auto c = std::make_unique<OpaqueControlRef>();
  c->owner = owner;
  c->item = number;
  c->kind = t.kind;
  c->bounds = t.rect;
  c->visible = t.visible;
  c->hilite = t.active ? 0 : kControlInactivePart;
  c->title = t.title;
  c->value = t.value;
  c->minimum = t.minimum;
  c->maximum = t.maximum;
  if (t.kind == ui::ItemKind::kPopup) {
    c->menu = std::make_unique<OpaqueMenuRef>();
    c->menu->refCons = t.menuRefCons;
  }
  return c;
}

}  // namespace

// The windows are held as raw pointers: GetNewDialog inserts them and DisposeWindow removes and
// deletes them.
std::vector<Window*>& Windows() {
  static std::vector<Window*> windows;
  return windows;
}

DialogItem* Window::ItemAt(int n) {
  if (n < 1 || n > int(items.size())) return nullptr;
  return &items[std::size_t(n - 1)];
}

// An item's control counts only while the item's handle still points at it. After SetDialogItem
// installs another handle, this returns null, although the item still owns the control object.
Control* Window::ControlAt(int n) {
  DialogItem* it = ItemAt(n);
  if (!it || !it->control) return nullptr;
  if (it->handle != reinterpret_cast<Handle>(ToRef(it->control.get()))) return nullptr;
  return it->control.get();
}

}  // namespace plat::dlg

using namespace plat::dlg;

// Builds a hidden dialog from its template, or returns null for an unknown ID. The port rectangle
// is the template bounds moved to the origin: bounds (40, 60, 240, 360) give (0, 0, 200, 300).
// Each item that is not a user item gets its own control, numbered from 1.
DialogRef GetNewDialog(SInt16 dialogID, void* /*dStorage*/, WindowRef behind) {
  const DialogTemplate* t = FindTemplate(dialogID);
  if (!t) return nullptr;
  auto* d = new OpaqueDialogPtr;
  d->content = t->bounds;
  d->title = t->title;
  d->closeBox = t->closeBox;
  d->isDialog = true;
  d->port.window = d;
  d->port.portRect = Rect{0, 0, SInt16(t->bounds.bottom - t->bounds.top),
                          SInt16(t->bounds.right - t->bounds.left)};
  d->items.reserve(t->items.size());
  for (std::size_t i = 0; i < t->items.size(); ++i) {
    const ItemTemplate& it = t->items[i];
    DialogItem item;
    item.type = TypeOf(it.kind);
    item.rect = it.rect;
    if (it.kind != plat::ui::ItemKind::kUser) {
      item.control = MakeControl(d, int(i + 1), it);
      item.handle = reinterpret_cast<Handle>(ToRef(item.control.get()));
    }
    d->items.push_back(std::move(item));
  }
  auto& list = Windows();
  // kInFrontOfAllWindows puts the dialog first. Otherwise it goes just after `behind`, or last
  // when `behind` is not in the list.
  if (behind == kInFrontOfAllWindows) {
    list.insert(list.begin(), d);
  } else {
    auto pos = std::find(list.begin(), list.end(), FromRef(behind));
    list.insert(pos == list.end() ? list.end() : pos + 1, d);
  }
  return d;
}

// The box comes from the control's bounds while the item still has its control, and from the
// item's rect otherwise. A missing item or dialog yields type 0, a null handle and an empty rect.
void GetDialogItem(DialogRef dialog, DialogItemIndex item, DialogItemType* itemType,
                   Handle* itemHandle, Rect* box) {
  DialogItem* it = dialog ? FromRef(dialog)->ItemAt(item) : nullptr;
  Control* c = dialog ? FromRef(dialog)->ControlAt(item) : nullptr;
  if (itemType) *itemType = it ? it->type : 0;
  if (itemHandle) *itemHandle = it ? it->handle : nullptr;
  if (box) *box = c ? c->bounds : (it ? it->rect : Rect{});
}

// Changes type, handle and rect but leaves the owned control alone. A handle that is not that
// control makes ControlAt ignore it from then on. Out-of-range items are ignored.
void SetDialogItem(DialogRef dialog, DialogItemIndex item, DialogItemType itemType,
                   Handle itemHandle, const Rect* box) {
  DialogItem* it = dialog ? FromRef(dialog)->ItemAt(item) : nullptr;
  if (!it) return;
  it->type = itemType;
  it->handle = itemHandle;
  if (box) it->rect = *box;
}

// Tells a bad item number (paramErr) apart from an item without a live control
// (errItemNotControl).
OSErr GetDialogItemAsControl(DialogRef dialog, SInt16 itemNo, ControlRef* control) {
  if (!control) return paramErr;
  *control = nullptr;
  if (!dialog || !FromRef(dialog)->ItemAt(itemNo)) return paramErr;
  Control* c = FromRef(dialog)->ControlAt(itemNo);
  if (!c) return errItemNotControl;
  *control = ToRef(c);
  return noErr;
}

// Passing 0 clears the default item, so Return and Enter press nothing in the modal loop. Any
// other number must name an existing item.
OSErr SetDialogDefaultItem(DialogRef dialog, SInt16 newItem) {
  if (!dialog || (newItem != 0 && !FromRef(dialog)->ItemAt(newItem))) return paramErr;
  FromRef(dialog)->defaultItem = newItem;
  return noErr;
}

WindowRef GetDialogWindow(DialogRef dialog) { return dialog; }

CGrafPtr GetDialogPort(DialogRef dialog) { return dialog ? &dialog->port : nullptr; }

// Only counts the redraw: it raises the port's update count and the draw count of each visible
// control, looking at the owned controls even when their handles were replaced.
void UpdateDialog(DialogRef dialog, RgnHandle /*updateRgn*/) {
  if (!dialog) return;
  Window* w = FromRef(dialog);
  ++w->port.updates;
  for (auto& item : w->items) {
    if (item.control && item.control->visible) ++item.control->draws;
  }
}

void DisposeDialog(DialogRef dialog) { DisposeWindow(dialog); }

// An unchanged title reports nothing. A hidden window's new title is reported only later, when
// ShowWindow reports the whole dialog.
void SetWTitle(WindowRef window, ConstStr255Param title) {
  if (!window) return;
  std::string text = plat::text::FromPascal(title);
  Window* w = FromRef(window);
  if (w->title == text) return;
  w->title = std::move(text);
  if (w->visible) ReportWindow(*w, false, std::nullopt, w->title, std::nullopt);
}

// A title longer than 255 bytes is cut to fit the Pascal string's length byte.
void GetWTitle(WindowRef window, Str255 title) {
  if (!title) return;
  title[0] = 0;
  if (!window) return;
  const std::string& text = FromRef(window)->title;
  const std::size_t n = std::min<std::size_t>(text.size(), 255);
  title[0] = UInt8(n);
  std::memcpy(title + 1, text.data(), n);
}

// Setting updatePending makes ModalDialog's next event an update of this dialog. ReportShown then
// reports the whole dialog, since changes made while it was hidden were not reported.
void ShowWindow(WindowRef window) {
  if (!window || window->visible) return;
  Window* w = FromRef(window);
  w->visible = true;
  w->updatePending = true;
  ReportShown(*w);
}

// Takes the window out of the list and makes the desktop port current if this window's port was
// current. It reports the window gone only if it was visible, then deletes it, leaving the
// reference dangling.
void DisposeWindow(WindowRef window) {
  if (!window) return;
  plat::run_end::DialogMoved(window);  // its record is still whole
  Window* w = FromRef(window);
  auto& list = Windows();
  list.erase(std::remove(list.begin(), list.end(), w), list.end());
  GrafPtr current = nullptr;
  GetPort(&current);
  if (current == &window->port) SetPort(nullptr);  // back to the desktop port
  if (w->visible) ReportWindow(*w, true, false, std::nullopt, std::nullopt);
  delete static_cast<OpaqueDialogPtr*>(window);
}

CGrafPtr GetWindowPort(WindowRef window) { return window ? &window->port : nullptr; }

void BeginUpdate(WindowRef /*window*/) {}

// Clearing the flag here stops NextEvent from delivering the same update again.
void EndUpdate(WindowRef window) {
  if (window) window->updatePending = false;
}

void SetWRefCon(WindowRef window, long data) {
  if (window) window->refCon = data;
}

long GetWRefCon(WindowRef window) { return window ? window->refCon : 0; }

namespace plat::ui {

Rect WindowContent(WindowRef window) { return window ? window->content : Rect{}; }

// The strip of kTitleBarHeight pixels above the content, with the same left and right edges: a
// content top of 40 gives a bar from 20 to 40.
Rect WindowTitleBar(WindowRef window) {
  if (!window) return Rect{};
  const Rect& c = window->content;
  return Rect{SInt16(c.top - dlg::kTitleBarHeight), c.left, c.top, c.right};
}

// Empty when the window has no close box, so FindWindow can never report inGoAway for it. A bar
// whose top is 20 and left is 60 gives a box of (24, 68, 36, 80).
Rect WindowCloseBox(WindowRef window) {
  if (!window || !window->closeBox) return Rect{};
  const Rect bar = WindowTitleBar(window);
  const SInt16 top = SInt16(bar.top + dlg::kCloseBoxInset);
  const SInt16 left = SInt16(bar.left + 2 * dlg::kCloseBoxInset);
  return Rect{top, left, SInt16(top + dlg::kCloseBoxSize), SInt16(left + dlg::kCloseBoxSize)};
}

std::string WindowTitle(WindowRef window) { return window ? window->title : std::string(); }

bool WindowVisible(WindowRef window) { return window && window->visible; }

int ItemCount(WindowRef window) { return window ? int(window->items.size()) : 0; }

ItemState Item(WindowRef window, int item) {
  const dlg::Control* c = window ? dlg::FromRef(window)->ControlAt(item) : nullptr;
  return c ? c->State() : ItemState{};
}

int DefaultItem(WindowRef window) { return window ? window->defaultItem : 0; }

// Skips hidden windows, so this can differ from the first entry of Windows().
WindowRef FrontWindow() {
  for (dlg::Window* w : dlg::Windows()) {
    if (w->visible) return dlg::ToRef(w);
  }
  return nullptr;
}

}  // namespace plat::ui

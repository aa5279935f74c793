// The data behind the Toolbox references: windows with their ports, dialogs with their
// items, controls, menus, regions and offscreen worlds. Only platform/dialogs/ sees it; the
// opaque reference types of platform/mactypes.h are these classes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/quickdraw.h"
#include "platform/ui/ui.h"

namespace plat::dlg {

class Window;

// A graphics port: text settings, the pen, and what was drawn and flushed into it.
struct Port {
  Window* window = nullptr;  // null for the desktop port and offscreen worlds
  Rect portRect{};           // local coordinates: (0, 0) to the size
  SInt16 font = systemFont;
  SInt16 size = 0;  // 0: the font's default size
  Point pen{};
  std::vector<qd::Line> lines;
  bool buffered = true;
  int flushes = 0;
  int updates = 0;  // UpdateDialog redraws
};

struct Menu {
  std::vector<UInt32> refCons;  // item n (from 1) carries refCons[n - 1]
};

// A control: one item of a dialog (the dialog is built with embedded controls).
struct Control {
  Window* owner = nullptr;
  int item = 0;  // its number in the owner's item list
  ui::ItemKind kind = ui::ItemKind::kUser;
  Rect bounds{};
  bool visible = true;
  UInt16 hilite = 0;
  std::string title;
  std::string text;
  bool ownText = false;  // `text` is an entry of a string list (plat::resources::SourceOf)
  SInt16 value = 0;
  SInt16 minimum = 0;
  SInt16 maximum = 0;
  ControlEditTextSelectionRec selection{0, 0};
  ControlKeyFilterUPP keyFilter = nullptr;
  ControlActionUPP action = nullptr;
  std::unique_ptr<OpaqueMenuRef> menu;  // popups only
  int draws = 0;

  ui::ItemState State() const;
  // What a user sees of the value: a progress bar shows values outside its range at the
  // nearest end.
  SInt16 ShownValue() const;
};

}  // namespace plat::dlg

// The opaque references are the model's own objects; every object is created as its
// opaque type, so a reference converts both ways.
struct OpaqueGrafPtr : plat::dlg::Port {};
struct OpaqueMenuRef : plat::dlg::Menu {};
struct OpaqueControlRef : plat::dlg::Control {};

namespace plat::dlg {

// One entry of a dialog's item list.
struct DialogItem {
  DialogItemType type = kUserDialogItem;
  Handle handle = nullptr;  // for a control item, its ControlRef
  Rect rect{};
  std::unique_ptr<OpaqueControlRef> control;  // owned here; `handle` may point elsewhere later
};

class Window {
 public:
  Rect content{};  // global coordinates
  std::string title;
  bool visible = false;
  bool closeBox = true;
  bool isDialog = false;
  bool updatePending = false;
  long refCon = 0;
  OpaqueGrafPtr port;
  std::vector<DialogItem> items;  // dialogs only
  int defaultItem = 0;
  Control* focus = nullptr;

  DialogItem* ItemAt(int n);  // null outside 1..count
  Control* ControlAt(int n);  // the item's own control, when its handle still names it
};

// The front-to-back list of windows. The front window is first.
std::vector<Window*>& Windows();

// Reporting of visible changes: to the backend, the transcript's item and window events.
void ReportWindow(Window& w, bool gone, std::optional<bool> visible, std::optional<std::string> title,
                  std::optional<Rect> bounds);
void ReportItem(Control& c, const ui::ItemChange& change);
// The whole dialog as it is when its window is first shown.
void ReportShown(Window& w);

}  // namespace plat::dlg

// Every window is created as a dialog object (a window with an empty item list when it is
// not a dialog), so WindowRef and DialogRef convert both ways.
struct OpaqueWindowPtr : plat::dlg::Window {};
struct OpaqueDialogPtr : OpaqueWindowPtr {};

namespace plat::dlg {

inline Window* FromRef(WindowRef w) { return w; }
inline Window* FromRef(DialogRef d) { return d; }
inline Control* FromRef(ControlRef c) { return c; }
inline Port* FromRef(GrafPtr p) { return p; }
inline WindowRef ToRef(Window* w) { return static_cast<WindowRef>(w); }
inline DialogRef ToDialogRef(Window* w) {
  return w && w->isDialog ? static_cast<DialogRef>(static_cast<OpaqueWindowPtr*>(w)) : nullptr;
}
inline ControlRef ToRef(Control* c) { return static_cast<ControlRef>(c); }
inline GrafPtr ToRef(Port* p) { return static_cast<GrafPtr>(p); }

}  // namespace plat::dlg

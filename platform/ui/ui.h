// The user-interface service: the seam between the platform's Dialog, Control and Window
// Managers (platform/dialogs/) and whatever shows them to a person or a script.
//
// The managers keep the windows and their items as data. They tell the backend of every
// change a user could see and ask it for the user's events and for the answers to alerts.
// One backend is in use at a time; it is chosen once at start-up (shell/) and the
// system's code never knows which one runs:
//   null     - shows nothing, gives no events, answers every alert OK (platform/ui/null/);
//   headless - actions from a script or the --yes policy, readable lines on stdout
//              (platform/ui/headless/);
//   terminal - draws the dialog with ncurses (platform/ui/terminal/, its own target).
//
// Every backend operation is called on the thread that calls the Toolbox function behind
// it (the main thread, or a cooperative worker thread while the main thread has yielded to
// it); never two at once.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/clock/clock.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/mactypes.h"

namespace plat::ui {

// What an item is, as a backend draws it.
enum class ItemKind {
  kPushButton,   // titled button; the default item is drawn with a heavier frame
  kStateMarker,  // titled marker that lights up while active; a click does nothing
  kCheckBox,     // titled box with a value 0, 1 or 2 (mixed)
  kRadioButton,  // titled button with a value 0 or 1
  kStaticText,   // text (CR separates lines)
  kEditText,     // one-line text field: its text comes from outside the program (a
                 // printer's model or version, the firmware file's version), and every
                 // backend shows it by the one rule of platform/text/outside_text.h, unless
                 // it is the program's own (ItemState::ownText: the status line)
  kProgressBar,  // a bar showing its value within its minimum and maximum
  kPopup,        // titled menu; its value is the chosen menu item
  kUser,         // drawn by the program; the backend draws nothing
};

// One item as a user sees it. Texts are the bytes the program gave: its own texts are
// UTF-8 (its string lists, in the user's language); the transcript writes each byte as one
// Latin-1 character.
struct ItemState {
  ItemKind kind = ItemKind::kUser;
  Rect bounds{};        // window-local coordinates
  bool visible = false;
  bool active = false;  // hilite state other than 255
  std::string title;
  std::string text;
  bool ownText = false;  // the text is an entry of the program's string lists, not outside text
  SInt16 value = 0;     // the value shown: a progress bar's is kept within its range
  SInt32 minimum = 0;
  SInt32 maximum = 0;
};

// A change of one item, with only the fields that changed.
struct ItemChange {
  std::optional<bool> visible;
  std::optional<bool> active;
  std::optional<std::string> title;
  std::optional<std::string> text;
  std::optional<SInt16> value;
  std::optional<Rect> bounds;
  bool Empty() const { return !visible && !active && !title && !text && !value && !bounds; }
};

// An alert as StandardAlert shows it.
struct AlertRequest {
  AlertType type = kAlertStopAlert;
  std::string text;         // the message
  std::string explanation;  // empty when none
  bool hasCancel = false;   // a Cancel button (answer 2) exists
  SInt16 list = 0;          // the string list and index the text came from
  SInt16 index = 0;         // (plat::resources::SourceOf); 0 and 0 when none
};

// The name of an alert's type, as the transcript and the headless lines give it: "stop",
// "note", "caution", or "plain" for any other type.
const char* AlertTypeName(AlertType type);

// Read access to a window for backends: its content rectangle in global coordinates, its
// title, the parts a mouse can hit, and its items (numbered from 1; none for a window that
// is not a dialog).
Rect WindowContent(WindowRef window);
Rect WindowTitleBar(WindowRef window);  // the drag region, above the content
Rect WindowCloseBox(WindowRef window);  // inside the title bar; empty without a close box
std::string WindowTitle(WindowRef window);
bool WindowVisible(WindowRef window);
int ItemCount(WindowRef window);
ItemState Item(WindowRef window, int item);  // a default ItemState for an unknown item
int DefaultItem(WindowRef window);           // 0 when none
// The front visible window; null when none.
WindowRef FrontWindow();

class Backend {
 public:
  virtual ~Backend() = default;

  // A window was shown, hidden, retitled, moved, or disposed of (`gone`: the reference
  // is no longer valid after the call). Called after the change. Must not block.
  virtual void WindowChanged(WindowRef window, bool gone) = 0;

  // An item of a visible dialog changed (`change` holds only what changed). Called after
  // the change; `window` answers for the item's new state. Must not block.
  virtual void ItemChanged(WindowRef window, int item, const ItemChange& change) = 0;

  // ModalDialog wants the user's next event for `front` (the dialog it runs). Returns true
  // with `*event` filled (what, message, where, modifiers; `when` is set by the caller), or
  // false when there is none by `deadline` on the platform clock. May block until then but
  // no longer; a backend without a live input source returns at once.
  virtual bool WaitEvent(WindowRef front, clock::Micros deadline, EventRecord* event) = 0;

  // The mouse went down at `down` (global) and the platform tracks it (a button, the
  // close box, the title bar). Returns where it was released. May block until then.
  virtual Point MouseRelease(Point down) = 0;

  // Shows an alert and returns the button pressed: 1 (OK) or 2 (Cancel, only when the
  // alert has one). May block until the user answers.
  virtual SInt16 Alert(const AlertRequest& alert) = 0;
};

// The backend in use: a null backend until Use() is called.
Backend& Current();
// Installs a backend (at start-up, or in a test); returns the previous one.
std::unique_ptr<Backend> Use(std::unique_ptr<Backend> backend);
std::unique_ptr<Backend> MakeNullBackend();

// Open-file dialogs: the answers come from a queue that the backend fills (the headless
// script's `choose` lines). The file service takes them in order.
struct FileChoice {
  bool cancelled = true;
  std::string path;  // when not cancelled
};
void PushChosenFile(FileChoice choice);
// The next answer; nothing when the queue is empty (the file service then cancels).
std::optional<FileChoice> NextChosenFile();

// Forgets that a stop alert was shown (for tests; plat::StopAlertShown reports it).
void ClearStopAlertShown();

}  // namespace plat::ui

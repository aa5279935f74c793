// Dialog and Window Managers: dialogs built from templates, the modal dialog loop with its
// filter, window title and reference constant, window parts for mouse-downs, and the
// standard alert.
#pragma once

#include "platform/events.h"
#include "platform/mactypes.h"

using DialogItemIndex = SInt16;
using DialogItemType = SInt16;
using WindowPartCode = SInt16;

// Item types of GetDialogItem (the template's item kinds).
enum : DialogItemType {
  kUserDialogItem = 0,
  kControlDialogItem = 4,
  kButtonDialogItem = kControlDialogItem | 0,
  kCheckBoxDialogItem = kControlDialogItem | 1,
  kRadioButtonDialogItem = kControlDialogItem | 2,
  kResourceControlDialogItem = kControlDialogItem | 3,
  kStaticTextDialogItem = 8,
  kEditTextDialogItem = 16,
  kItemDisableBit = 128,
};

// Window parts reported by FindWindow.
enum : WindowPartCode {
  inDesk = 0,
  inNoWindow = 0,
  inMenuBar = 1,
  inSysWindow = 2,
  inContent = 3,
  inDrag = 4,
  inGrow = 5,
  inGoAway = 6,
};

// Modal filter procedures: the dialog, the event (which the filter may change) and the
// item hit (which it sets when it reports one). True when the event was handled.
using ModalFilterProcPtr = Boolean (*)(DialogRef dialog, EventRecord* event,
                                       DialogItemIndex* itemHit);
using ModalFilterUPP = ModalFilterProcPtr;
ModalFilterUPP NewModalFilterUPP(ModalFilterProcPtr proc);
void DisposeModalFilterUPP(ModalFilterUPP upp);
Boolean InvokeModalFilterUPP(DialogRef dialog, EventRecord* event, DialogItemIndex* itemHit,
                             ModalFilterUPP upp);
// The standard filter: Return and Enter press the default item, Escape the cancel item,
// a click on an active item reports it.
OSErr GetStdFilterProc(ModalFilterUPP* theProc);

// A user item's drawing procedure.
using UserItemProcPtr = void (*)(DialogRef dialog, DialogItemIndex item);
using UserItemUPP = UserItemProcPtr;

constexpr OSErr errItemNotControl = -30560;  // the dialog item is not a control

// A new dialog from the template with that ID (the program hands its templates over at
// start-up): an invisible window with the template's items, in front of all windows
// (behind: kInFrontOfAllWindows), behind all (null) or behind the given window. dStorage
// is ignored. Null for an unknown ID.
DialogRef GetNewDialog(SInt16 dialogID, void* dStorage, WindowRef behind);
inline const WindowRef kInFrontOfAllWindows = reinterpret_cast<WindowRef>(std::intptr_t{-1});
// Runs the modal loop until an item is hit: takes the next event (the user's, an update of
// the dialog, or a null event when there is none; idle null events come plat::pacing::kIdleTicks
// apart, at once after plat::pacing::RequestPromptNullEvent), passes it to the filter, and when
// the filter returns false handles it itself (a click on an active, visible control or
// Return/Enter for the default item hit that item; a drag in the title bar moves the
// window; an update redraws the dialog). Returns with the item hit, which is 0 when the
// filter handled an event without naming one.
void ModalDialog(ModalFilterUPP modalFilter, DialogItemIndex* itemHit);
// The item's type, handle (a control item's ControlRef) and rectangle (a control item's
// bounds). An item the dialog does not have gives 0, null and an empty rectangle. Each
// result pointer may be null.
void GetDialogItem(DialogRef dialog, DialogItemIndex item, DialogItemType* itemType,
                   Handle* itemHandle, Rect* box);
void SetDialogItem(DialogRef dialog, DialogItemIndex item, DialogItemType itemType,
                   Handle itemHandle, const Rect* box);
// noErr; paramErr for a null dialog or result pointer or an item the dialog does not have;
// errItemNotControl when the item is no control. *control is null on an error.
OSErr GetDialogItemAsControl(DialogRef dialog, SInt16 itemNo, ControlRef* control);
// The item that Return and Enter press (0: none). noErr; paramErr for a null dialog or an
// item it does not have.
OSErr SetDialogDefaultItem(DialogRef dialog, SInt16 newItem);
WindowRef GetDialogWindow(DialogRef dialog);
CGrafPtr GetDialogPort(DialogRef dialog);
void UpdateDialog(DialogRef dialog, RgnHandle updateRgn);
void DisposeDialog(DialogRef dialog);

// Windows. A window's content is placed in global coordinates; its title bar (the drag
// region, 20 pixels high) lies above the content and holds the close box at its left.
void SetWTitle(WindowRef window, ConstStr255Param title);
void GetWTitle(WindowRef window, Str255 title);
void ShowWindow(WindowRef window);
void DisposeWindow(WindowRef window);
CGrafPtr GetWindowPort(WindowRef window);
void BeginUpdate(WindowRef window);
void EndUpdate(WindowRef window);
void SetWRefCon(WindowRef window, long data);
long GetWRefCon(WindowRef window);
// The visible window and its part under a global point (front to back): inGoAway, inDrag,
// inContent; inDesk with a null window elsewhere.
WindowPartCode FindWindow(Point thePoint, WindowRef* window);
// Follows the mouse from startPt until it is released and moves the window by as much,
// kept so that its title bar stays within boundsRect when given.
void DragWindow(WindowRef window, Point startPt, const Rect* boundsRect);
// Follows the mouse from thePt in the close box: true when it is released inside.
Boolean TrackGoAway(WindowRef window, Point thePt);

// The standard alert.
using AlertType = SInt16;
enum : AlertType {
  kAlertStopAlert = 0,
  kAlertNoteAlert = 1,
  kAlertCautionAlert = 2,
  kAlertPlainAlert = 3,
};
enum : SInt16 {
  kAlertStdAlertOKButton = 1,
  kAlertStdAlertCancelButton = 2,
  kAlertStdAlertOtherButton = 3,
  kAlertStdAlertHelpButton = 4,
};
constexpr UInt16 kWindowAlertPositionParentWindow = 0xB00A;
// Button texts: null for no button, kAlertDefaultOKText / kAlertDefaultCancelText for the
// platform's own texts.
inline const unsigned char* const kAlertDefaultOKText = reinterpret_cast<const unsigned char*>(std::intptr_t{-1});
inline const unsigned char* const kAlertDefaultCancelText =
    reinterpret_cast<const unsigned char*>(std::intptr_t{-1});

struct AlertStdAlertParamRec {
  Boolean movable;
  Boolean helpButton;
  ModalFilterUPP filterProc;
  ConstStringPtr defaultText;
  ConstStringPtr cancelText;
  ConstStringPtr otherText;
  SInt16 defaultButton;
  SInt16 cancelButton;
  UInt16 position;
};

// Shows the alert until the user answers and stores 1 (OK) or 2 (Cancel; only when param
// names a cancel text) in *outItemHit (when given). The alert's text source for the
// transcript is the string-list entry that GetIndString gave last, when `error` is that
// entry's text (plat::resources::SourceOf). A stop alert is
// remembered for the exit status (plat::StopAlertShown). Returns noErr; paramErr when
// `error` is null.
OSErr StandardAlert(AlertType alertType, ConstStr255Param error, ConstStr255Param explanation,
                    const AlertStdAlertParamRec* param, SInt16* outItemHit);

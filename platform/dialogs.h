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

DialogRef GetNewDialog(SInt16 dialogID, void* dStorage, WindowRef behind);
inline const WindowRef kInFrontOfAllWindows = reinterpret_cast<WindowRef>(std::intptr_t{-1});
// Runs one turn of the modal loop: waits for the next event, passes it to the filter and
// reports the item hit (0 when none).
void ModalDialog(ModalFilterUPP modalFilter, DialogItemIndex* itemHit);
void GetDialogItem(DialogRef dialog, DialogItemIndex item, DialogItemType* itemType,
                   Handle* itemHandle, Rect* box);
void SetDialogItem(DialogRef dialog, DialogItemIndex item, DialogItemType itemType,
                   Handle itemHandle, const Rect* box);
OSErr GetDialogItemAsControl(DialogRef dialog, SInt16 itemNo, ControlRef* control);
OSErr SetDialogDefaultItem(DialogRef dialog, SInt16 newItem);
WindowRef GetDialogWindow(DialogRef dialog);
CGrafPtr GetDialogPort(DialogRef dialog);
void UpdateDialog(DialogRef dialog, RgnHandle updateRgn);
void DisposeDialog(DialogRef dialog);

// Windows.
void SetWTitle(WindowRef window, ConstStr255Param title);
void GetWTitle(WindowRef window, Str255 title);
void ShowWindow(WindowRef window);
void DisposeWindow(WindowRef window);
CGrafPtr GetWindowPort(WindowRef window);
void BeginUpdate(WindowRef window);
void EndUpdate(WindowRef window);
void SetWRefCon(WindowRef window, long data);
long GetWRefCon(WindowRef window);
WindowPartCode FindWindow(Point thePoint, WindowRef* window);
void DragWindow(WindowRef window, Point startPt, const Rect* boundsRect);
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

OSErr StandardAlert(AlertType alertType, ConstStr255Param error, ConstStr255Param explanation,
                    const AlertStdAlertParamRec* param, SInt16* outItemHit);

// Dialog items by number: each member turns the item into its control and asks the
// Dialog or Control Manager for one thing. An item without a control makes every control
// member a no-op (getters answer 0 or null).
#pragma once

#include "platform/controls.h"
#include "platform/dialogs.h"

class CDlgUtl {
 public:
  CDlgUtl() = delete;

  // The item's handle: its ControlRef for a control item; null when it has none.
  static Handle GetDIHandle(DialogRef dialog, SInt16 item);
  // Non-zero `enable` activates (hilite 0), zero deactivates (hilite 255).
  static void EnableControl(DialogRef dialog, SInt16 item, UInt8 enable);
  static void ShowHideControl(DialogRef dialog, SInt16 item, UInt8 show);
  static void SetControlTitleText(DialogRef dialog, SInt16 item, ConstStr255Param title);
  static void SetStaticTextText(DialogRef dialog, SInt16 item, ConstStr255Param text);
  static void SetEditTextText(DialogRef dialog, SInt16 item, ConstStr255Param text);
  static void SetDlgControlValue(DialogRef dialog, SInt16 item, SInt16 value);
  // New width, same left, top and height.
  static void WSizeControl(DialogRef dialog, SInt16 item, SInt16 width);
  // Fits a label to text `index` of string list `listID`: width = text width in the
  // system font + 4. Mode 0 keeps the left edge, 1 the right edge, 2 the centre (an odd
  // change moves by the half truncated toward zero). Leaves the port in the application
  // font.
  static void SetStaticText_Move(DialogRef dialog, SInt16 mode, SInt16 item, SInt16 listID,
                                 SInt16 index);

  // The members below are kept with the class; nothing in this program calls them.
  static void SetControlAction(DialogRef dialog, SInt16 item, ControlActionUPP action);
  // The control's value; 0 for an item without a control.
  static SInt16 GetDlgControlValue(DialogRef dialog, SInt16 item);
  static void GetDIRect(DialogRef dialog, SInt16 item, Rect& rect);
  // The item's type as the Dialog Manager reports it.
  static SInt16 GetDIType(DialogRef dialog, SInt16 item);
  static void SetUserItem(DialogRef dialog, SInt16 item, UserItemUPP proc);
  static void DrawDoubleLine(DialogRef dialog, SInt16 item);
  static void SelectRadioButton(DialogRef dialog, SInt16 selected, SInt16 first, SInt16 last);
  // The lowest item in first..last whose value is exactly 1; 0 when none.
  static SInt16 GetSelectedRadioButton(DialogRef dialog, SInt16 first, SInt16 last);
  static void ToggleCheckButton(DialogRef dialog, SInt16 item);
  // The popup's menu; null without control or menu.
  static MenuRef GetPopupMenuHandle(DialogRef dialog, SInt16 item);
  // Ref-con of the menu item that the popup's value selects; 0 without control or menu.
  static UInt32 GetPopupMenuItemRefCon(DialogRef dialog, SInt16 item);
  // At most 255 characters; an empty string when the item has no control.
  static void GetEditTextText(DialogRef dialog, SInt16 item, Str255 text);
  static void SetEditTextInt(DialogRef dialog, SInt16 item, SInt32 number);
  static void GetEditTextInt(DialogRef dialog, SInt16 item, SInt32* number);
  // noErr, or the Control Manager's error; paramErr for a null filter or an item
  // without a control.
  static OSErr SetEditTextKeyFilter(DialogRef dialog, SInt16 item, ControlKeyFilterUPP filter);
  // noErr (and the field redrawn), or the Control Manager's error; paramErr for an item
  // without a control.
  static OSErr SetEditTextSelection(DialogRef dialog, SInt16 item, SInt16 start, SInt16 end);
  // noErr with *start and *end written, or the Control Manager's error; paramErr for a
  // null pointer or an item without a control (nothing is written then).
  static OSErr GetEditTextSelection(DialogRef dialog, SInt16 item, SInt16* start, SInt16* end);
  // SetKeyboardFocus's result; paramErr for an item without a control.
  static OSErr SetEditTextFocus(DialogRef dialog, SInt16 item);
};

// Dialog items by number: each member turns the item into its control and asks the
// Dialog or Control Manager for one thing. An item without a control makes every control
// member a no-op (getters answer 0 or null).
#pragma once

#include "platform/controls.h"
#include "platform/dialogs.h"

class CDlgUtl {
 public:
  CDlgUtl() = delete;

  static Handle GetDIHandle(DialogRef dialog, SInt16 item);
  static void EnableControl(DialogRef dialog, SInt16 item, UInt8 enable);
  static void ShowHideControl(DialogRef dialog, SInt16 item, UInt8 show);
  static void SetControlTitleText(DialogRef dialog, SInt16 item, ConstStr255Param title);
  static void SetStaticTextText(DialogRef dialog, SInt16 item, ConstStr255Param text);
  static void SetEditTextText(DialogRef dialog, SInt16 item, ConstStr255Param text);
  static void SetDlgControlValue(DialogRef dialog, SInt16 item, SInt16 value);
  static void WSizeControl(DialogRef dialog, SInt16 item, SInt16 width);
  static void SetStaticText_Move(DialogRef dialog, SInt16 mode, SInt16 item, SInt16 listID,
                                 SInt16 index);

  static void SetControlAction(DialogRef dialog, SInt16 item, ControlActionUPP action);
  static SInt16 GetDlgControlValue(DialogRef dialog, SInt16 item);
  static void GetDIRect(DialogRef dialog, SInt16 item, Rect& rect);
  static SInt16 GetDIType(DialogRef dialog, SInt16 item);
  static void SetUserItem(DialogRef dialog, SInt16 item, UserItemUPP proc);
  static void DrawDoubleLine(DialogRef dialog, SInt16 item);
  static void SelectRadioButton(DialogRef dialog, SInt16 selected, SInt16 first, SInt16 last);
  static SInt16 GetSelectedRadioButton(DialogRef dialog, SInt16 first, SInt16 last);
  static void ToggleCheckButton(DialogRef dialog, SInt16 item);
  static MenuRef GetPopupMenuHandle(DialogRef dialog, SInt16 item);
  static UInt32 GetPopupMenuItemRefCon(DialogRef dialog, SInt16 item);
  static void GetEditTextText(DialogRef dialog, SInt16 item, Str255 text);
  static void SetEditTextInt(DialogRef dialog, SInt16 item, SInt32 number);
  static void GetEditTextInt(DialogRef dialog, SInt16 item, SInt32* number);
  static OSErr SetEditTextKeyFilter(DialogRef dialog, SInt16 item, ControlKeyFilterUPP filter);
  static OSErr SetEditTextSelection(DialogRef dialog, SInt16 item, SInt16 start, SInt16 end);
  static OSErr GetEditTextSelection(DialogRef dialog, SInt16 item, SInt16* start, SInt16* end);
  static OSErr SetEditTextFocus(DialogRef dialog, SInt16 item);
};

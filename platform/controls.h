// Control Manager: the controls that are the main dialog's items (push buttons, titled
// state markers, static and edit texts, progress bars).
#pragma once

#include "platform/mactypes.h"

using ControlPartCode = SInt16;
constexpr ControlPartCode kControlEntireControl = 0;
constexpr ControlPartCode kControlNoPart = 0;
constexpr ControlPartCode kControlInactivePart = 255;
constexpr SInt16 kControlFocusNextPart = -1;

using ResTypeTag = FourCharCode;
constexpr ResTypeTag kControlStaticTextTextTag = FOUR_CHAR_CODE("text");
constexpr ResTypeTag kControlEditTextTextTag = FOUR_CHAR_CODE("text");
constexpr ResTypeTag kControlEditTextSelectionTag = FOUR_CHAR_CODE("sele");
constexpr ResTypeTag kControlEditTextKeyFilterTag = FOUR_CHAR_CODE("fltr");

struct ControlEditTextSelectionRec {
  SInt16 selStart;
  SInt16 selEnd;
};

using ControlActionUPP = void (*)(ControlRef control, ControlPartCode part);
using ControlKeyFilterUPP = SInt16 (*)(ControlRef control, SInt16* keyCode, SInt16* charCode,
                                       UInt16* modifiers);
enum : SInt16 { kControlKeyFilterBlockKey = 0, kControlKeyFilterPassKey = 1 };

void HiliteControl(ControlRef control, ControlPartCode hiliteState);
UInt16 GetControlHilite(ControlRef control);
void ShowControl(ControlRef control);
void HideControl(ControlRef control);
Boolean IsControlVisible(ControlRef control);
Boolean IsControlActive(ControlRef control);
void SetControlTitle(ControlRef control, ConstStr255Param title);
void GetControlTitle(ControlRef control, Str255 title);
OSErr SetControlData(ControlRef control, ControlPartCode part, ResTypeTag tag, Size size,
                     const void* data);
OSErr GetControlData(ControlRef control, ControlPartCode part, ResTypeTag tag, Size bufferSize,
                     void* buffer, Size* actualSize);
void SetControlValue(ControlRef control, SInt16 value);
SInt16 GetControlValue(ControlRef control);
SInt32 GetControlMinimum(ControlRef control);
SInt32 GetControlMaximum(ControlRef control);
Rect* GetControlBounds(ControlRef control, Rect* bounds);
void SetControlBounds(ControlRef control, const Rect* bounds);
void SizeControl(ControlRef control, SInt16 w, SInt16 h);
void MoveControl(ControlRef control, SInt16 h, SInt16 v);
void Draw1Control(ControlRef control);
void SetControlAction(ControlRef control, ControlActionUPP action);
MenuRef GetControlPopupMenuHandle(ControlRef control);
OSErr SetKeyboardFocus(WindowRef window, ControlRef control, ControlPartCode part);

// Menus, only as far as a popup control's items carry reference constants.
OSStatus GetMenuItemRefCon(MenuRef menu, SInt16 item, UInt32* refCon);

// Number conversions of the text utilities.
void NumToString(long theNum, Str255 theString);
void StringToNum(ConstStr255Param theString, long* theNum);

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

// Control Manager errors.
constexpr OSErr errDataNotSupported = -30583;  // the control keeps no data under that tag
constexpr OSErr errDataSizeMismatch = -30584;  // the data's size does not fit the tag
constexpr OSErr errCouldntSetFocus = -30585;   // the control cannot take the keyboard focus

// Every call below ignores a null control (getters then answer 0, null or false).
// 0 activates, 255 (kControlInactivePart) deactivates; other part codes highlight a part of
// an active control.
void HiliteControl(ControlRef control, ControlPartCode hiliteState);
UInt16 GetControlHilite(ControlRef control);
void ShowControl(ControlRef control);
void HideControl(ControlRef control);
Boolean IsControlVisible(ControlRef control);
Boolean IsControlActive(ControlRef control);
void SetControlTitle(ControlRef control, ConstStr255Param title);
void GetControlTitle(ControlRef control, Str255 title);
// Control data by tag, for static and edit texts:
//   'text' - the text's bytes, `size` of them (no terminator);
//   'sele' - edit texts: a ControlEditTextSelectionRec (4 bytes); kept within the text;
//   'fltr' - edit texts: `data` points at a ControlKeyFilterUPP variable; size 4 (the
//            procedure pointer's size in the original) or sizeof(ControlKeyFilterUPP);
//            the whole pointer is read.
// SetControlData returns noErr; paramErr for a null control, a negative size or missing
// data; errDataSizeMismatch for a 'sele' or 'fltr' of another size; errDataNotSupported
// for another tag or a control kind that keeps no such data.
OSErr SetControlData(ControlRef control, ControlPartCode part, ResTypeTag tag, Size size,
                     const void* data);
// Copies at most `bufferSize` bytes into `buffer` (which may be null to ask the size) and
// stores the data's whole size in *actualSize (when given). Results as SetControlData;
// 'sele' and 'fltr' need room for the whole record (else errDataSizeMismatch).
OSErr GetControlData(ControlRef control, ControlPartCode part, ResTypeTag tag, Size bufferSize,
                     void* buffer, Size* actualSize);
// A progress bar keeps the value it is given and shows it within its range (a value
// outside it at the nearest end); every other control keeps the value within its range.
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
// Gives the keyboard focus to an edit text of the window (a null control clears it).
// noErr; paramErr for a null window or a control of another window; errCouldntSetFocus
// when the control is not a visible, active edit text.
OSErr SetKeyboardFocus(WindowRef window, ControlRef control, ControlPartCode part);

// Menus, only as far as a popup control's items carry reference constants. noErr, or
// paramErr for a null menu or result pointer or an item the menu does not have.
OSStatus GetMenuItemRefCon(MenuRef menu, SInt16 item, UInt32* refCon);

// Number conversions of the text utilities. StringToNum reads an optional sign and the
// digits that follow it, stops at the first other character, and wraps to 32 bits as the
// original's long did.
void NumToString(long theNum, Str255 theString);
void StringToNum(ConstStr255Param theString, long* theNum);

namespace plat::controls {
// Draw1Control and UpdateDialog redraws of a control, for tests.
int DrawCount(ControlRef control);
// The keyboard focus of a window; null when none.
ControlRef Focus(WindowRef window);
}  // namespace plat::controls

// The standard alert with one fixed set of parameters: a message from a string list (or
// given), OK alone or OK and Cancel, placed over the parent window. Main thread only. Each
// member returns after the user has answered and leaves the current port as it found it.
#pragma once

#include "platform/mactypes.h"

class KAlert {
 public:
  KAlert() = delete;

  static void ShowStopAlert(SInt16 listID, SInt16 index);
  // ShowStopAlertEx, ShowCautionAlert1, ShowCautionAlert2 and ShowCautionAlertEx are kept
  // with the class; nothing in this program calls them.
  static void ShowStopAlertEx(ConstStr255Param message);
  static void ShowCautionAlert1(SInt16 listID, SInt16 index);
  // OK and Cancel; *itemHit receives 1 for OK, 2 for Cancel.
  static void ShowCautionAlert2(SInt16 listID, SInt16 index, SInt16* itemHit);
  static void ShowCautionAlertEx(ConstStr255Param message);
  // OK and Cancel; *itemHit receives 1 for OK, 2 for Cancel.
  static void ShowNoteAlert(SInt16 listID, SInt16 index, SInt16* itemHit);
  static void ShowNoteAlert2(SInt16 listID, SInt16 index);
};

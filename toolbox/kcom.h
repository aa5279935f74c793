// Questions about the running system.
#pragma once

#include "platform/mactypes.h"

class KCom {
 public:
  KCom() = delete;

  // The system version in binary-coded decimal (0x1021 is 10.2.1), or 0 when it cannot
  // be read.
  static SInt16 GetOSVersion();
  // Waits the given number of ticks. Kept with the class; nothing in this program calls it.
  static void Wait(UInt32 ticks);
};

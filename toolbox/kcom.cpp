/*
 * Reads the system version through Gestalt and waits a number of ticks through Delay.
 */
#include "toolbox/kcom.h"

#include "platform/events.h"
#include "platform/process.h"

SInt16 KCom::GetOSVersion() {
  SInt32 response = 0;
  if (Gestalt(gestaltSystemVersion, &response) != noErr) return 0;
  // Only the low 16 bits of the Gestalt response are kept.
  return SInt16(UInt16(UInt32(response) & 0xFFFF));
}

void KCom::Wait(UInt32 ticks) {
  unsigned long finalTicks = 0;
  Delay(ticks, &finalTicks);
}

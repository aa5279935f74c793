// The system-version query, for the printer link's sources compiled into these tests: a
// system on which a busy printer is retried with a seize.
#include "toolbox/kcom.h"

SInt16 KCom::GetOSVersion() { return 0x1040; }
void KCom::Wait(UInt32) {}

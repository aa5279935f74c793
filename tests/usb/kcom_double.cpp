// The system-version query, answering what the test sets.
#include "toolbox/kcom.h"

SInt16 gTestOSVersion = 0x1040;

SInt16 KCom::GetOSVersion() { return gTestOSVersion; }
void KCom::Wait(UInt32) {}

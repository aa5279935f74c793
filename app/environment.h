// Questions about the machine asked before and during a run: is another copy of the
// program running, is the Classic environment running.
#pragma once

#include "platform/mactypes.h"

// 1 when another copy of this program runs (each copy found is asked to come to the front).
Boolean SerchAppl();
// 1 when at least two running processes have this type and creator; every match found, up
// to the second, is brought to the front in list order.
Boolean ChkAppl(UInt32 type, UInt32 creator);
// 1 when the Classic environment is judged to be running.
Boolean CheckRunningClassic();

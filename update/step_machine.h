// The step machine that drives an update, one short piece of work per null event.
#pragma once

#include "app/ut_rec.h"

// 0 while the dialog goes on, 1 when the run must end (the failure was shown and stored
// in lastError).
SInt32 STEP2Event(UT_REC* rec);

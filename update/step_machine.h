// The step machine that drives an update, one short piece of work per null event.
#pragma once

#include "core/ut_rec.h"

// 0 while the dialog goes on, 1 when the run must end (the failure was shown and stored
// in lastError).
SInt32 STEP2Event(UT_REC* rec);

// Gives the dialog back in READY: state STATE_READY, step STEP_GET_PRINTERINFO, the status
// message cleared, items 12, 14 and 16 emptied and the READY layout shown. Nothing else
// in the record changes. Used by the step machine and by item 3 of the run loop.
void ReturnToReady(UT_REC* rec);

// The main dialog: its initialisation and what it shows in each state.
#pragma once

#include "core/ut_rec.h"
#include "platform/dialogs.h"

// Gives the new, still invisible dialog its title, default item, button titles, fitted
// labels and fixed texts, then the layout of `rec->state`. Always returns 0.
UInt32 Flush_Util_UI_Init(UT_REC* rec, DialogRef dialog);
// Shows, hides, activates and titles the items for `rec->state` (READY, RUNNING or
// FINISHED) and builds item 10's text; any other state changes nothing. Never changes
// `state` or `step`.
void SetItembySTEP(UT_REC* rec, DialogRef dialog);
// Status line (item 23): message 1..4 of string list 500, or empty for 0. The window is
// flushed before and after.
void ShowMessage(DialogRef dialog, SInt16 message);
// Bar 1 (item 18) or bar 2 (item 20) of `rec->dialog` takes `value` as it comes; other bar
// numbers change nothing.
void ReNewalProgress(UT_REC* rec, SInt16 bar, SInt16 value);
// Pushes a buffered window port's dirty region, then its whole visible region, to the
// screen; an unbuffered port is left alone.
void kFlushWindow(WindowRef window);
// Redraws the dialog for an update event naming its window; other events are ignored.
void UpDate(DialogRef dialog, EventRecord* event);

// The main dialog: its initialisation and what it shows in each state.
#pragma once

#include "app/ut_rec.h"
#include "platform/dialogs.h"

UInt32 Flush_Util_UI_Init(UT_REC* rec, DialogRef dialog);
void SetItembySTEP(UT_REC* rec, DialogRef dialog);
void ShowMessage(DialogRef dialog, SInt16 message);
void ReNewalProgress(UT_REC* rec, SInt16 bar, SInt16 value);
void kFlushWindow(WindowRef window);
void UpDate(DialogRef dialog, EventRecord* event);

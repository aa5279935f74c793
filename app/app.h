// The program's start, its one dialog and the dialog's event filter.
#pragma once

#include "core/ut_rec.h"
#include "platform/dialogs.h"

namespace flushutil {
// Runs the program once: refuses to run beside another copy (silently) or beside Classic,
// allocates the record and runs the dialog; every outcome reaches the user as an alert.
// Returns 0 in every case; the arguments are ignored.
int main(int argc, char* argv[]);
}  // namespace flushutil

// Sets the arrow cursor.
void Initialize();
// Loads the firmware file, creates, fills and runs the main dialog until item 1 ends it.
// Returns 0 once the loop has run; before it, the code of GetRomData (firmware file),
// kErrNoDialog when the dialog cannot be created, or Flush_Util_UI_Init's code.
UInt32 Flush_Util_UI_Open(UT_REC* rec);
// The main dialog's event filter: drives the step machine on null events while running,
// lets the title bar drag without a click, turns the close box into item 1.
Boolean MainDlgFilter(DialogRef dialog, EventRecord* event, DialogItemIndex* itemHit);

// The main dialog's items by number and the string lists that supply its texts.
// Template -17001 holds 23 items, all of them controls.
#pragma once

#include "platform/mactypes.h"

namespace ui {

constexpr SInt16 kMainDialogID = -17001;

// Items. Labels (odd numbers from 11 to 19, and 21) sit before the value they name.
enum : SInt16 {
  kItemQuit = 1,          // push button, the default item: ends the dialog
  kItemUpdate = 2,        // push button: starts the rewrite of the identified printer
  kItemStart = 3,         // push button: READY -> RUNNING, and back
  kItemMarkReady = 4,     // state markers, active in their own state only
  kItemMarkRunning = 5,
  kItemMarkFinished = 6,
  kItemFixedText1 = 7,    // fixed texts
  kItemFixedText2 = 8,
  kItemFixedText3 = 9,
  kItemLongText = 10,     // instructions in READY, the closing text in FINISHED
  kItemModelLabel = 11,
  kItemModel = 12,        // the printer's model
  kItemCurrentLabel = 13,
  kItemCurrentVersion = 14,  // the firmware the printer runs
  kItemNewLabel = 15,
  kItemNewVersion = 16,   // the firmware in the file
  kItemSendLabel = 17,
  kItemSendBar = 18,      // bar 1: firmware data sent, 0..100
  kItemFlushLabel = 19,
  kItemFlushBar = 20,     // bar 2: rewrite time elapsed, 0..100
  kItemStatusLabel = 21,  // beside the status line
  kItemRewriteNote = 22,  // under the bars: what keeps holding while the printer rewrites
  kItemStatus = 23,       // the status line
};

// String lists.
enum : SInt16 {
  kListDialog = -1000,       // title, button titles, labels, two alert texts
  kListInstructions = -1500, // lines 1 to 9 of the READY text
  kListCompletion = -1501,   // lines 1 to 5 of the FINISHED text
  kListStatus = 500,         // status messages 1 to 4
};

// Status messages: entry n of list 500, as ShowMessage takes them; 0 clears the line.
enum : SInt16 {
  kMessageNone = 0,
  kMessageIdentified = 1,  // the identification succeeded
  kMessageModeShift = 2,   // the mode shift is under way
  kMessageTransfer = 3,    // the firmware is being sent
  kMessageRewrite = 4,     // the printer rewrites its flash (blinks)
};

// Lines of list -1500: 1 to 7 always, 8 only for a file whose PD flag is 1, 9 last.
enum : SInt16 {
  kInstructionCommonLines = 7,
  kInstructionPDLine = 8,
  kInstructionLastLine = 9,
};

// Lines of list -1501: 1 to 4, then 5 after an empty line.
enum : SInt16 {
  kCompletionBodyLines = 4,
  kCompletionLastLine = 5,
};

// Indexes of list -1000.
enum : SInt16 {
  kStrUpdateTitle = 1,
  kStrQuitTitle = 2,
  kStrQuitTitleFinished = 3,
  kStrStartTitle = 4,
  kStrStartTitleRunning = 5,
  kStrWindowTitle = 6,
  kStrFirstLabel = 7,        // 7 to 11: labels of items 11, 13, 15, 17, 19
  kStrMarkReady = 12,
  kStrMarkRunning = 13,
  kStrMarkFinished = 14,
  kStrFixedText1 = 15,       // 15 to 17: texts of items 7, 8, 9
  kStrStatusLabel = 18,
  kStrRewriteNote = 19,
  kStrRewriteDone = 20,      // note alert: the rewrite is complete
  kStrQuitEarly = 21,        // note alert: quit before the update is finished?
};

}  // namespace ui

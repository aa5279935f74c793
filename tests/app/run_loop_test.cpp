// The program's start and the main dialog's run loop with its event filter. The Dialog
// and Window Managers are doubles: ModalDialog plays a script of events through the
// filter and reports what the filter (or a click the dialog handles itself) gives.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "app/app.h"
#include "core/check_error.h"
#include "app/environment.h"
#include "core/kalert.h"
#include "core/result_codes.h"
#include "platform/memory.h"
#include "platform/quickdraw.h"
#include "romfile/romfile.h"
#include "toolbox/dlg_util.h"
#include "toolbox/kcom.h"
#include "toolbox/kmui.h"
#include "ui/dialog_state.h"
#include "update/step_machine.h"
#include "update/steps.h"

namespace {

// Fake handles that the doubles only compare by identity to check which dialog, window or port
// they were given.
auto* const kDialog = reinterpret_cast<DialogRef>(std::intptr_t{0xD0});
auto* const kWindow = reinterpret_cast<WindowRef>(std::intptr_t{0xE0});
auto* const kOtherWindow = reinterpret_cast<WindowRef>(std::intptr_t{0xE8});
// kStartPort is the port that is current when the program starts; ModalDialog also makes it
// current before each event. kDialogPort is what GetWindowPort returns for kWindow.
auto* const kDialogPort = reinterpret_cast<GrafPtr>(std::intptr_t{0xF0});
auto* const kStartPort = reinterpret_cast<GrafPtr>(std::intptr_t{0xF8});

// One event of the script: what the user did, and which item a click is on.
struct Step {
  EventRecord event{};
  // What FindWindow reports for this event.
  WindowPartCode part = inContent;
  // ModalDialog reports this item for a mouseDown the filter does not claim. StandardFilter claims
  // it when it is non-zero.
  SInt16 item = 0;
  // FindWindow's window; set it to kOtherWindow to make the event belong to another window.
  WindowRef window = kWindow;
  // TrackGoAway's answer: whether the button came up inside the close box.
  bool releasedInCloseBox = true;
};

// The zero-initialised EventRecord has what == 0, a null event.
Step Null() { return Step{}; }
Step Click(SInt16 item) {
  Step s;
  s.event.what = mouseDown;
  s.item = item;
  return s;
}
// Drag keeps item 1, so a loop that mistook it for a click would press item 1 and raise the quit
// question. The tests count those questions.
Step Drag() {
  Step s = Click(1);  // were it seen as a click, it would press item 1
  s.part = inDrag;
  return s;
}
// Item 0, so only the close-box path in the loop can react to it.
Step CloseBox(bool released) {
  Step s;
  s.event.what = mouseDown;
  s.part = inGoAway;
  s.releasedInCloseBox = released;
  return s;
}
// The character goes into the message's low byte, which StandardFilter masks out with
// charCodeMask.
Step Key(UInt8 c) {
  Step s;
  s.event.what = keyDown;
  s.event.message = c;
  return s;
}
Step UpdateEvent() {
  Step s;
  s.event.what = updateEvt;
  return s;
}

// The state that every double reads its answers from and writes its observations to, through w.
// Each case resets it with World{}.
struct World {
  // Answers
  Boolean otherCopy = 0;
  std::deque<Boolean> classic;  // CheckRunningClassic answers in order; then 0
  SInt16 osVersion = 0x1049;
  UInt32 romResult = 0;
  bool dialogCreated = true;
  UInt32 initResult = 0;
  std::deque<SInt16> noteAnswers;  // answers to the quit question; then OK
  // By default the step machine keeps going and returns 0.
  std::function<SInt32(UT_REC*)> step = [](UT_REC*) { return SInt32(0); };
  std::deque<Step> script;

  // Observations
  std::vector<std::string> calls;
  std::vector<UInt32> checked;  // Check_Error codes
  // The record's state at each SetItembySTEP call.
  std::vector<UInt16> layouts;
  // Pairs of (item, enable) from each EnableControl call.
  std::vector<std::pair<SInt16, UInt8>> enables;
  // Items whose edit text was set to an empty Pascal string.
  std::vector<SInt16> emptied;
  std::vector<SInt16> messages;
  int stepCalls = 0;
  int questions = 0;
  // A copy of the record as GetRomData received it, showing what the program reset before loading.
  UT_REC seenAtRomLoad{};
  // The current port as GetPort and SetPort see it.
  GrafPtr port = kStartPort;
  // Set when the port is not kStartPort after the filter has run.
  bool portWrongInFilter = false;
  // Holds the record pointer stored by SetWRefCon; Rec() and several doubles cast it back.
  long refCon = 0;
  // Points at the step being played only during ModalDialog. FindWindow, TrackGoAway and
  // StandardFilter read it.
  const Step* current = nullptr;
  Point dragStart{};
  // RunProgram compares this with the number of DisposeWindow calls.
  int dialogs = 0;  // created
};
// Set in SetUp and cleared in TearDown.
World* w = nullptr;

// Return or Enter map to item 1, and a mouseDown whose step has a non-zero item maps to that item.
// Everything else, such as Key('q'), returns false and goes to ModalDialog's own handling.
Boolean StandardFilter(DialogRef, EventRecord* event, DialogItemIndex* item) {
  w->calls.push_back("standard filter");
  if (event->what == keyDown) {
    const UInt8 c = UInt8(event->message & charCodeMask);
    if (c == kReturnCharCode || c == kEnterCharCode) {
      *item = 1;  // the default item
      return true;
    }
    return false;
  }
  if (event->what == mouseDown && w->current->item != 0) {
    *item = w->current->item;
    return true;
  }
  return false;
}

}  // namespace

// The Dialog, Window and Event Managers and QuickDraw's port.
void InitCursor() { w->calls.push_back("InitCursor"); }
void GetPort(GrafPtr* port) { *port = w->port; }
void SetPort(GrafPtr port) { w->port = port; }
// Checks the resource id, no storage and front placement. It returns null when dialogCreated is
// false; otherwise it counts the dialog.
DialogRef GetNewDialog(SInt16 id, void* storage, WindowRef behind) {
  w->calls.push_back("GetNewDialog");
  EXPECT_EQ(id, -17001);
  EXPECT_EQ(storage, nullptr);
  EXPECT_EQ(behind, kInFrontOfAllWindows);
  if (!w->dialogCreated) return nullptr;
  ++w->dialogs;
  return kDialog;
}
// Only kDialog and kWindow map to anything; other handles give null.
WindowRef GetDialogWindow(DialogRef d) { return d == kDialog ? kWindow : nullptr; }
CGrafPtr GetWindowPort(WindowRef window) { return window == kWindow ? kDialogPort : nullptr; }
void SetWRefCon(WindowRef, long data) { w->refCon = data; }
long GetWRefCon(WindowRef) { return w->refCon; }
void ShowWindow(WindowRef) { w->calls.push_back("ShowWindow"); }
void DisposeWindow(WindowRef window) {
  EXPECT_EQ(window, kWindow);
  w->calls.push_back("DisposeWindow");
}
void DisposeModalFilterUPP(ModalFilterUPP) { w->calls.push_back("DisposeModalFilterUPP"); }
OSErr GetStdFilterProc(ModalFilterUPP* proc) {
  *proc = StandardFilter;
  return noErr;
}
// The point is ignored; the current step decides the window and part.
WindowPartCode FindWindow(Point, WindowRef* window) {
  *window = w->current->window;
  return w->current->part;
}
// Records where the drag started. Null bounds must be passed.
void DragWindow(WindowRef window, Point start, const Rect* bounds) {
  EXPECT_EQ(window, kWindow);
  EXPECT_EQ(bounds, nullptr);
  w->dragStart = start;
  w->calls.push_back("DragWindow");
}
Boolean TrackGoAway(WindowRef, Point) { return w->current->releasedInCloseBox; }
// Plays one step per call. With an empty script it records a failure and then ends the loop by
// marking the record finished and reporting item 1, so a loop that goes on too long cannot hang.
void ModalDialog(ModalFilterUPP filter, DialogItemIndex* itemHit) {
  *itemHit = 0;
  if (w->script.empty()) {
    ADD_FAILURE() << "the loop went on after the script's end";
    reinterpret_cast<UT_REC*>(w->refCon)->state = STATE_FINISHED;
    *itemHit = 1;
    return;
  }
  Step step = w->script.front();
  w->script.pop_front();
  w->current = &step;
  w->port = kStartPort;  // the loop itself leaves another port current
  DialogItemIndex item = 0;
  // The filter's item wins. Otherwise an unclaimed mouseDown reports the step's item, so a drag
  // the filter passes on shows up as a click on item 1.
  if (filter(kDialog, &step.event, &item)) {
    *itemHit = item;
  } else if (step.event.what == mouseDown) {
    *itemHit = step.item;  // a click the dialog handles itself
  }
  if (w->port != kStartPort) w->portWrongInFilter = true;
  w->current = nullptr;
}

// The filter wrappers, straight through.
ModalFilterUPP kMui_GetNewModalFilter(ModalFilterProcPtr proc) { return proc; }
Boolean kMui_CallInvokeModalFilter(ModalFilterUPP upp, DialogRef dialog, EventRecord* event,
                                   DialogItemIndex* itemHit) {
  return upp(dialog, event, itemHit);
}

// The rest of the system.
Boolean SerchAppl() {
  w->calls.push_back("SerchAppl");
  return w->otherCopy;
}
Boolean CheckRunningClassic() {
  w->calls.push_back("CheckRunningClassic");
  if (w->classic.empty()) return 0;
  const Boolean b = w->classic.front();
  w->classic.pop_front();
  return b;
}
SInt16 KCom::GetOSVersion() { return w->osVersion; }
// Records every code. These runs always pass null text.
void Check_Error(UInt32 code, ConstStr255Param text) {
  EXPECT_EQ(text, nullptr);
  w->checked.push_back(code);
}
// The quit question is list -1000, entry 21, and must arrive with itemHit at 0. Answers are taken
// in order, then 1; the cases use 2 to decline.
void KAlert::ShowNoteAlert(SInt16 list, SInt16 index, SInt16* itemHit) {
  EXPECT_EQ(list, -1000);
  EXPECT_EQ(index, 21);
  EXPECT_EQ(*itemHit, 0);
  ++w->questions;
  *itemHit = w->noteAnswers.empty() ? 1 : w->noteAnswers.front();
  if (!w->noteAnswers.empty()) w->noteAnswers.pop_front();
}
// Snapshots the record, then writes a product id for OpeningResetsTheSequenceAndCopiesTheProductID
// to find copied into productID.
UInt32 GetRomData(UT_REC* rec) {
  w->calls.push_back("GetRomData");
  w->seenAtRomLoad = *rec;
  rec->romProductID = SInt16(0x8123);
  return w->romResult;
}
// Checks that by init time the record holds the dialog, refCon points at the record and the
// dialog's port is current.
UInt32 Flush_Util_UI_Init(UT_REC* rec, DialogRef dialog) {
  w->calls.push_back("Flush_Util_UI_Init");
  EXPECT_EQ(dialog, kDialog);
  EXPECT_EQ(rec->dialog, kDialog);
  EXPECT_EQ(reinterpret_cast<UT_REC*>(w->refCon), rec);
  EXPECT_EQ(w->port, kDialogPort);
  return w->initResult;
}
void SetItembySTEP(UT_REC* rec, DialogRef) { w->layouts.push_back(rec->state); }
void ShowMessage(DialogRef, SInt16 n) { w->messages.push_back(n); }
void UpDate(DialogRef dialog, EventRecord* event) {
  EXPECT_EQ(dialog, kDialog);
  EXPECT_EQ(event->what, updateEvt);
  w->calls.push_back("UpDate");
}
void CDlgUtl::EnableControl(DialogRef, SInt16 item, UInt8 enable) {
  w->enables.emplace_back(item, enable);
}
void CDlgUtl::SetEditTextText(DialogRef, SInt16 item, ConstStr255Param text) {
  // Only empty Pascal strings (length byte 0) are recorded.
  if (text && text[0] == 0) w->emptied.push_back(item);
}
void ReleaseUpdateResources(UT_REC* rec) {
  EXPECT_EQ(reinterpret_cast<UT_REC*>(w->refCon), rec);
  w->calls.push_back("ReleaseUpdateResources");
}
// Counts every call so tests can see how many null events reached the step machine.
SInt32 STEP2Event(UT_REC* rec) {
  ++w->stepCalls;
  return w->step(rec);
}

namespace {

class RunLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    w = &world;
    // The baseline of live memory blocks that RunProgram compares with after the run.
    blocks = plat::memory::LiveBlocks();
  }
  void TearDown() override {
    // Clears any pending allocation failure so it cannot reach later tests.
    plat::memory::FailNextAllocations(0);
    w = nullptr;
  }
  int Count(const std::string& call) const {
    return int(std::count(world.calls.begin(), world.calls.end(), call));
  }
  // Runs the program and checks what every run shares: no leak, no script left, the port
  // that the filter found restored, the dialog gone.
  void RunProgram() {
    char name[] = "flushutil";
    // The argv array is null-terminated after its one name.
    char* argv[] = {name, nullptr};
    // main returns 0 in every case here, even when the start is refused; the refusal shows in
    // checked and calls.
    EXPECT_EQ(flushutil::main(1, argv), 0);
    EXPECT_EQ(plat::memory::LiveBlocks(), blocks);
    EXPECT_TRUE(world.script.empty()) << world.script.size() << " events not played";
    EXPECT_FALSE(world.portWrongInFilter);
    EXPECT_EQ(world.port, kStartPort);
    // Every dialog that was created has been disposed.
    EXPECT_EQ(world.dialogs, Count("DisposeWindow"));
  }
  UT_REC& Rec() { return *reinterpret_cast<UT_REC*>(world.refCon); }

  World world;
  long blocks = 0;
};

// Each case stops the start at a different check, and calls shows exactly how far it got. A second
// copy reports code 0. The record's allocation fails between the Classic check and GetRomData. Any
// refusal ends before a dialog exists.
TEST_F(RunLoop, StartRefusesOrFailsBeforeTheDialog) {
  struct Case {
    const char* name;
    Boolean otherCopy;
    Boolean classic;
    bool memoryShort;
    UInt32 romResult;
    bool dialogCreated;
    std::vector<UInt32> checked;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"another copy runs", 1, 0, false, 0, true, {0}, {"InitCursor", "SerchAppl"}},
      {"Classic runs", 0, 1, false, 0, true, {kErrClassicRunning},
       {"InitCursor", "SerchAppl", "CheckRunningClassic"}},
      {"no memory for the record", 0, 0, true, 0, true, {kErrMemory},
       {"InitCursor", "SerchAppl", "CheckRunningClassic"}},
      {"no firmware file", 0, 0, false, kErrNoRomFile, true, {kErrNoRomFile},
       {"InitCursor", "SerchAppl", "CheckRunningClassic", "GetRomData"}},
      {"no dialog", 0, 0, false, 0, false, {kErrNoDialog},
       {"InitCursor", "SerchAppl", "CheckRunningClassic", "GetRomData", "GetNewDialog"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    world = World{};
    world.otherCopy = c.otherCopy;
    // One Classic answer; any later call gets 0.
    world.classic = {c.classic};
    world.romResult = c.romResult;
    world.dialogCreated = c.dialogCreated;
    // Makes the next allocation, the record's, fail.
    if (c.memoryShort) plat::memory::FailNextAllocations(1);
    RunProgram();
    EXPECT_EQ(world.checked, c.checked);
    EXPECT_EQ(world.calls, c.calls);
  }
}

// Flush_Util_UI_Open is called on a dirtied record. The snapshot shows the sequence fields reset
// before GetRomData, while romFileSize is kept. Click(1) in READY asks the quit question, which
// defaults to OK.
TEST_F(RunLoop, OpeningResetsTheSequenceAndCopiesTheProductID) {
  UT_REC rec{};
  rec.step = 7;
  rec.state = 3;
  rec.pollTick = rec.modeWaitStart = 99;
  rec.retryCount = rec.pollCount = 5;
  rec.lastError = kErrTransfer;
  rec.inUpdateMode = rec.sendDone = rec.flushDone = rec.portOpen = 1;
  rec.romFileSize = 1234;  // not a sequence field: kept
  world.script = {Click(1)};
  EXPECT_EQ(Flush_Util_UI_Open(&rec), 0u);
  const UT_REC& seen = world.seenAtRomLoad;
  EXPECT_EQ(seen.step, STEP_GET_PRINTERINFO);
  EXPECT_EQ(seen.state, STATE_READY);
  EXPECT_EQ(seen.pollTick + seen.modeWaitStart + seen.retryCount + seen.pollCount, 0u);
  EXPECT_EQ(seen.lastError, 0u);
  EXPECT_EQ(seen.inUpdateMode + seen.sendDone + seen.flushDone + seen.portOpen, 0);
  EXPECT_EQ(seen.romFileSize, 1234u);
  EXPECT_EQ(rec.productID, SInt16(0x8123));
  EXPECT_EQ(rec.dialog, kDialog);
  // Only the relative order of these calls is checked; all other calls are filtered out.
  const std::vector<std::string> order = {"GetRomData", "GetNewDialog", "Flush_Util_UI_Init",
                                          "ShowWindow", "DisposeModalFilterUPP",
                                          "ReleaseUpdateResources", "DisposeWindow"};
  std::vector<std::string> seenOrder;
  for (auto& call : world.calls)
    if (std::find(order.begin(), order.end(), call) != order.end()) seenOrder.push_back(call);
  EXPECT_EQ(seenOrder, order);
  EXPECT_EQ(world.port, kStartPort);
}

// A non-zero init result goes to Check_Error, and the dialog is disposed without being shown. The
// script is empty, so any ModalDialog call would fail the test.
TEST_F(RunLoop, FailedInitialisationClosesTheDialogUnshown) {
  world.initResult = 0x1234;
  RunProgram();
  EXPECT_EQ(world.checked, std::vector<UInt32>{0x1234});
  EXPECT_EQ(Count("ShowWindow"), 0);
  EXPECT_EQ(Count("DisposeWindow"), 1);
}

// Answer 2 declines and 1 confirms. Null events reach STEP2Event only while running. For the
// close-box case: Click(3) starts a run, a Null makes step call 1, the close box is declined, two
// Nulls make calls 2 and 3, and the second close box confirms. Once the run is finished or has
// failed, the loop ends without asking.
TEST_F(RunLoop, QuitAsksUnlessTheRunIsOverAndCancelKeepsTheDialog) {
  struct Case {
    const char* name;
    std::deque<Step> script;
    std::deque<SInt16> answers;
    std::function<SInt32(UT_REC*)> step;
    int questions;
    int stepCalls;
  };
  const auto finish = [](UT_REC* rec) {
    rec->step = STEP_DONE;
    rec->state = STATE_FINISHED;
    return SInt32(0);
  };
  const auto fail = [](UT_REC* rec) {
    rec->lastError = kErrTransfer;
    return SInt32(1);
  };
  // Keeps the run going without changing the record.
  const auto goOn = [](UT_REC*) { return SInt32(0); };
  const Case cases[] = {
      {"item 1 in READY, Cancel then OK", {Click(1), Null(), Click(1)}, {2, 1}, goOn, 2, 0},
      {"Return right after start", {Key(kReturnCharCode)}, {1}, goOn, 1, 0},
      {"Enter, Cancel, then item 1", {Key(kEnterCharCode), Click(1)}, {2, 1}, goOn, 2, 0},
      {"other keys do nothing", {Key('q'), Key(kEscapeCharCode), Click(1)}, {1}, goOn, 1, 0},
      {"close box during a run, declined then confirmed",
       {Click(3), Null(), CloseBox(true), Null(), Null(), CloseBox(true)}, {2, 1}, goOn, 2, 3},
      {"close box released outside", {CloseBox(false), Click(1)}, {1}, goOn, 1, 0},
      {"item 1 after the update finished", {Click(3), Null(), Click(1)}, {}, finish, 0, 1},
      {"a failure that ends the run", {Click(3), Null()}, {}, fail, 0, 1},
      {"drag is not a click", {Drag(), Click(1)}, {1}, goOn, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    world = World{};
    world.script = c.script;
    world.noteAnswers = c.answers;
    world.step = c.step;
    RunProgram();
    EXPECT_EQ(world.questions, c.questions);
    EXPECT_EQ(world.stepCalls, c.stepCalls);
    EXPECT_EQ(world.checked, std::vector<UInt32>{0});  // the loop's result
  }
}

// Only a drag in kWindow calls DragWindow, starting at the event's point (Point is {v, h}). The
// foreign drag goes on to ModalDialog as a click on item 1 and is declined. The final Click(1) is
// then confirmed.
TEST_F(RunLoop, DragMovesTheWindowOnlyForThisDialog) {
  Step drag = Drag();
  drag.event.where = Point{40, 50};
  Step foreign = Drag();
  foreign.window = kOtherWindow;
  world.script = {drag, foreign, Click(1)};
  world.noteAnswers = {2, 1};
  RunProgram();
  EXPECT_EQ(Count("DragWindow"), 1);
  EXPECT_EQ(world.dragStart.v, 40);
  EXPECT_EQ(world.dragStart.h, 50);
  // The foreign drag was not turned into a null event, so the dialog saw item 1 in it.
  EXPECT_EQ(world.questions, 2);
}

// Item 3 starts the run only from version 0x1021 up. 0x1020, 0 and -32768 are refused with
// kErrOSVersion and no layout change. In a started run, Click(1) asks once and the default answer
// is OK.
TEST_F(RunLoop, StartChecksTheSystemVersionEachTime) {
  struct Case {
    SInt16 version;
    bool starts;
  };
  for (const Case c : {Case{0x1020, false}, Case{0, false}, Case{SInt16(-32768), false},
                       Case{0x1021, true}, Case{0x1049, true}}) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.version);
    world = World{};
    world.osVersion = c.version;
    world.script = {Click(3)};
    if (c.starts) world.script.push_back(Click(1));
    RunProgram();
    if (c.starts) {
      EXPECT_EQ(world.layouts, std::vector<UInt16>{STATE_RUNNING});
      EXPECT_EQ(world.checked, std::vector<UInt32>{0});
      EXPECT_EQ(world.questions, 1);
    } else {
      EXPECT_TRUE(world.layouts.empty());
      EXPECT_EQ(world.checked, (std::vector<UInt32>{kErrOSVersion, 0}));
      EXPECT_EQ(world.questions, 0);
    }
  }
}

TEST_F(RunLoop, ButtonsDuringTheRun) {
  // Item 2: the mode shift starts at the next null event.
  world.script = {Click(3), Click(2), Click(1)};
  // The first answer is for the start check and the second for item 2, which checks Classic again.
  world.classic = {0, 0};
  RunProgram();
  EXPECT_EQ(Count("CheckRunningClassic"), 2);
  // Item 2 disables items 1 and 2.
  EXPECT_EQ(world.enables, (std::vector<std::pair<SInt16, UInt8>>{{1, 0}, {2, 0}}));
  EXPECT_EQ(world.checked, std::vector<UInt32>{0});

  // Item 2 with Classic running: its alert, and the loop ends at once.
  world = World{};
  world.script = {Click(3), Click(2)};
  // Classic is found at item 2's check.
  world.classic = {0, 1};
  RunProgram();
  EXPECT_EQ(world.checked, (std::vector<UInt32>{kErrClassicRunning, 0}));
  EXPECT_EQ(world.questions, 0);

  // Item 3 while running: back to READY; item 3 again starts anew.
  world = World{};
  // The step moves to STEP_CONFIRM. Item 3 during a run then returns to READY, shows message 0 and
  // empties items 12, 14 and 16. The Null in READY does not call the machine.
  world.script = {Click(3), Null(), Click(3), Null(), Click(3), Click(1)};
  world.step = [](UT_REC* rec) {
    rec->step = STEP_CONFIRM;
    return SInt32(0);
  };
  RunProgram();
  EXPECT_EQ(world.layouts, (std::vector<UInt16>{STATE_RUNNING, STATE_READY, STATE_RUNNING}));
  EXPECT_EQ(world.messages, std::vector<SInt16>{0});
  EXPECT_EQ(world.emptied, (std::vector<SInt16>{12, 14, 16}));
  EXPECT_EQ(world.stepCalls, 1);  // no null event reaches the machine in READY
}

// An update event goes to UpDate, which redraws the dialog.
TEST_F(RunLoop, UpdateEventsRedrawTheDialog) {
  world.script = {UpdateEvent(), Click(1)};
  RunProgram();
  EXPECT_EQ(Count("UpDate"), 1);
}

}  // namespace

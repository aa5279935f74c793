// The step machine on the virtual clock, with doubles for the steps, the USB link and the
// dialog that record what they were asked and answer as each test says.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/check_error.h"
#include "core/result_codes.h"
#include "platform/clock/clock.h"
#include "platform/events.h"
#include "toolbox/dlg_util.h"
#include "ui/dialog_state.h"
#include "update/step_machine.h"
#include "update/steps.h"
#include "usb/usb.h"

namespace {

// One poll's outcome: the port open's code, the device-ID read's code, the status read.
struct Poll {
  // A zero open lets the port open and leaves this entry for GetPrinterInfo to consume, while a
  // nonzero open is returned as the open's failure and the entry is consumed there. A zero info
  // makes the read succeed and store status in devStatus; a nonzero info is returned and devStatus
  // keeps its old value.
  UInt32 open = 0;
  UInt32 info = 0;
  const char* status = "10";
};

// Every double below reaches this through the global w. The fixture points w at its own World in
// SetUp and clears it in TearDown, and a case that assigns World{} starts all logs afresh.
struct World {
  std::vector<std::string> calls;  // step functions and USB calls, in order
  std::vector<UInt32> alerts;      // codes handed to Check_Error
  std::vector<UInt32> pollTicks;   // TickCount of each port open
  std::vector<std::pair<SInt16, UInt8>> enables;
  std::vector<SInt16> emptied;     // items set to the empty string
  std::vector<SInt16> messages;
  std::vector<UInt16> layouts;     // state at each SetItembySTEP
  std::deque<Poll> polls;          // scripted; when empty, the printer answers "10"
  std::vector<UInt32> initFlushTicks;
  // A step function answers this code when set; otherwise it succeeds and sets the next step.
  std::optional<UInt32> fail[6];
  // Raised by each successful open and lowered by every close call, whatever came before. Zero at
  // the end means opens and closes balanced. In a run where every open fails, it also shows that
  // no close was called.
  int opensWithoutClose = 0;
};
World* w = nullptr;

// Indexes World::fail, so this order must keep its six entries matched to the six step doubles.
enum Fn { kGetInfo, kModeShift, kInitSend, kSend, kInitFlush, kFlush };

// Logs the call, then either returns the scripted failure with the record untouched or moves
// rec->step to next. Steps that begin a timed wait also stamp pollTick, because the machine
// measures the next delay from it.
UInt32 StepDouble(Fn fn, const char* name, UT_REC* rec, UInt16 next, bool startsInterval) {
  w->calls.push_back(name);
  if (w->fail[fn]) return *w->fail[fn];
  rec->step = next;
  if (startsInterval) rec->pollTick = TickCount();
  return 0;
}

// Builds a length-prefixed string. dest[0] counts the characters and each pass writes at the new
// count, so "80" becomes {2, '8', '0'}.
void SetPascal(unsigned char* dest, const char* s) {
  dest[0] = 0;
  while (*s) dest[++dest[0]] = static_cast<unsigned char>(*s++);
}

}  // namespace

// Doubles of the functions that the step machine calls.
UInt32 GET_PRINTERINFO(UT_REC* rec, DialogRef) {
  return StepDouble(kGetInfo, "GET_PRINTERINFO", rec, STEP_CONFIRM, false);
}
UInt32 MODE_SHIFT(UT_REC* rec, DialogRef) {
  return StepDouble(kModeShift, "MODE_SHIFT", rec, STEP_WAIT_UPDATE_MODE, true);
}
UInt32 INIT_SEND_ROM(UT_REC* rec, DialogRef) {
  return StepDouble(kInitSend, "INIT_SEND_ROM", rec, STEP_SEND_ROM, false);
}
UInt32 SEND_ROM(UT_REC* rec, DialogRef) {
  return StepDouble(kSend, "SEND_ROM", rec, STEP_PAUSE_BEFORE_FLUSH, true);
}
UInt32 INIT_FLUSH_ROM(UT_REC* rec, DialogRef) {
  // Records the tick at which the pause before the rewrite ended.
  w->initFlushTicks.push_back(TickCount());
  return StepDouble(kInitFlush, "INIT_FLUSH_ROM", rec, STEP_FLUSH_ROM, false);
}
UInt32 FLUSH_ROM(UT_REC* rec, DialogRef) {
  return StepDouble(kFlush, "FLUSH_ROM", rec, STEP_DONE, false);
}
SInt32 CheckROMMode(UT_REC* rec) {
  // Only the exact two-character status "80" counts as update mode; "8", "800" or "10" all read as
  // normal.
  const bool update = rec->devStatus[0] == 2 && rec->devStatus[1] == '8' && rec->devStatus[2] == '0';
  return update ? ROMMODE_UPDATE : ROMMODE_NORMAL;
}
UInt32 OpenUSBPort(UT_REC* rec) {
  w->calls.push_back("OpenUSBPort");
  // Every open attempt, failed or not, is logged with its tick, and the timing tests use these
  // ticks as the poll times.
  w->pollTicks.push_back(TickCount());
  Poll p = w->polls.empty() ? Poll{} : w->polls.front();
  // A failed open consumes its scripted poll here, so the next attempt sees the next entry.
  if (p.open != 0) {
    w->polls.pop_front();
    return p.open;
  }
  ++w->opensWithoutClose;
  (void)rec;
  return 0;
}
UInt32 GetPrinterInfo(UT_REC* rec) {
  w->calls.push_back("GetPrinterInfo");
  Poll p = w->polls.empty() ? Poll{} : w->polls.front();
  // Consumes the entry that OpenUSBPort left in place. devStatus is written only when the read
  // succeeds.
  if (!w->polls.empty()) w->polls.pop_front();
  if (p.info == 0) SetPascal(rec->devStatus, p.status);
  return p.info;
}
UInt32 CloseUSBPort(UT_REC*) {
  w->calls.push_back("CloseUSBPort");
  --w->opensWithoutClose;
  return kErrUSBInterface;  // never examined
}
void Check_Error(UInt32 code, ConstStr255Param) { w->alerts.push_back(code); }
void SetItembySTEP(UT_REC* rec, DialogRef) { w->layouts.push_back(rec->state); }
void ShowMessage(DialogRef, SInt16 message) { w->messages.push_back(message); }
void CDlgUtl::EnableControl(DialogRef, SInt16 item, UInt8 enable) {
  w->enables.emplace_back(item, enable);
}
void CDlgUtl::SetEditTextText(DialogRef, SInt16 item, ConstStr255Param text) {
  // Only items set to an empty string are recorded.
  if (text && text[0] == 0) w->emptied.push_back(item);
}

namespace {

class StepMachine : public ::testing::Test {
 protected:
  void SetUp() override {
    w = &world;
    previous = plat::clock::Use(plat::clock::MakeVirtualClock());
    // Starting 1000 ticks in keeps any stamped pollTick nonzero, which matters because a pollTick
    // of 0 means no interval is running. It also keeps TickCount() - 100 in the routing test from
    // wrapping.
    Advance(1000);  // tick counts are far from 0, as after start-up
    rec.state = STATE_RUNNING;
  }
  void TearDown() override {
    plat::clock::Use(std::move(previous));
    w = nullptr;
  }

  static void Advance(UInt32 ticks) {
    // The sum is widened to 64 bits so that a large tick count plus ticks does not wrap.
    plat::clock::Current().SleepUntil(plat::clock::FromTicks(TickCount() + std::uint64_t(ticks)));
  }

  // Null events one tick apart while the dialog runs; stops at the first 1 or `limit`.
  SInt32 Run(UInt32 limit, std::function<bool()> until = [] { return false; }) {
    // The state and until() are checked before each event and the clock advances after it. Events
    // therefore fall on consecutive ticks, and the run ends before the next event once the
    // condition holds.
    for (UInt32 i = 0; i < limit && rec.state == STATE_RUNNING && !until(); ++i) {
      if (SInt32 r = STEP2Event(&rec); r != 0) return r;
      Advance(1);
    }
    return 0;
  }

  // The mode shift has just run at this tick (what MODE_SHIFT leaves behind).
  void ModeShiftDone(bool inUpdateMode) {
    // Leaves the record as MODE_SHIFT does: at the wait, with the interval starting at this tick.
    rec.step = STEP_WAIT_UPDATE_MODE;
    rec.pollTick = TickCount();
    rec.inUpdateMode = inUpdateMode;
  }

  // Returning to ready means state READY, the step back at the device-ID read, message 0 shown,
  // items 12, 14 and 16 emptied, and the layout redone once, for READY only.
  void ExpectBackInReady() {
    EXPECT_EQ(rec.state, STATE_READY);
    EXPECT_EQ(rec.step, STEP_GET_PRINTERINFO);
    EXPECT_EQ(world.messages, std::vector<SInt16>{0});
    EXPECT_EQ(world.emptied, (std::vector<SInt16>{12, 14, 16}));
    EXPECT_EQ(world.layouts, std::vector<UInt16>{STATE_READY});
  }

  World world;
  UT_REC rec{};
  std::unique_ptr<plat::clock::Clock> previous;
};

TEST_F(StepMachine, SuccessfulUpdatePassesTheStepsInOrder) {
  // The first poll finds normal mode and the second finds update mode, so the transfer starts on
  // the second poll, 241 ticks after the first.
  world.polls = {Poll{0, 0, "10"}, Poll{0, 0, "80"}};
  std::vector<UInt16> steps{rec.step};
  // 5000 events cover the 1201-tick first wait, the 241-tick second one and the 61-tick pause,
  // with room to spare.
  for (int i = 0; i < 5000 && rec.state == STATE_RUNNING; ++i) {
    ASSERT_EQ(STEP2Event(&rec), 0);
    if (rec.step == STEP_CONFIRM && i > 10) rec.step = STEP_MODE_SHIFT;  // the user's OK
    if (steps.back() != rec.step) steps.push_back(rec.step);
    Advance(1);
  }
  // The step values in the order the run reaches them: read, confirm, mode shift, wait, send,
  // pause, rewrite, done. The value 4 is never used.
  EXPECT_EQ(steps, (std::vector<UInt16>{0, 2, 1, 3, 5, 6, 7, 8}));
  EXPECT_EQ(rec.state, STATE_FINISHED);
  // The run ends in the same event that reaches STEP_DONE, since STEP_DONE does nothing while the
  // state is running (see UnusedStepValuesDoNothing). The layout is then redone once, for
  // FINISHED.
  EXPECT_EQ(world.layouts, std::vector<UInt16>{STATE_FINISHED});
  EXPECT_EQ(world.enables.back(), (std::pair<SInt16, UInt8>{1, 1}));
  EXPECT_TRUE(world.alerts.empty());
  EXPECT_EQ(rec.lastError, 0u);
  EXPECT_EQ(world.opensWithoutClose, 0);
  // Finished: the next null event would not reach the machine; if it did, nothing happens.
  world.calls.clear();
  EXPECT_EQ(STEP2Event(&rec), 0);
  EXPECT_TRUE(world.calls.empty());
}

TEST_F(StepMachine, PollsAfterTheDelayThatFitsTheWait) {
  struct Case {
    bool inUpdateMode;
    UInt16 pollCount;
    UInt32 delay;
  };
  // Out of update mode, the first poll waits 1200 ticks and each later one waits 240. With
  // inUpdateMode set, the machine polls on the first event.
  for (const Case c : {Case{false, 0, 1200}, Case{false, 1, 240}, Case{false, 7, 240},
                       Case{true, 0, 0}, Case{true, 3, 0}}) {
    SCOPED_TRACE(::testing::Message() << "inUpdateMode " << c.inUpdateMode << " pollCount "
                                      << c.pollCount);
    world = World{};
    rec.state = STATE_RUNNING;
    rec.pollCount = c.pollCount;
    world.polls = {Poll{0, 0, "80"}};
    ModeShiftDone(c.inUpdateMode);
    const UInt32 start = TickCount();
    // Stops right after the first open attempt.
    Run(2000, [&] { return !world.pollTicks.empty(); });
    ASSERT_EQ(world.pollTicks.size(), 1u);
    // The first null event whose tick count is more than `delay` after the shift.
    EXPECT_EQ(world.pollTicks[0] - start, c.delay + 1);
    EXPECT_EQ(rec.pollCount, c.pollCount + 1);
    EXPECT_EQ(rec.step, STEP_SEND_ROM);  // update mode at the first poll starts the transfer
    EXPECT_EQ(rec.modeWaitStart, 0u);
  }
}

// When every poll answers "10", polls fall 241 ticks apart. The wait gives up on the first poll
// more than 5400 ticks after the first answer: 22 intervals on is 5302 ticks, 23 intervals on is
// 5543, so 24 polls are made.
TEST_F(StepMachine, PrinterThatStaysInNormalModeTimesOutAfterItsFirstAnswer) {
  ModeShiftDone(false);
  Run(20000);
  ASSERT_EQ(world.alerts, std::vector<UInt32>{kErrPrinterMode});
  ExpectBackInReady();
  EXPECT_EQ(rec.modeWaitStart, 0u);
  // The mode error is shown but does not end the run, so lastError stays 0.
  EXPECT_EQ(rec.lastError, 0u);
  ASSERT_GE(world.pollTicks.size(), 3u);
  for (std::size_t i = 1; i < world.pollTicks.size(); ++i)
    EXPECT_EQ(world.pollTicks[i] - world.pollTicks[i - 1], 241u) << "poll " << i;
  const UInt32 firstAnswer = world.pollTicks.front();
  const UInt32 last = world.pollTicks.back();
  const UInt32 beforeLast = world.pollTicks[world.pollTicks.size() - 2];
  EXPECT_GT(last - firstAnswer, 5400u);
  EXPECT_LE(beforeLast - firstAnswer, 5400u);
  EXPECT_EQ(world.opensWithoutClose, 0);
}

// A kErrNoPrinter open failure raises the alert on the third poll, while interface failures and
// unreadable device IDs raise it on the fifth. A retry count already at 3 lets one more
// kErrNoPrinter failure trip it, and an answer between failures does not reset the count.
TEST_F(StepMachine, FailedPollsUseUpTheirAllowanceAcrossTheWait) {
  const Poll noPrinter{kErrNoPrinter, 0, ""};
  const Poll noInterface{kErrUSBInterface, 0, ""};
  const Poll badDeviceID{0, kErrDeviceIDFormat, ""};
  const Poll normal{0, 0, "10"};
  struct Case {
    const char* name;
    UInt16 retryCountBefore;
    std::deque<Poll> polls;
    std::size_t pollsUntilAlert;
  };
  const Case cases[] = {
      {"never answers", 0, {noPrinter, noPrinter, noPrinter}, 3},
      {"interface fails", 0, {noInterface, noInterface, noInterface, noInterface, noInterface}, 5},
      {"device ID unreadable", 0, {badDeviceID, badDeviceID, badDeviceID, badDeviceID, badDeviceID}, 5},
      {"three failures already counted", 3, {noPrinter}, 1},
      {"an answer in between resets nothing", 0, {noPrinter, normal, noPrinter, noPrinter}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    world = World{};
    world.polls = c.polls;
    rec.state = STATE_RUNNING;
    rec.retryCount = c.retryCountBefore;
    rec.pollCount = 0;
    ModeShiftDone(false);
    const UInt32 start = TickCount();
    EXPECT_EQ(Run(20000), 0);
    ASSERT_EQ(world.alerts, std::vector<UInt32>{kErrPrinterMode});
    EXPECT_EQ(world.pollTicks.size(), c.pollsUntilAlert);
    // Failed polls keep the same 1200-tick first wait and 241-tick spacing as answered ones.
    EXPECT_EQ(world.pollTicks.front() - start, 1201u);
    for (std::size_t i = 1; i < world.pollTicks.size(); ++i)
      EXPECT_EQ(world.pollTicks[i] - world.pollTicks[i - 1], 241u);
    ExpectBackInReady();
    // The alert also clears the retry count, so the next wait starts fresh.
    EXPECT_EQ(rec.retryCount, 0u);
    EXPECT_EQ(rec.lastError, 0u);
    // In the never-answers case every open fails, so zero here shows that no close follows a
    // failed open. For unreadable IDs it shows that each successful open is closed.
    EXPECT_EQ(world.opensWithoutClose, 0);
  }
}

// The pause ends on the first event more than 60 ticks after pollTick. The machine then clears
// pollTick, since the INIT_FLUSH_ROM double does not stamp it.
TEST_F(StepMachine, PausesMoreThanSixtyTicksBeforeTheRewriteWait) {
  rec.step = STEP_PAUSE_BEFORE_FLUSH;
  rec.pollTick = TickCount();
  const UInt32 start = TickCount();
  Run(200, [&] { return rec.step != STEP_PAUSE_BEFORE_FLUSH; });
  ASSERT_EQ(world.initFlushTicks.size(), 1u);
  EXPECT_EQ(world.initFlushTicks[0] - start, 61u);
  EXPECT_EQ(rec.pollTick, 0u);

  // No interval running: the pause never ends by itself.
  world = World{};
  rec.step = STEP_PAUSE_BEFORE_FLUSH;
  rec.pollTick = 0;
  Run(500);
  EXPECT_TRUE(world.initFlushTicks.empty());
}

// A failure at the device-ID read is shown and returns to ready with result 0. A failure at any
// later step is shown, stored in lastError and reported by STEP2Event returning 1, with the state
// and layout left as they were.
TEST_F(StepMachine, RoutesEachFailureToReadyOrToTheEndOfTheRun) {
  struct Case {
    UInt16 step;
    Fn failing;
    UInt32 code;
    bool endsRun;
  };
  const Case cases[] = {
      {STEP_GET_PRINTERINFO, kGetInfo, kErrManyPrinters, false},
      {STEP_GET_PRINTERINFO, kGetInfo, kErrNoPrinter, false},
      {STEP_GET_PRINTERINFO, kGetInfo, kErrPrinterMode, false},
      {STEP_MODE_SHIFT, kModeShift, kErrTransfer, true},
      {STEP_WAIT_UPDATE_MODE, kInitSend, kErrMemory, true},
      {STEP_SEND_ROM, kSend, kErrTransfer, true},
      {STEP_PAUSE_BEFORE_FLUSH, kInitFlush, kErrMemory, true},
      {STEP_FLUSH_ROM, kFlush, kErrRewrite, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "step " << c.step << " code " << std::hex << c.code);
    world = World{};
    world.fail[c.failing] = c.code;
    world.polls = {Poll{0, 0, "80"}};
    rec = UT_REC{};
    rec.state = STATE_RUNNING;
    rec.step = c.step;
    // Update mode and a pollTick 100 ticks old let the wait and the pause hand over on the first
    // event, so each case reaches its failing step at once.
    rec.inUpdateMode = true;
    rec.pollTick = TickCount() - 100;
    SInt32 result = 0;
    // Up to three events, stopping at the first nonzero result or alert.
    for (int i = 0; i < 3 && result == 0 && world.alerts.empty(); ++i) {
      result = STEP2Event(&rec);
      Advance(1);
    }
    EXPECT_EQ(world.alerts, std::vector<UInt32>{c.code});
    if (c.endsRun) {
      EXPECT_EQ(result, 1);
      EXPECT_EQ(rec.lastError, c.code);
      EXPECT_EQ(rec.state, STATE_RUNNING);
      EXPECT_TRUE(world.layouts.empty());
    } else {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(rec.lastError, 0u);
      ExpectBackInReady();
    }
  }
}

TEST_F(StepMachine, ButtonsFollowTheConfirmationStep) {
  rec.step = STEP_CONFIRM;
  // The confirmation step enables items 1 to 3. The mode-shift step disables all three and calls
  // only MODE_SHIFT.
  EXPECT_EQ(STEP2Event(&rec), 0);
  EXPECT_EQ(world.enables, (std::vector<std::pair<SInt16, UInt8>>{{1, 1}, {2, 1}, {3, 1}}));
  world.enables.clear();
  rec.step = STEP_MODE_SHIFT;
  EXPECT_EQ(STEP2Event(&rec), 0);
  EXPECT_EQ(world.enables, (std::vector<std::pair<SInt16, UInt8>>{{1, 0}, {2, 0}, {3, 0}}));
  EXPECT_EQ(world.calls, std::vector<std::string>{"MODE_SHIFT"});
}

TEST_F(StepMachine, UnusedStepValuesDoNothing) {
  // Step 4 and values past STEP_DONE match no step, and STEP_DONE itself does nothing while the
  // state is running.
  for (UInt16 step : {UInt16(4), UInt16(STEP_DONE), UInt16(9), UInt16(0xFFFF)}) {
    rec.step = step;
    EXPECT_EQ(STEP2Event(&rec), 0);
    EXPECT_EQ(rec.step, step);
  }
  EXPECT_TRUE(world.calls.empty());
  EXPECT_TRUE(world.alerts.empty());
  EXPECT_TRUE(world.enables.empty());
}

}  // namespace

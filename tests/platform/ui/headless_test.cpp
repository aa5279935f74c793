// The headless backend: its script parser and whole runs
// of a small stand-in for the program's dialog (the item map's states and buttons) under
// scripts and the --yes policy.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/ui/headless/headless.h"
#include "tests/platform/ui/fixture.h"
#include "unattended/unattended.h"

namespace {

using plat::ui::headless::ActionKind;
using plat::ui::headless::ParseScript;

TEST(HeadlessScript, ParsesEveryAction) {
  const char* text =
      "# a comment, then a blank line\n"
      "\n"
      "click 3\r\n"
      "  wait active 2\n"
      "click 2\n"
      "wait 120\n"
      "alert cancel\n"
      "alert ok\n"
      "close\n"
      "drag -20 +15\n"
      "key return\n"
      "key enter\n"
      "key escape\n"
      "choose /tmp/some folder/fw.dat  \n"
      "choose cancel";
  const auto script = ParseScript(text);
  ASSERT_TRUE(script) << script.error();
  struct Expected {
    ActionKind kind;
    int line;
    // Holds whichever field the kind fills, compared in the switch below.
    int value;  // item, ticks, answer, key or dh
  };
  // Alert answers map ok to 1 and cancel to 2, and keys map return to 13, enter to 3 and escape to
  // 27. The two choose lines land in choices rather than actions, which leaves eleven actions.
  const Expected expected[] = {
      {ActionKind::kClick, 3, 3},     {ActionKind::kWaitActive, 4, 2}, {ActionKind::kClick, 5, 2},
      {ActionKind::kWaitTicks, 6, 120}, {ActionKind::kAlert, 7, 2},    {ActionKind::kAlert, 8, 1},
      {ActionKind::kClose, 9, 0},     {ActionKind::kDrag, 10, -20},    {ActionKind::kKey, 11, 13},
      {ActionKind::kKey, 12, 3},      {ActionKind::kKey, 13, 27},
  };
  ASSERT_EQ(script->actions.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    const auto& a = script->actions[i];
    EXPECT_EQ(a.kind, expected[i].kind);
    EXPECT_EQ(a.line, expected[i].line);
    switch (a.kind) {
      case ActionKind::kClick:
      case ActionKind::kWaitActive: EXPECT_EQ(a.item, expected[i].value); break;
      case ActionKind::kWaitTicks: EXPECT_EQ(int(a.ticks), expected[i].value); break;
      case ActionKind::kAlert: EXPECT_EQ(a.answer, expected[i].value); break;
      case ActionKind::kKey: EXPECT_EQ(a.key, expected[i].value); break;
      case ActionKind::kDrag:
        // Both offsets keep their signs: "drag -20 +15" gives dh -20 and dv 15.
        EXPECT_EQ(a.dh, expected[i].value);
        EXPECT_EQ(a.dv, 15);
        break;
      case ActionKind::kClose:
      // kRename is listed only so that the switch names every kind; no line of this script yields
      // one.
      case ActionKind::kRename: break;
    }
  }
  ASSERT_EQ(script->choices.size(), 2u);
  EXPECT_FALSE(script->choices[0].cancelled);
  // The path keeps its inner space but loses the two trailing blanks.
  EXPECT_EQ(script->choices[0].path, "/tmp/some folder/fw.dat");
  EXPECT_TRUE(script->choices[1].cancelled);
}

TEST(HeadlessScript, RefusesWhatItCannotUse) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Each message is tied to one action: "wait active" with no number gets the ticks message, while
  // "wait active 300" gets the item-number one because 300 is above 255.
  const Case cases[] = {
      {"clik 3", "line 1: unknown action 'clik'"},
      {"click", "line 1: click needs one item number from 1 to 255"},
      {"\nclick 0", "line 2: click needs one item number from 1 to 255"},
      {"click 256", "line 1: click needs one item number from 1 to 255"},
      {"click 3 4", "line 1: click needs one item number from 1 to 255"},
      {"click 3x", "line 1: click needs one item number from 1 to 255"},
      {"close now", "line 1: close takes nothing after it"},
      {"drag 5", "line 1: drag needs two offsets"},
      {"key space", "line 1: unknown key 'space'"},
      {"alert maybe", "line 1: alert needs ok or cancel"},
      {"wait", "line 1: wait needs a number of ticks"},
      {"wait -1", "line 1: wait needs a number of ticks"},
      {"wait 99999999999999999999", "line 1: wait needs a number of ticks"},
      {"wait active", "line 1: wait needs a number of ticks"},
      {"wait active 300", "line 1: wait active needs one item number"},
      {"choose", "line 1: choose needs a path or cancel"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto script = ParseScript(c.text);
    EXPECT_FALSE(script);
    // rfind at position 0 checks that the error begins with the expected text, so anything after
    // it may vary.
    EXPECT_EQ(script.error().rfind(c.error, 0), 0u) << script.error();
  }
}

// With an empty script and a default policy, the backend presses on its own while the dialog
// rests. The filter counts mouseDown events and ends the dialog on the fifth null event with item
// 9.
TEST(HeadlessQuit, PressesAtMostOncePerTick) {
  auto previousClock = plat::clock::Use(plat::clock::MakeVirtualClock());
  plat::ui::Use(plat::ui::headless::MakeHeadlessBackend(
      {{}, std::make_shared<flushutil::unattended::User>(flushutil::unattended::Policy{}),
       [](const std::string&) {}}));
  flushutil::resources::OpenApplicationFile();
  DialogRef d = GetNewDialog(-17001, nullptr, kInFrontOfAllWindows);
  ShowWindow(GetDialogWindow(d));  // item 4 is active: the dialog rests
  // These are static because the filter lambda captures nothing, which lets it convert to the
  // plain function pointer that ModalDialog takes.
  static int nulls, presses;
  nulls = presses = 0;
  DialogItemIndex item = 0;
  ModalDialog(
      [](DialogRef, EventRecord* e, DialogItemIndex* hit) -> Boolean {
        if (e->what == mouseDown) ++presses;
        if (e->what == nullEvent && ++nulls == 5) {
          *hit = 9;
          return true;
        }
        return false;
      },
      &item);
  EXPECT_EQ(item, 9);
  // Five null events take at least five virtual ticks, and 4 to 6 presses in that span allow about
  // one press per tick.
  EXPECT_GE(presses, 4);
  EXPECT_LE(presses, 6);
  EXPECT_GE(TickCount(), 5u);
  DisposeDialog(d);
  // Drops the backend and puts back the clock taken at the start, so later tests run on the clock
  // they had.
  plat::ui::Use(nullptr);
  plat::clock::Use(std::move(previousClock));
}

// A small stand-in for the program's dialog: the three layouts, the buttons and a run that
// identifies the printer, asks for the confirmation, moves the transfer bar and finishes,
// or fails where the case says.
enum class Fail { kNone, kIdentify, kTransfer };
enum class End { kFinished, kQuit, kFailed, kStuck };

struct Outcome {
  // Run keeps looping while end stays kStuck, so kStuck is also the result if 20000 turns pass
  // without an ending.
  End end = End::kStuck;
  std::vector<std::string> alerts;  // "stop", "note 20", "note 21 cancel", ...
  std::vector<std::string> printed;
};

class MiniApp {
 public:
  explicit MiniApp(Fail fail) : fail_(fail) {}

  Outcome Run() {
    flushutil::resources::OpenApplicationFile();
    d_ = GetNewDialog(-17001, nullptr, kInFrontOfAllWindows);
    SetDialogDefaultItem(d_, 1);
    // A length byte and then the characters; the run test expects it printed once as "window:
    // Flash".
    const unsigned char title[] = {5, 'F', 'l', 'a', 's', 'h'};
    SetWTitle(GetDialogWindow(d_), title);
    // The static Filter has no this, so it finds the app again through the window's refcon.
    SetWRefCon(GetDialogWindow(d_), reinterpret_cast<long>(this));
    Ready();
    ShowWindow(GetDialogWindow(d_));
    // Each turn waits at least a tick or handles an event; far more than a run needs.
    for (int turn = 0; turn < 20000 && outcome_.end == End::kStuck; ++turn) {
      DialogItemIndex item = 0;
      ModalDialog(&MiniApp::Filter, &item);
      // Each ModalDialog return is a hit item, which Handle turns into a layout change or an
      // ending.
      Handle(item);
    }
    DisposeDialog(d_);
    return outcome_;
  }

  Outcome outcome_;

 private:
  ControlRef C(int n) { return uitest::ControlOf(d_, n); }
  void Active(int n, bool on) { HiliteControl(C(n), on ? 0 : kControlInactivePart); }
  void Shown(int n, bool on) { on ? ShowControl(C(n)) : HideControl(C(n)); }

  // The READY layout: item 2 is hidden, items 1, 3 and 4 are active, 5 and 6 are inactive, and
  // step_ goes back to 0 so that a new run identifies again.
  void Ready() {
    state_ = 1;
    step_ = 0;
    Shown(10, true);
    Active(3, true);
    Active(1, true);
    Shown(2, false);
    for (int n = 11; n <= 23; ++n) Shown(n, false);
    Active(4, true);
    Active(5, false);
    Active(6, false);
  }
  // The RUNNING layout: only item 5 stays active among 1 to 6.
  void Running() {
    state_ = 2;
    Shown(10, false);
    Shown(2, true);
    for (int n = 11; n <= 23; ++n) Shown(n, true);
    for (int n : {2, 1, 3, 4}) Active(n, false);
    Active(5, true);
    Active(6, false);
  }
  // The FINISHED layout: 1 and 6 are active and 5 is not.
  void Finished() {
    state_ = 3;
    Shown(10, true);
    for (int n = 11; n <= 23; ++n) Shown(n, false);
    Active(5, false);
    Active(6, true);
    Active(1, true);
  }

  // Records each alert as "stop" or "note N", with " cancel" added when button 2 was hit. The text
  // "Some\rtext" has the length byte 9.
  SInt16 Alert(AlertType type, SInt16 /*list*/, SInt16 index, bool cancel) {
    const unsigned char text[] = {9, 'S', 'o', 'm', 'e', '\r', 't', 'e', 'x', 't'};
    // OK is the default button 1; Cancel is button 2 only when it is offered, otherwise there is
    // no cancel button.
    AlertStdAlertParamRec p{false, false, nullptr, kAlertDefaultOKText,
                            cancel ? kAlertDefaultCancelText : nullptr, nullptr, 1,
                            SInt16(cancel ? 2 : 0), kWindowAlertPositionParentWindow};
    SInt16 hit = 0;
    StandardAlert(type, text, nullptr, &p, &hit);
    std::string record = type == kAlertStopAlert ? "stop" : "note " + std::to_string(index);
    if (hit == 2) record += " cancel";
    outcome_.alerts.push_back(record);
    return hit;
  }

  // One piece of the run per null event.
  bool Step() {
    ++nulls_;
    switch (step_) {
      case 0:
        // nulls_ was reset when Running began, so the printer is identified on the fifth null
        // event.
        if (nulls_ < 5) return false;
        if (fail_ == Fail::kIdentify) {
          Alert(kAlertStopAlert, -2004, 3, false);
          // After a failed identification the stop alert is shown and the dialog goes back to
          // READY.
          Ready();
          return false;
        }
        {
          const char model[] = "PX-1";
          SetControlData(C(12), 0, kControlEditTextTextTag, 4, model);
        }
        // Step 2 falls to the idle default case until Handle(2) sets step 1.
        for (int n : {1, 2, 3}) Active(n, true);
        step_ = 2;
        return false;
      case 1:  // confirmed: transfer in four chunks, the status line blinking
        // Each null event in step 1 adds one chunk: 25, 50, 75 and 100 on the first four.
        SetControlValue(C(18), SInt16(SetControlValueCount() * 25));
        // The text has length 7 on odd chunks and 0 on even ones, so it blinks; the run test still
        // expects one "status: Sending" line.
        SetControlData(C(23), 0, kControlEditTextTextTag, chunks_ % 2 ? 7 : 0, "Sending");
        // With kTransfer the second chunk fails. Returning true makes Filter hit item 1, and since
        // state_ is still 2, Handle ends with kFailed.
        if (fail_ == Fail::kTransfer && GetControlValue(C(18)) == 50) {
          Alert(kAlertStopAlert, -2004, 6, false);
          lastError_ = 0x900F;
          return true;
        }
        if (GetControlValue(C(18)) < 100) return false;
        // At 100 the note shows and Finished sets state 3, which stops Filter from calling Step.
        Alert(kAlertNoteAlert, -1000, 20, false);
        Finished();
        return false;
      default: return false;
    }
  }
  int SetControlValueCount() { return ++chunks_; }

  static Boolean Filter(DialogRef dialog, EventRecord* event, DialogItemIndex* itemHit) {
    // Clicks and keys go to the shared fixture filter; null events drive Step only while RUNNING.
    if (event->what != nullEvent) return uitest::FilterClicksAndKeys(dialog, event, itemHit);
    auto* app = reinterpret_cast<MiniApp*>(GetWRefCon(GetDialogWindow(dialog)));
    if (app->state_ == 2 && app->Step()) {
      *itemHit = 1;
      return true;
    }
    return false;
  }

  void Handle(DialogItemIndex item) {
    switch (item) {
      case 1:
        // Item 1 ends the run when FINISHED or after an error; otherwise it asks the quit question
        // (note 21), and only Cancel, button 2, keeps the run going.
        if (state_ == 3) {
          outcome_.end = End::kFinished;
        } else if (lastError_) {
          outcome_.end = End::kFailed;
        } else if (Alert(kAlertNoteAlert, -1000, 21, true) != 2) {
          outcome_.end = End::kQuit;
        }
        break;
      // Confirming starts the transfer steps and deactivates items 1 and 2 while it runs.
      case 2:
        step_ = 1;
        Active(1, false);
        Active(2, false);
        break;
      case 3:
        if (state_ == 1) {
          // Resetting nulls_ makes identification wait five fresh null events; in RUNNING, item 3
          // goes back to READY instead.
          nulls_ = 0;
          Running();
        } else if (state_ == 2) {
          Ready();
        }
        break;
      default: break;
    }
  }

  Fail fail_;
  DialogRef d_ = nullptr;
  int state_ = 1;
  int step_ = 0;
  int nulls_ = 0;
  int chunks_ = 0;
  UInt32 lastError_ = 0;
};

struct RunCase {
  const char* what;
  // yes becomes the policy's confirm; alerts are the Outcome records expected, in order.
  bool yes;
  const char* script;
  Fail fail;
  End end;
  std::vector<std::string> alerts;
};

// Lets gtest name a failing case by its what text rather than dumping the struct.
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.what; }

class HeadlessRun : public ::testing::TestWithParam<RunCase> {
 protected:
  // Each run gets a fresh virtual clock; TearDown drops the backend before it restores the earlier
  // clock.
  void SetUp() override { previousClock_ = plat::clock::Use(plat::clock::MakeVirtualClock()); }
  void TearDown() override {
    plat::ui::Use(nullptr);
    plat::clock::Use(std::move(previousClock_));
  }
  std::unique_ptr<plat::clock::Clock> previousClock_;
};

TEST_P(HeadlessRun, EndsWhereThePolicySays) {
  const RunCase& c = GetParam();
  auto script = ParseScript(c.script);
  ASSERT_TRUE(script) << script.error();
  std::vector<std::string> printed;
  plat::ui::headless::Config config;
  config.script = std::move(*script);
  config.user = std::make_shared<flushutil::unattended::User>(
      flushutil::unattended::Policy{.confirm = c.yes});
  config.print = [&](const std::string& line) { printed.push_back(line); };
  plat::ui::Use(plat::ui::headless::MakeHeadlessBackend(std::move(config)));

  MiniApp app(c.fail);
  const Outcome outcome = app.Run();
  EXPECT_EQ(outcome.end, c.end);
  EXPECT_EQ(outcome.alerts, c.alerts);

  // Every alert was printed with its type, its text's lines and the answer.
  const auto count = [&](const std::string& line) {
    return std::count(printed.begin(), printed.end(), line);
  };
  // Each alert is printed once with its type, the CR in its text becoming a new line indented by
  // two spaces.
  EXPECT_EQ(count("alert (note): Some\n  text") + count("alert (stop): Some\n  text"),
            long(c.alerts.size()));
  // The count of "answer: Cancel" lines must match the alerts recorded with " cancel".
  EXPECT_EQ(count("  answer: Cancel"),
            std::count_if(c.alerts.begin(), c.alerts.end(),
                          [](const std::string& a) { return a.find("cancel") != std::string::npos; }));
  EXPECT_EQ(count("window: Flash"), 1);
  // Only a finished run identified the model and printed all four transfer steps.
  if (c.end == End::kFinished) {
    EXPECT_EQ(count("model: PX-1"), 1);
    EXPECT_EQ(count("status: Sending"), 1);  // blinking, printed once
    EXPECT_EQ(count("transfer: 25%") + count("transfer: 50%") + count("transfer: 75%") +
                  count("transfer: 100%"),
              4);
  }
}

// Cases are named by what. For example, script_then_yes has the script's click 1 raise the quit
// question and cancel it. With the script used up, the yes policy then runs the update through to
// note 20.
INSTANTIATE_TEST_SUITE_P(
    Policies, HeadlessRun,
    ::testing::Values(
        RunCase{"yes_updates_and_quits", true, "", Fail::kNone, End::kFinished, {"note 20"}},
        RunCase{"yes_back_in_ready_quits", true, "", Fail::kIdentify, End::kQuit, {"stop", "note 21"}},
        RunCase{"yes_failure_ends_the_run", true, "", Fail::kTransfer, End::kFailed, {"stop"}},
        RunCase{"nothing_to_do_quits_at_once", false, "", Fail::kNone, End::kQuit, {"note 21"}},
        RunCase{"script_used_up_quits_at_the_confirmation", false, "click 3", Fail::kNone, End::kQuit,
                {"note 21"}},
        RunCase{"script_runs_the_update", false, "click 3\nwait active 2\nclick 2\nwait active 6\nclick 1",
                Fail::kNone, End::kFinished, {"note 20"}},
        RunCase{"quit_cancelled_then_back_to_ready", false,
                "click 1\nalert cancel\nclick 3\nwait active 2\nclick 3\nwait 10", Fail::kNone, End::kQuit,
                {"note 21 cancel", "note 21"}},
        RunCase{"close_box_and_keys", false, "close\nalert cancel\nkey return\nalert ok", Fail::kNone,
                End::kQuit, {"note 21 cancel", "note 21"}},
        RunCase{"wait_that_cannot_end_gives_up", false, "wait active 2\nclick 3", Fail::kNone, End::kQuit,
                {"note 21"}},
        RunCase{"alert_that_never_comes_gives_up", false, "alert cancel", Fail::kNone, End::kQuit,
                {"note 21"}},
        RunCase{"script_then_yes", true, "click 1\nalert cancel", Fail::kNone, End::kFinished,
                {"note 21 cancel", "note 20"}}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace

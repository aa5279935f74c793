// The modal loop: the standard filter, ModalDialog's own handling of what a filter leaves,
// null-event pacing on the virtual clock, window parts (drag, close box) and the standard
// alert.
#include <cstring>
#include <string>
#include <vector>

#include "platform/pacing.h"
#include "platform/quickdraw.h"
#include "platform/resources.h"
#include "platform/startup.h"
#include "tests/platform/ui/fixture.h"

namespace {

using uitest::DialogTest;
using uitest::ItemPoint;
using uitest::Key;
using uitest::MouseDown;

// ModalTest gives the dialog item 1 as its default item and shows the window before each test, so
// Return and Enter have a button to press and FindWindow can hit the window's parts.
class ModalTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    SetDialogDefaultItem(dialog_, 1);
    ShowWindow(GetDialogWindow(dialog_));
  }
  // Both points are taken from the window's current frame, so they follow the window after a drag
  // has moved it.
  Point CloseBox() { return uitest::Center(plat::ui::WindowCloseBox(GetDialogWindow(dialog_))); }
  Point TitleBar() { return uitest::Center(plat::ui::WindowTitleBar(GetDialogWindow(dialog_))); }
};

// The standard filter is called directly, once for each event, and it reports whether it took the
// event and which item it pressed; the modal loop is not run here.
TEST_F(ModalTest, StandardFilterPressesOnlyWhatCanBePressed) {
  ModalFilterUPP standard = nullptr;
  ASSERT_EQ(GetStdFilterProc(&standard), noErr);
  // setup changes the dialog before the event is sent. releases are the points the fake reports
  // while a click is tracked: the "released outside" case gives {0, 0}, which is off the button,
  // so the press does not count.
  struct Case {
    const char* what;
    void (*setup)(DialogRef);
    EventRecord event;
    std::vector<Point> releases;
    Boolean handled;
    DialogItemIndex item;
  };
  auto none = [](DialogRef) {};
  const Point item3 = ItemPoint(dialog_, 3);
  const Case cases[] = {
      {"return", none, Key(kReturnCharCode), {}, true, 1},
      {"enter", none, Key(kEnterCharCode), {}, true, 1},
      {"auto-key return", none, Key(kReturnCharCode, autoKey), {}, true, 1},
      {"escape", none, Key(kEscapeCharCode), {}, false, 0},
      {"a letter", none, Key('a'), {}, false, 0},
      {"return, default item inactive",
       [](DialogRef d) { HiliteControl(uitest::ControlOf(d, 1), kControlInactivePart); },
       Key(kReturnCharCode), {}, false, 0},
      {"return, no default item", [](DialogRef d) { SetDialogDefaultItem(d, 0); },
       Key(kReturnCharCode), {}, false, 0},
      {"click on an active button", none, MouseDown(item3), {}, true, 3},
      {"click released outside", none, MouseDown(item3), {Point{0, 0}}, false, 0},
      {"click on an inactive button", none, MouseDown(ItemPoint(dialog_, 2)), {}, false, 0},
      // Item 12 lies over the (here inactive) instruction text 10.
      {"click on a hidden field",
       [](DialogRef d) {
         // Item 12 is made active and item 10 beneath it is dimmed, so nothing at 12's point can
         // be pressed. The next case makes 10 active, and the same point then answers 10.
         HiliteControl(uitest::ControlOf(d, 12), 0);
         HiliteControl(uitest::ControlOf(d, 10), kControlInactivePart);
       },
       MouseDown(ItemPoint(dialog_, 12)), {}, false, 0},
      {"click on an active text", [](DialogRef d) { HiliteControl(uitest::ControlOf(d, 10), 0); },
       MouseDown(ItemPoint(dialog_, 12)), {}, true, 10},
      {"click in the title bar", none, MouseDown(TitleBar()), {}, false, 0},
      {"click on the desk", none, MouseDown(Point{2, 2}), {}, false, 0},
      {"update", none, EventRecord{updateEvt, 0, 0, Point{}, 0}, {}, false, 0},
  };
  // Each case starts from item 1 as the default item and active, so that one case's setup does not
  // leak into the next. setup runs after this reset, so it can override it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetDialogDefaultItem(dialog_, 1);
    HiliteControl(Item(1), 0);
    c.setup(dialog_);
    // The releases are assigned again for each case, so an empty list clears the previous case's
    // release points.
    fake_->releases.assign(c.releases.begin(), c.releases.end());
    EventRecord event = c.event;
    DialogItemIndex item = 0;
    // item is preset to 0, so a case the filter does not handle must leave it 0.
    EXPECT_EQ(InvokeModalFilterUPP(dialog_, &event, &item, standard), c.handled);
    EXPECT_EQ(item, c.item);
  }
}

// A filter shaped like the program's: null events counted with their tick, content clicks
// and keys to the standard filter, the title bar dragged and the event turned into a null
// event, the close box reported as item 1.
struct Loop {
  // nullTicks holds the tick of each null event since Reset, in order. Its size is the count that
  // promptAfter and stopAfter are compared with.
  static inline std::vector<UInt32> nullTicks;
  static inline int promptAfter = -1;  // the null event after which a write "completed"
  static inline int stopAfter = 1000;  // nulls before the filter reports item 9 itself

  // Only null events are counted here; clicks and keys go to the shared helper. With Reset(3, 6),
  // the third null asks for a prompt null event, and the sixth sets item 9 and returns true, which
  // ends ModalDialog.
  static Boolean Filter(DialogRef dialog, EventRecord* event, DialogItemIndex* itemHit) {
    if (event->what != nullEvent) return uitest::FilterClicksAndKeys(dialog, event, itemHit);
    nullTicks.push_back(TickCount());
    // The request is made right after the third tick is recorded, so the fourth null event follows
    // with no wait.
    if (int(nullTicks.size()) == promptAfter) plat::pacing::RequestPromptNullEvent();
    if (int(nullTicks.size()) >= stopAfter) {
      *itemHit = 9;
      return true;
    }
    return false;
  }

  // The fields are static and shared between tests, so Reset must come before each ModalDialog
  // that uses Filter. A prompt of -1 never equals a size, so no prompt is requested.
  static void Reset(int prompt, int stop) {
    nullTicks.clear();
    promptAfter = prompt;
    stopAfter = stop;
  }
};

// Six null events give five gaps; expected[i - 1] is the gap before null i. Traced: 1→2 idle, 2→3
// idle, 3→4 0 (the prompt requested at the third), 4→5 idle, 5→6 idle.
TEST_F(ModalTest, IdleNullEventsComeTheIdleSpacingApartAndAtOnceAfterAWrite) {
  Loop::Reset(3, 6);
  DialogItemIndex item = 0;
  ModalDialog(&Loop::Filter, &item);
  EXPECT_EQ(item, 9);
  ASSERT_EQ(Loop::nullTicks.size(), 6u);
  // 1 -> 2 -> 3 idle, then the prompt one at once, then idle again.
  const int idle = int(plat::pacing::kIdleTicks);
  const int expected[] = {idle, idle, 0, idle, idle};
  for (std::size_t i = 1; i < Loop::nullTicks.size(); ++i) {
    EXPECT_EQ(Loop::nullTicks[i] - Loop::nullTicks[i - 1], UInt32(expected[i - 1])) << i;
  }
  // The dialog was asked for user events, and drawn first (the pending update).
  EXPECT_GE(rec_.waits, 6);
  // Exactly one update: the pending one is drawn before the first event, and the null events cause
  // no further drawing.
  EXPECT_EQ(plat::qd::UpdateCount(GetDialogPort(dialog_)), 1);
}

// With no filter, ModalDialog itself handles clicks and keys from the fake's queue. item is preset
// to -1, so a call that never sets it shows up. In the third case the click on the inactive button
// is ignored and Enter then presses default item 1.
TEST_F(ModalTest, ModalDialogHandlesWhatTheFilterLeaves) {
  struct Case {
    const char* what;
    std::vector<EventRecord> events;
    DialogItemIndex item;
  };
  const Case cases[] = {
      {"click on an active button", {MouseDown(ItemPoint(dialog_, 3))}, 3},
      {"return", {Key(kReturnCharCode)}, 1},
      {"inactive button, then return", {MouseDown(ItemPoint(dialog_, 2)), Key(kEnterCharCode)}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fake_->events.assign(c.events.begin(), c.events.end());
    DialogItemIndex item = -1;
    ModalDialog(nullptr, &item);
    EXPECT_EQ(item, c.item);
    // An empty queue shows that every event was consumed, the ignored click included.
    EXPECT_TRUE(fake_->events.empty());
  }
}

// Focus is refused for a field that is not shown, for a null window and for a button, and none of
// these failures leaves a focus. Once the field is shown, focusing it succeeds.
TEST_F(ModalTest, KeysGoToTheFocusedFieldThroughItsFilter) {
  ControlRef field = Item(23);
  WindowRef w = GetDialogWindow(dialog_);
  struct Case {
    const char* what;
    WindowRef window;
    ControlRef control;
    OSErr result;
  };
  const Case cases[] = {
      {"hidden field", w, field, errCouldntSetFocus},
      {"no window", nullptr, field, paramErr},
      {"a button", w, Item(3), errCouldntSetFocus},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SetKeyboardFocus(c.window, c.control, kControlFocusNextPart), c.result);
    EXPECT_EQ(plat::controls::Focus(w), nullptr);
  }
  ShowControl(field);
  ASSERT_EQ(SetKeyboardFocus(w, field, kControlFocusNextPart), noErr);
  EXPECT_EQ(plat::controls::Focus(w), field);
  // The key filter blocks 'x' and passes every other key. The lambda captures nothing, so it
  // converts to the function pointer that is stored; the pointer's own bytes (sizeof noX) are what
  // SetControlData is given.
  const ControlKeyFilterUPP noX = [](ControlRef, SInt16*, SInt16* charCode, UInt16*) -> SInt16 {
    return *charCode == 'x' ? kControlKeyFilterBlockKey : kControlKeyFilterPassKey;
  };
  ASSERT_EQ(SetControlData(field, 0, kControlEditTextKeyFilterTag, sizeof noX, &noX), noErr);
  SetControlData(field, 0, kControlEditTextTextTag, 2, "ab");
  const ControlEditTextSelectionRec sel{1, 2};  // "b" selected: typing replaces it
  SetControlData(field, 0, kControlEditTextSelectionTag, sizeof sel, &sel);

  // The text is "ab" with "b" selected, so 'c' replaces it and gives "ac". The call returns 23,
  // the field's item, for the key the field took.
  fake_->events = {Key('c')};
  DialogItemIndex item = 0;
  ModalDialog(nullptr, &item);
  EXPECT_EQ(item, 23);
  // The first x is blocked and does not end the call; d does, with 23, and the text becomes "acd".
  // The next call passes over the second x and ends on Return.
  fake_->events = {Key('x'), Key('d'), Key('x'), Key(kReturnCharCode)};
  ModalDialog(nullptr, &item);
  EXPECT_EQ(item, 23);
  ModalDialog(nullptr, &item);
  EXPECT_EQ(item, 1);  // the blocked x did nothing; Return pressed the default item
  char text[8] = {};
  Size size = 0;
  GetControlData(field, 0, kControlEditTextTextTag, sizeof text, text, &size);
  EXPECT_EQ(std::string(text, std::size_t(size)), "acd");
  // A null control clears the focus and returns noErr.
  EXPECT_EQ(SetKeyboardFocus(w, nullptr, 0), noErr);
  EXPECT_EQ(plat::controls::Focus(w), nullptr);
}

TEST_F(ModalTest, DragMovesTheWindowAndIsNotAClick) {
  // The drag must not end ModalDialog; only the third null event does, with item 9.
  Loop::Reset(-1, 3);
  OpenTranscript();
  const Rect before = plat::ui::WindowContent(GetDialogWindow(dialog_));
  fake_->events = {MouseDown(TitleBar())};
  // Points are {v, h}, so the release is 15 below the press and 40 to its left, which gives the
  // offsets checked below.
  fake_->releases = {Point{SInt16(TitleBar().v + 15), SInt16(TitleBar().h - 40)}};
  DialogItemIndex item = 0;
  ModalDialog(&Loop::Filter, &item);
  // The loop went on to the null events: the drag was no click.
  EXPECT_EQ(item, 9);
  const Rect after = plat::ui::WindowContent(GetDialogWindow(dialog_));
  EXPECT_EQ(after.top - before.top, 15);
  EXPECT_EQ(after.left - before.left, -40);
  EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
  const auto lines = Transcript();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0]["event"], "window");
  // The transcript's first line records the move, with the new bounds as top, left, bottom, right.
  EXPECT_EQ(lines[0]["bounds"], nlohmann::json::array({after.top, after.left, after.bottom, after.right}));
}

TEST_F(ModalTest, CloseBoxCountsOnlyWhenReleasedInside) {
  WindowRef hit = nullptr;
  EXPECT_EQ(FindWindow(CloseBox(), &hit), inGoAway);
  EXPECT_EQ(hit, GetDialogWindow(dialog_));
  EXPECT_EQ(FindWindow(TitleBar(), &hit), inDrag);
  EXPECT_EQ(FindWindow(ItemPoint(dialog_, 1), &hit), inContent);
  // On the desk, FindWindow reports inDesk and clears hit to null.
  EXPECT_EQ(FindWindow(Point{1, 1}, &hit), inDesk);
  EXPECT_EQ(hit, nullptr);

  // Released outside, the close box does nothing and the loop goes on; inside, item 1.
  Loop::Reset(-1, 2);
  // The press is in the close box but the release is in the title bar, so it does not count; the
  // loop goes on until the second null event returns 9.
  fake_->events = {MouseDown(CloseBox())};
  fake_->releases = {TitleBar()};
  DialogItemIndex item = 0;
  ModalDialog(&Loop::Filter, &item);
  EXPECT_EQ(item, 9);
  fake_->events = {MouseDown(CloseBox())};
  ModalDialog(&Loop::Filter, &item);
  EXPECT_EQ(item, 1);
}

// backendAnswer is what the fake's alert returns, and answer is what StandardAlert reports.
// Traced: in "no cancel button" the backend answers 2, but okOnly has no cancel button, so the
// answer is 1; in "no parameters" the answer is also 1. hasCancel is expected only for okCancel.
TEST_F(ModalTest, StandardAlertAnswersAndRecordsItsSource) {
  OpenTranscript();
  plat::ui::ClearStopAlertShown();
  // A list of the test's own; "Quit" is also a text that comes from no list.
  plat::resources::AddBuiltin(kStringListType, 7001,
                              plat::resources::PackStringList({{'Q', 'u', 'i', 't', '?'},
                                                               {'S', 't', 'o', 'p'}}));
  // okOnly has only the OK text and default button 1; its cancel text is null and its cancelButton
  // is 0.
  AlertStdAlertParamRec okOnly{false, false, nullptr, kAlertDefaultOKText, nullptr, nullptr, 1, 0,
                               kWindowAlertPositionParentWindow};
  AlertStdAlertParamRec okCancel = okOnly;
  okCancel.cancelText = kAlertDefaultCancelText;
  okCancel.cancelButton = 2;
  struct Case {
    const char* what;
    AlertType type;
    const AlertStdAlertParamRec* param;
    SInt16 list, index;  // 0: a text of no list
    SInt16 backendAnswer;
    SInt16 answer;
    const char* typeName;
  };
  const Case cases[] = {
      {"note, OK", kAlertNoteAlert, &okCancel, 7001, 1, 1, 1, "note"},
      {"note, Cancel", kAlertNoteAlert, &okCancel, 7001, 1, 2, 2, "note"},
      {"no cancel button", kAlertCautionAlert, &okOnly, 0, 0, 2, 1, "caution"},
      {"no parameters", kAlertNoteAlert, nullptr, 7001, 2, 2, 1, "note"},
      {"missing entry", kAlertNoteAlert, &okOnly, 7001, 9, 1, 1, "note"},
      {"plain", kAlertPlainAlert, &okOnly, 7001, 1, 1, 1, "plain"},
      {"stop", kAlertStopAlert, &okOnly, 7001, 2, 1, 1, "stop"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The stop case comes last, so the flag stays clear until the final case, and the check after
    // the loop sees it set.
    EXPECT_FALSE(plat::StopAlertShown());  // the stop case comes last
    // The text as the alert helpers fetch it; otherwise one the program made (after an
    // entry with another text was fetched).
    Str255 text;
    // For list 0, entry 1 is fetched and then overwritten with "Quit", which equals no entry's
    // text ("Quit?" has the mark). The transcript must report list 0 and index 0 for it.
    GetIndString(text, 7001, c.list ? c.index : 1);
    if (!c.list) {
      const unsigned char quit[] = {4, 'Q', 'u', 'i', 't'};
      std::memcpy(text, quit, sizeof quit);
    }
    // The text is a Pascal string, its length in byte 0, so the expected string is built from
    // whatever the text holds after the fetch, the missing entry 9 included.
    const std::string expected(reinterpret_cast<const char*>(text + 1), text[0]);
    fake_->answers = {c.backendAnswer};
    SInt16 hit = 0;
    EXPECT_EQ(StandardAlert(c.type, text, nullptr, c.param, &hit), noErr);
    EXPECT_EQ(hit, c.answer);
    const auto last = Transcript().back();
    EXPECT_EQ(last["event"], "alert");
    EXPECT_EQ(last["type"], c.typeName);
    EXPECT_EQ(last["list"], c.list);
    EXPECT_EQ(last["index"], c.index);
    EXPECT_EQ(last["text"], expected);
    EXPECT_EQ(last["answer"], c.answer);
    EXPECT_EQ(rec_.alerts.back().hasCancel, c.param == &okCancel);
  }
  EXPECT_TRUE(plat::StopAlertShown());
  // A null message text is rejected with paramErr.
  EXPECT_EQ(StandardAlert(kAlertNoteAlert, nullptr, nullptr, nullptr, nullptr), paramErr);
  // Clearing the flag leaves no stop alert recorded for later tests.
  plat::ui::ClearStopAlertShown();
  EXPECT_FALSE(plat::StopAlertShown());
}

}  // namespace

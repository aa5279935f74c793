// What the running update changes: the status line, the progress bars, flushing the
// window, and redrawing it on update events.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/ui/ui.h"
#include "tests/ui/dialog_test_support.h"
#include "ui/dialog_state.h"

namespace {

using namespace dialog_test;
using namespace ui;

// Notes, for each visible change of an item, how often the port had been flushed by then.
class FlushWitness : public plat::ui::Backend {
 public:
  // An item and the flush count of its window's port at the moment the backend saw the item
  // change.
  struct Change {
    int item;
    int flushesBefore;
  };
  std::vector<Change> changes;

  // Only ItemChanged records anything; the other overrides give fixed answers: no events, the
  // mouse released where it went down, and alert answer 1.
  void WindowChanged(WindowRef, bool) override {}
  void ItemChanged(WindowRef window, int item, const plat::ui::ItemChange&) override {
    changes.push_back({item, plat::qd::FlushCount(GetWindowPort(window))});
  }
  bool WaitEvent(WindowRef, plat::clock::Micros, EventRecord*) override { return false; }
  Point MouseRelease(Point down) override { return down; }
  SInt16 Alert(const plat::ui::AlertRequest&) override { return 1; }
};

class StatusLine : public MainDialogTest {
 protected:
  // Puts the dialog in its RUNNING layout and shows it before the witness is installed, so none of
  // the setup's changes are recorded; the previous backend is kept for TearDown.
  void SetUp() override {
    MainDialogTest::SetUp();
    Flush_Util_UI_Init(&rec_, dialog_);
    rec_.state = STATE_RUNNING;
    SetItembySTEP(&rec_, dialog_);
    ShowWindow(GetDialogWindow(dialog_));
    auto witness = std::make_unique<FlushWitness>();
    witness_ = witness.get();
    previous_ = plat::ui::Use(std::move(witness));
  }
  void TearDown() override {
    // The original backend goes back before the base teardown disposes of the dialog.
    plat::ui::Use(std::move(previous_));
    MainDialogTest::TearDown();
  }

  FlushWitness* witness_ = nullptr;
  std::unique_ptr<plat::ui::Backend> previous_;
};

TEST_F(StatusLine, ShowsEachMessageBetweenTwoFlushes) {
  const struct {
    SInt16 message;
    std::optional<SInt16> index;  // list 500 entry shown; none: the line is empty
  } kCases[] = {{4, 4}, {0, std::nullopt}, {1, 1}, {2, 2}, {3, 3}, {0, std::nullopt},
                {99, 99}};
  for (const auto& c : kCases) {
    const std::string expected = c.index ? ListString(kListStatus, *c.index) : "";
    // When a message leaves the text as it was, no item change needs to occur, so the change
    // checks below run only when the text differs.
    const std::string shownBefore = Text(kItemStatus);
    witness_->changes.clear();
    const int flushesBefore = plat::qd::FlushCount(Port());

    ShowMessage(dialog_, c.message);

    EXPECT_EQ(Text(kItemStatus), expected) << "message " << c.message;
    // The window's buffer is pushed out before the status line changes and again after.
    const int after = plat::qd::FlushCount(Port());
    // The port is flushed even when the text stays the same.
    EXPECT_GT(after, flushesBefore) << "message " << c.message;
    if (expected != shownBefore) {
      ASSERT_EQ(witness_->changes.size(), 1u) << "message " << c.message;
      EXPECT_EQ(witness_->changes[0].item, kItemStatus);
      // The single change came after at least one flush made by ShowMessage and before its last
      // one.
      EXPECT_GT(witness_->changes[0].flushesBefore, flushesBefore) << "message " << c.message;
      EXPECT_GT(after, witness_->changes[0].flushesBefore) << "message " << c.message;
    }
  }
  // The status line stays inactive whatever it shows.
  EXPECT_FALSE(Active(kItemStatus));
}

struct ProgressCase {
  const char* name;
  SInt16 bar;
  SInt16 value;
  // Each bar's kept value and its shown value are checked separately; the cases show the shown
  // value held to 0 to 100 (130 shows 100, -5 shows 0) while the kept value is not clamped.
  SInt16 sendValue;  // item 18 afterwards, as kept and as shown
  SInt16 sendShown;
  SInt16 flushValue;  // item 20 afterwards
  SInt16 flushShown;
  friend void PrintTo(const ProgressCase& c, std::ostream* os) { *os << c.name; }
};

class ProgressBars : public MainDialogTest, public ::testing::WithParamInterface<ProgressCase> {
};

TEST_P(ProgressBars, MoveOnlyTheNamedBar) {
  const ProgressCase& c = GetParam();
  Flush_Util_UI_Init(&rec_, dialog_);
  // The bars start at 7 and 9 so that an untouched bar can be told apart.
  SetControlValue(Control(kItemSendBar), 7);
  SetControlValue(Control(kItemFlushBar), 9);

  ReNewalProgress(&rec_, c.bar, c.value);

  const WindowRef window = GetDialogWindow(dialog_);
  EXPECT_EQ(GetControlValue(Control(kItemSendBar)), c.sendValue);
  EXPECT_EQ(plat::ui::Item(window, kItemSendBar).value, c.sendShown);
  EXPECT_EQ(GetControlValue(Control(kItemFlushBar)), c.flushValue);
  EXPECT_EQ(plat::ui::Item(window, kItemFlushBar).value, c.flushShown);
}

INSTANTIATE_TEST_SUITE_P(
    Bars, ProgressBars,
    ::testing::Values(ProgressCase{"SendHalf", 1, 50, 50, 50, 9, 9},
                      ProgressCase{"FlushHalf", 2, 50, 7, 7, 50, 50},
                      // The rewrite can run past its expected time: the bar shows full.
                      ProgressCase{"FlushPastTheEnd", 2, 130, 7, 7, 130, 100},
                      ProgressCase{"SendBelowZero", 1, -5, -5, 0, 9, 9},
                      ProgressCase{"UnknownBar", 3, 50, 7, 7, 9, 9},
                      ProgressCase{"NoBar", 0, 50, 7, 7, 9, 9}),
    [](const auto& info) { return std::string(info.param.name); });

using FlushWindow = MainDialogTest;

TEST_F(FlushWindow, FlushesABufferedPortWithoutKeepingRegions) {
  const int flushes = plat::qd::FlushCount(Port());
  const long regions = plat::qd::LiveRegions();
  // Two flushes, and a live region count that comes back to where it was, so every region made for
  // the flush is disposed of.
  kFlushWindow(GetDialogWindow(dialog_));
  // The dirty region, then the whole visible region.
  EXPECT_EQ(plat::qd::FlushCount(Port()), flushes + 2);
  EXPECT_EQ(plat::qd::LiveRegions(), regions);
}

// --- Update events ----------------------------------------------------------------------

class UpdateEvents : public MainDialogTest {
 protected:
  void SetUp() override {
    MainDialogTest::SetUp();
    // A second dialog from the same template, in front, so that update events can name a window
    // other than dialog_'s.
    other_ = GetNewDialog(kMainDialogID, nullptr, kInFrontOfAllWindows);
    ASSERT_NE(other_, nullptr);
  }
  void TearDown() override {
    // SetUp may fail before other_ is made, so disposal waits for a non-null dialog.
    if (other_) DisposeDialog(other_);
    MainDialogTest::TearDown();
  }
  DialogRef other_ = nullptr;
};

TEST_F(UpdateEvents, RedrawOnlyTheDialogTheyName) {
  const struct {
    const char* name;
    bool nullDialog;
    DialogRef* named;  // the window the event names
    int redraws;
  } kCases[] = {
      {"own window", false, &dialog_, 1},
      {"other window", false, &other_, 0},
      {"no dialog", true, &dialog_, 0},
  };
  // Only an event naming dialog_'s window, with dialog_ passed in, redraws it once; a null dialog
  // or another window redraws nothing, and other_ is never redrawn by this call.
  for (const auto& c : kCases) {
    // Another port is current; UpDate must leave it so.
    SetPort(GetDialogPort(other_));
    EventRecord event{};
    event.what = updateEvt;
    // The event's message carries the window pointer, converted to the message field's integer
    // type.
    event.message = static_cast<decltype(event.message)>(
        reinterpret_cast<std::uintptr_t>(GetDialogWindow(*c.named)));
    const int before = plat::qd::UpdateCount(Port());
    const int otherBefore = plat::qd::UpdateCount(GetDialogPort(other_));

    UpDate(c.nullDialog ? nullptr : dialog_, &event);

    EXPECT_EQ(plat::qd::UpdateCount(Port()), before + c.redraws) << c.name;
    EXPECT_EQ(plat::qd::UpdateCount(GetDialogPort(other_)), otherBefore) << c.name;
    GrafPtr current = nullptr;
    GetPort(&current);
    EXPECT_EQ(current, GetDialogPort(other_)) << c.name;
  }
}

}  // namespace

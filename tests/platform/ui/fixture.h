// Shared pieces of the UI service tests: a backend that plays queued events and records
// what it was told, the main dialog opened fresh for each test, and transcript reading.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/clock/clock.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/transcript.h"
#include "platform/ui/ui.h"
#include "resources/resource_file.h"

namespace uitest {

struct Recorded {
  std::vector<std::pair<int, plat::ui::ItemChange>> items;
  std::vector<plat::ui::AlertRequest> alerts;
  int windowChanges = 0;
  int waits = 0;
};

// Plays the events queued in `events`, one per WaitEvent, then none; releases the mouse
// where `release` says (or where it went down); answers alerts from `answers` (then OK).
class FakeBackend final : public plat::ui::Backend {
 public:
  explicit FakeBackend(Recorded* rec) : rec_(rec) {}
  std::deque<EventRecord> events;
  std::deque<Point> releases;
  std::deque<SInt16> answers;

  void WindowChanged(WindowRef, bool) override { ++rec_->windowChanges; }
  void ItemChanged(WindowRef, int item, const plat::ui::ItemChange& c) override {
    rec_->items.emplace_back(item, c);
  }
  bool WaitEvent(WindowRef, plat::clock::Micros, EventRecord* e) override {
    ++rec_->waits;
    if (events.empty()) return false;
    *e = events.front();
    events.pop_front();
    return true;
  }
  Point MouseRelease(Point down) override {
    if (releases.empty()) return down;
    const Point p = releases.front();
    releases.pop_front();
    return p;
  }
  SInt16 Alert(const plat::ui::AlertRequest& a) override {
    rec_->alerts.push_back(a);
    if (answers.empty()) return 1;
    const SInt16 answer = answers.front();
    answers.pop_front();
    return answer;
  }

 private:
  Recorded* rec_;
};

inline std::vector<nlohmann::json> ReadLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<nlohmann::json> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

inline Point Center(const Rect& r) {
  return Point{SInt16((r.top + r.bottom) / 2), SInt16((r.left + r.right) / 2)};
}

// The global point at the centre of a dialog item.
inline Point ItemPoint(DialogRef d, int item) {
  const Rect content = plat::ui::WindowContent(GetDialogWindow(d));
  const Point local = Center(plat::ui::Item(GetDialogWindow(d), item).bounds);
  return Point{SInt16(content.top + local.v), SInt16(content.left + local.h)};
}

inline EventRecord MouseDown(Point where) { return EventRecord{mouseDown, 0, 0, where, 0}; }
inline EventRecord Key(UInt8 c, EventKind what = keyDown) { return EventRecord{what, c, 0, Point{}, 0}; }

inline ControlRef ControlOf(DialogRef d, int item) {
  ControlRef c = nullptr;
  GetDialogItemAsControl(d, SInt16(item), &c);
  return c;
}

// The main dialog, the fake backend and the virtual clock for one test; the transcript
// when the test opens it.
class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousClock_ = plat::clock::Use(plat::clock::MakeVirtualClock());
    auto backend = std::make_unique<FakeBackend>(&rec_);
    fake_ = backend.get();
    previousUi_ = plat::ui::Use(std::move(backend));
    flushutil::resources::OpenApplicationFile();
    dialog_ = GetNewDialog(-17001, nullptr, kInFrontOfAllWindows);
    ASSERT_NE(dialog_, nullptr);
  }
  void TearDown() override {
    DisposeDialog(dialog_);
    plat::transcript::Close();
    if (!path_.empty()) std::remove(path_.c_str());
    plat::ui::Use(std::move(previousUi_));
    plat::clock::Use(std::move(previousClock_));
  }
  void OpenTranscript() {
    path_ = ::testing::TempDir() + "platform_ui_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".jsonl";
    ASSERT_TRUE(plat::transcript::Open(path_));
  }
  // What the transcript holds so far (its buffered lines written out first).
  std::vector<nlohmann::json> Transcript() {
    plat::transcript::Flush();
    return ReadLines(path_);
  }
  ControlRef Item(int n) { return ControlOf(dialog_, n); }

  Recorded rec_;
  FakeBackend* fake_ = nullptr;
  DialogRef dialog_ = nullptr;
  std::string path_;
  std::unique_ptr<plat::ui::Backend> previousUi_;
  std::unique_ptr<plat::clock::Clock> previousClock_;
};

// What a program's dialog filter does with a click or a key: a click in the content and a
// key go to the standard filter, a drag moves the window and is then no click, a click
// released in the close box reports item 1. False for every other event.
inline Boolean FilterClicksAndKeys(DialogRef dialog, EventRecord* event, DialogItemIndex* itemHit) {
  ModalFilterUPP standard = nullptr;
  GetStdFilterProc(&standard);
  switch (event->what) {
    case mouseDown: {
      WindowRef w = nullptr;
      switch (FindWindow(event->where, &w)) {
        case inContent: return InvokeModalFilterUPP(dialog, event, itemHit, standard);
        case inDrag:
          DragWindow(w, event->where, nullptr);
          event->what = nullEvent;
          return false;
        case inGoAway:
          if (TrackGoAway(w, event->where)) {
            *itemHit = 1;
            return true;
          }
          return false;
        default: return false;
      }
    }
    case keyDown:
    case autoKey: return InvokeModalFilterUPP(dialog, event, itemHit, standard);
    default: return false;
  }
}

}  // namespace uitest

#include "platform/ui/headless/headless.h"

#include <cstdio>
#include <deque>
#include <filesystem>
#include <map>
#include <utility>

#include "platform/signals.h"
#include "platform/text/outside_text.h"

namespace plat::ui::headless {
namespace {

class NobodyThere final : public ui::DialogUser {
 public:
  std::span<const Printed> PrintedItems() const override { return {}; }
  bool AtRest(WindowRef) const override { return false; }
  int NextPress(WindowRef) override { return 0; }
};

// A wait that no dialog state ends gives up after this long (half an hour of ticks).
constexpr UInt32 kWaitLimitTicks = 60u * 60 * 30;

// A text with CR line breaks, as indented lines.
std::string Readable(const std::string& text, const std::string& indent) {
  std::string out;
  for (char c : text) {
    if (c == '\r') {
      out += "\n" + indent;
    } else {
      out += c;
    }
  }
  return out;
}

Point Center(const Rect& r) {
  return Point{SInt16((r.top + r.bottom) / 2), SInt16((r.left + r.right) / 2)};
}

class Headless final : public Backend {
 public:
  explicit Headless(Config config)
      : pending_(config.script.actions.begin(), config.script.actions.end()),
        user_(config.user ? std::move(config.user) : std::make_shared<NobodyThere>()),
        print_(std::move(config.print)) {
    if (!print_) print_ = [](const std::string& line) { std::printf("%s\n", line.c_str()); };
    for (auto& choice : config.script.choices) PushChosenFile(std::move(choice));
  }

  void WindowChanged(WindowRef window, bool gone) override {
    if (gone || !WindowVisible(window)) return;
    const std::string title = WindowTitle(window);
    if (title != shownTitle_) {
      shownTitle_ = title;
      print_("window: " + Readable(title, "  "));
    }
  }

  void ItemChanged(WindowRef window, int item, const ItemChange& change) override {
    if (change.visible && !*change.visible) {
      lastText_.erase(item);
      lastValue_.erase(item);
    }
    for (const ui::DialogUser::Printed& p : user_->PrintedItems()) {
      if (p.item != item) continue;
      if (p.percent && change.value) {
        // A bar is printed as it reaches each tenth (the rewrite bar moves every tick).
        const int value = *change.value;
        auto [last, fresh] = lastValue_.try_emplace(item, value);
        if (!fresh && value / 10 == last->second / 10 && value != 100) continue;
        last->second = value;
        print_(std::string(p.label) + ": " + std::to_string(value) + "%");
      } else if (!p.percent && change.text && !change.text->empty()) {
        // A message that blinks (text, empty, text...) is printed once while it stays shown.
        auto [last, fresh] = lastText_.try_emplace(item, *change.text);
        if (!fresh && last->second == *change.text) continue;
        last->second = *change.text;
        // A field holds outside text, shown by the one rule on one line; the program's own
        // texts (the status line among them) keep their line breaks.
        const ItemState state = Item(window, item);
        const bool field = state.kind == ItemKind::kEditText && !state.ownText;
        print_(std::string(p.label) + ": " +
               (field ? text::EscapeOutsideText(*change.text) : Readable(*change.text, "  ")));
      }
    }
  }

  bool WaitEvent(WindowRef front, clock::Micros, EventRecord* event) override {
    if (!front) return false;
    // A quitting signal: the close box, with the quit question answered OK; the script
    // and the unattended user have no more say.
    if (signals::TakeQuit()) {
      print_("signal: quitting");
      interrupted_ = true;
      pending_.clear();
    }
    if (interrupted_) return Policy(front, event);
    for (;;) {
      if (pending_.empty()) return Policy(front, event);
      Action& a = pending_.front();
      switch (a.kind) {
        case ActionKind::kClick: {
          if (a.item > ItemCount(front)) {
            print_("script line " + std::to_string(a.line) + ": the dialog has no item " +
                   std::to_string(a.item));
            pending_.pop_front();
            continue;
          }
          const Rect content = WindowContent(front);
          const Point local = Center(Item(front, a.item).bounds);
          pending_.pop_front();
          return Press(event, Point{SInt16(content.top + local.v), SInt16(content.left + local.h)});
        }
        case ActionKind::kClose:
          pending_.pop_front();
          return Press(event, Center(WindowCloseBox(front)));
        case ActionKind::kDrag: {
          // From the title bar's middle, clear of the close box.
          const Point start = Center(WindowTitleBar(front));
          release_ = Point{SInt16(start.v + a.dv), SInt16(start.h + a.dh)};
          pending_.pop_front();
          *event = EventRecord{mouseDown, 0, 0, start, 0};
          return true;
        }
        case ActionKind::kKey:
          *event = EventRecord{keyDown, a.key, 0, Point{}, 0};
          pending_.pop_front();
          return true;
        case ActionKind::kWaitTicks:
          if (!Waited(a.ticks)) return false;
          pending_.pop_front();
          continue;
        case ActionKind::kWaitActive:
          if (const ItemState s = Item(front, a.item); s.visible && s.active) {
            waitStart_.reset();
            pending_.pop_front();
            continue;
          }
          if (Stuck(front)) continue;
          return false;
        case ActionKind::kAlert:
          if (Stuck(front)) continue;
          return false;  // the alert comes while the sequence runs on
        case ActionKind::kRename: {
          // The user replaces a file (the firmware file, say) while the dialog is open.
          std::error_code ec;
          std::filesystem::rename(a.from, a.to, ec);
          if (ec)
            print_("script line " + std::to_string(a.line) + ": cannot rename " + a.from + " to " +
                   a.to + ": " + ec.message());
          pending_.pop_front();
          continue;
        }
      }
    }
  }

  Point MouseRelease(Point down) override {
    const Point up = release_.value_or(down);
    release_.reset();
    return up;
  }

  SInt16 Alert(const AlertRequest& alert) override {
    print_(std::string("alert (") + AlertTypeName(alert.type) + "): " + Readable(alert.text, "  "));
    if (!alert.explanation.empty()) print_("  " + Readable(alert.explanation, "  "));
    SInt16 answer = kAlertStdAlertOKButton;
    if (!pending_.empty() && pending_.front().kind == ActionKind::kAlert) {
      answer = pending_.front().answer;
      pending_.pop_front();
      waitStart_.reset();
    }
    if (answer == kAlertStdAlertCancelButton && !alert.hasCancel) answer = kAlertStdAlertOKButton;
    print_(answer == kAlertStdAlertOKButton ? "  answer: OK" : "  answer: Cancel");
    return answer;
  }

 private:
  // A click at `where`, released there.
  bool Press(EventRecord* event, Point where) {
    release_ = where;
    *event = EventRecord{mouseDown, 0, 0, where, 0};
    return true;
  }

  bool Waited(UInt32 ticks) {
    const UInt32 now = TickCount();
    if (!waitStart_) waitStart_ = now;
    if (now - *waitStart_ < ticks) return false;
    waitStart_.reset();
    return true;
  }

  // A wait at the head of the script that the dialog, resting, will never satisfy (or that
  // has lasted too long) gives the script up: the run then ends as an exhausted script does.
  bool Stuck(WindowRef w) {
    const Action& a = pending_.front();
    if (!waitStart_) waitStart_ = TickCount();
    const bool tooLong = TickCount() - *waitStart_ >= kWaitLimitTicks;
    if (!user_->AtRest(w) && !tooLong) return false;
    print_("script line " + std::to_string(a.line) + ": " +
           (a.kind == ActionKind::kAlert ? std::string("no alert came")
                                         : "item " + std::to_string(a.item) + " did not become active") +
           "; the script ends here");
    pending_.clear();
    waitStart_.reset();
    return true;
  }

  // With the script used up: what the user presses, or else quit once the dialog rests.
  bool Policy(WindowRef w, EventRecord* event) {
    // At most one press per tick: a dialog that ignores them still gets its idle events,
    // so the loop waits between presses instead of spinning.
    const UInt32 now = TickCount();
    if (lastPress_ && *lastPress_ == now) return false;
    if (interrupted_) {
      lastPress_ = now;
      return Press(event, Center(WindowCloseBox(w)));
    }
    if (const int item = user_->NextPress(w); item > 0 && item <= ItemCount(w)) {
      lastPress_ = now;
      return PressItem(w, item, event);
    }
    if (!user_->AtRest(w)) return false;
    lastPress_ = now;
    return Press(event, Center(WindowCloseBox(w)));
  }

  bool PressItem(WindowRef w, int item, EventRecord* event) {
    const Rect content = WindowContent(w);
    const Point local = Center(Item(w, item).bounds);
    return Press(event, Point{SInt16(content.top + local.v), SInt16(content.left + local.h)});
  }

  std::deque<Action> pending_;
  std::shared_ptr<ui::DialogUser> user_;
  std::function<void(const std::string&)> print_;
  std::optional<Point> release_;
  std::optional<UInt32> waitStart_;
  std::optional<UInt32> lastPress_;  // the tick of the policy's last press
  bool interrupted_ = false;         // a signal asked the run to end
  std::string shownTitle_;
  std::map<int, std::string> lastText_;  // per printed item, while it stays shown
  std::map<int, int> lastValue_;          // per bar, the value printed last
};

}  // namespace

std::unique_ptr<Backend> MakeHeadlessBackend(Config config) {
  return std::make_unique<Headless>(std::move(config));
}

}  // namespace plat::ui::headless

#include "platform/ui/terminal/terminal.h"

#include <algorithm>
#include <deque>
#include <map>
#include <optional>
#include <vector>

#include "platform/ui/terminal/draw.h"
#include "platform/ui/terminal/layout.h"
#include "platform/ui/terminal/screen.h"
#include "platform/ui/virtual_pace.h"
#include "platform/ui/wait_time.h"

#define NCURSES_NOMACROS
#include <curses.h>

namespace plat::ui::terminal {
namespace {

constexpr int kEscape = 27;
constexpr int kControlJ = 10;

// How long a press waits for its release before it counts as released where it went
// down (a terminal that reports no releases).
constexpr int kReleaseWaitMs = 5000;

bool Pressable(const ItemState& s) {
  return s.visible && s.active &&
         (s.kind == ItemKind::kPushButton || s.kind == ItemKind::kCheckBox ||
          s.kind == ItemKind::kRadioButton);
}

Point Middle(const Rect& r) {
  return Point{SInt16((r.top + r.bottom) / 2), SInt16((r.left + r.right) / 2)};
}

WindowView ViewOf(WindowRef w) {
  WindowView v;
  v.content = WindowContent(w);
  v.titleBar = WindowTitleBar(w);
  v.closeBox = WindowCloseBox(w);
  const int n = ItemCount(w);
  v.items.reserve(std::size_t(n));
  for (int i = 1; i <= n; ++i) v.items.push_back(Item(w, i));
  return v;
}

int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The whole columns a window dragged by `dh` pixels moves by: the nearest, since a drag from
// one cell to another moves it by the pixels between their middles, which a spread window
// rounds (6 pixels a column when it is not spread).
int ShiftColumns(int dh, Spread spread) {
  const int across = kCellWidth * kSpreadUnit;
  return FloorDiv(2 * dh * spread.steps + across, 2 * across);
}

class TerminalBackend final : public Backend {
 public:
  explicit TerminalBackend(std::unique_ptr<Screen> screen) : screen_(std::move(screen)) {}

  void WindowChanged(WindowRef window, bool gone) override {
    dirty_ = true;
    pace_.Changed();
    if (gone) {
      homes_.erase(window);
      spreads_.erase(window);
      if (window == painted_) painted_ = nullptr;
    }
  }

  void ItemChanged(WindowRef, int, const ItemChange&) override {
    dirty_ = true;
    pace_.Changed();
  }

  bool WaitEvent(WindowRef front, clock::Micros deadline, EventRecord* event) override {
    if (!front) return false;
    clock::Clock& clock = clock::Current();
    bool waited = false;
    for (;;) {
      ReadInput(&inputs_);
      if (quitting_) {
        // The person has no more say: the close box, at most once a tick.
        DropInput(false);
        if (dirty_) Paint();
        const UInt32 now = TickCount();
        if (lastQuitPress_ != now) {
          lastQuitPress_ = now;
          if (PressCloseBox(front, event)) return true;
        }
      }
      // What was typed before the dialog was first shown, or while it could not be shown,
      // is dropped, not acted on once it is (Ctrl-C only asks the quit confirmation).
      if (painted_ != front) DropInput(true);
      if (dirty_) Paint();
      while (!inputs_.empty()) {
        const Input in = inputs_.front();
        inputs_.pop_front();
        if (Translate(front, in, event)) {
          pace_.Changed();
          return true;
        }
      }
      if (dirty_) Paint();
      if (updateDue_) {
        // A new terminal size: the dialog redraws through its update event.
        updateDue_ = false;
        *event = EventRecord{updateEvt, reinterpret_cast<unsigned long>(front), 0, Point{}, 0};
        return true;
      }
      const std::optional<int> ms = BlockMs(clock.IsVirtual(), waited, clock.Now(), deadline, pace_);
      if (!ms) return false;
      screen_->Wait(*ms);
      waited = true;
    }
  }

  Point MouseRelease(Point down) override {
    if (release_) {
      const Point up = *release_;
      release_.reset();
      return up;
    }
    if (!pressed_) return down;
    pressed_ = false;
    // The release of the press that went to the dialog: already read with it, or still to
    // come. What else arrives meanwhile stays queued for later.
    for (auto it = inputs_.begin(); it != inputs_.end(); ++it) {
      if (it->kind == Input::Kind::kRelease || it->kind == Input::Kind::kClick) {
        const Input in = *it;
        inputs_.erase(it);
        return PointOf(in.row, in.col);
      }
    }
    int waitedMs = 0;
    std::deque<Input> arrived;
    for (;;) {
      ReadInput(&arrived);
      if (quitting_) {
        inputs_.insert(inputs_.end(), arrived.begin(), arrived.end());
        return down;
      }
      while (!arrived.empty()) {
        const Input in = arrived.front();
        arrived.pop_front();
        if (in.kind == Input::Kind::kRelease || in.kind == Input::Kind::kClick) {
          inputs_.insert(inputs_.end(), arrived.begin(), arrived.end());
          return PointOf(in.row, in.col);
        }
        inputs_.push_back(in);
        if (in.kind == Input::Kind::kInterrupt) return down;
      }
      if (waitedMs >= kReleaseWaitMs) return down;
      screen_->Wait(100);
      waitedMs += 100;
    }
  }

  SInt16 Alert(const AlertRequest& alert) override {
    alert_ = &alert;
    alertFocus_ = kAlertStdAlertOKButton;
    Paint();
    // The answer comes only from what the person typed or clicked after seeing the alert:
    // everything that arrived before it was drawn is dropped (a new size is kept).
    ReadInput(&inputs_);
    DropInput(false);
    const SInt16 answer = RunAlert(alert);
    alert_ = nullptr;
    dirty_ = true;
    Paint();
    return answer;
  }

 private:
  // What arrived; a quitting signal is kept as the state it puts the backend in.
  void ReadInput(std::deque<Input>* into) {
    screen_->Read(into);
    if (std::erase_if(*into, [](const Input& in) { return in.kind == Input::Kind::kQuit; }) > 0)
      quitting_ = true;
  }

  SInt16 RunAlert(const AlertRequest& alert) {
    SInt16 pressed = 0;  // the button a mouse press went down on; 0 none
    for (;;) {
      ReadInput(&inputs_);
      // A quitting signal answers OK, as it answers the quit question.
      if (quitting_) return kAlertStdAlertOKButton;
      while (!inputs_.empty()) {
        const Input in = inputs_.front();
        inputs_.pop_front();
        if (in.kind == Input::Kind::kResize) {
          updateDue_ = true;  // the dialog's own redraw follows once the alert is answered
          Paint();
          // Input typed while the alert did not fit is dropped, as the note says.
          if (!alertDrawn_) pressed = 0;
          continue;
        }
        if (!alertDrawn_) continue;
        switch (in.kind) {
          case Input::Kind::kResize: break;
          case Input::Kind::kInterrupt:
          case Input::Kind::kQuit: return kAlertStdAlertOKButton;
          case Input::Kind::kKey:
            switch (in.key) {
              case '\r':
              case kControlJ:
              case KEY_ENTER: return kAlertStdAlertOKButton;
              case kEscape:
                if (alert.hasCancel) return kAlertStdAlertCancelButton;
                break;
              case ' ': return alertFocus_;
              case '\t':
              case KEY_BTAB:
              case KEY_LEFT:
              case KEY_RIGHT:
              case KEY_UP:
              case KEY_DOWN:
                if (alert.hasCancel) {
                  alertFocus_ = alertFocus_ == kAlertStdAlertOKButton ? kAlertStdAlertCancelButton
                                                                      : kAlertStdAlertOKButton;
                  dirty_ = true;
                }
                break;
              default: break;
            }
            break;
          case Input::Kind::kPress: pressed = AlertButtonAt(in.row, in.col); break;
          case Input::Kind::kRelease: {
            const SInt16 at = AlertButtonAt(in.row, in.col);
            if (at && pressed == at) return at;
            pressed = 0;
            break;
          }
          case Input::Kind::kClick:
            if (const SInt16 at = AlertButtonAt(in.row, in.col)) return at;
            break;
        }
      }
      if (dirty_) Paint();
      screen_->Wait(-1);
    }
  }

  // Drops the queued keys and clicks, and the interrupts unless `keepInterrupts`; keeps
  // the new sizes.
  void DropInput(bool keepInterrupts) {
    std::erase_if(inputs_, [keepInterrupts](const Input& in) {
      return in.kind != Input::Kind::kResize &&
             !(keepInterrupts && in.kind == Input::Kind::kInterrupt);
    });
  }

  // The alert's button under a cell: 1 OK, 2 Cancel, 0 none.
  SInt16 AlertButtonAt(int row, int col) const {
    if (alertButtons_.ok.Contains(row, col)) return kAlertStdAlertOKButton;
    if (alertButtons_.cancel.Contains(row, col)) return kAlertStdAlertCancelButton;
    return 0;
  }

  // Turns one input into the dialog's next event; false when it is none (focus moves,
  // a stray release, a click beside the window).
  bool Translate(WindowRef front, const Input& in, EventRecord* event) {
    switch (in.kind) {
      case Input::Kind::kInterrupt:
      case Input::Kind::kQuit: return CloseBox(front, event);
      case Input::Kind::kResize:
        // Painted at once, so that the inputs after it meet the dialog as now shown (or
        // the note that the terminal is too small).
        updateDue_ = true;
        Paint();
        return false;
      case Input::Kind::kKey:
        // Keys act only on a dialog the person can see: none before the first paint, none
        // while the terminal is too small for it.
        if (painted_ != front) return false;
        return Key(front, in.key, event);
      case Input::Kind::kPress:
      case Input::Kind::kClick: {
        if (painted_ != front || !inWindow(in.row, in.col)) return false;
        const Point where = PointOf(in.row, in.col);
        *event = EventRecord{mouseDown, 0, 0, where, 0};
        if (in.kind == Input::Kind::kClick) {
          release_ = where;
        } else {
          pressed_ = true;
        }
        return true;
      }
      case Input::Kind::kRelease:
        pressed_ = false;  // the dialog did not track that press
        return false;
    }
    return false;
  }

  bool Key(WindowRef front, int key, EventRecord* event) {
    switch (key) {
      case 'q':
      case 'Q': return CloseBox(front, event);
      case '\t':
      case KEY_RIGHT:
      case KEY_DOWN: MoveFocus(front, +1); return false;
      case KEY_BTAB:
      case KEY_LEFT:
      case KEY_UP: MoveFocus(front, -1); return false;
      case ' ': {
        FixFocus(front);
        if (!focus_) return false;
        const Rect content = WindowContent(front);
        const Point m = Middle(Item(front, focus_).bounds);
        const Point where{SInt16(content.top + m.v), SInt16(content.left + m.h)};
        *event = EventRecord{mouseDown, 0, 0, where, 0};
        release_ = where;
        return true;
      }
      case '\r':
      case kControlJ: return KeyDown(kReturnCharCode, event);
      case KEY_ENTER: return KeyDown(kEnterCharCode, event);
      case kEscape: return KeyDown(kEscapeCharCode, event);
      default:
        if (key >= 0x20 && key < 0x7F) return KeyDown(UInt8(key), event);
        return false;
    }
  }

  static bool KeyDown(UInt8 charCode, EventRecord* event) {
    *event = EventRecord{keyDown, charCode, 0, Point{}, 0};
    return true;
  }

  // The person's close: a beep when the window has none.
  bool CloseBox(WindowRef front, EventRecord* event) {
    if (PressCloseBox(front, event)) return true;
    ::beep();
    return false;
  }

  // A click on the close box; false when the window has none.
  bool PressCloseBox(WindowRef front, EventRecord* event) {
    const Rect box = WindowCloseBox(front);
    if (box.right <= box.left) return false;
    *event = EventRecord{mouseDown, 0, 0, Middle(box), 0};
    release_ = Middle(box);
    return true;
  }

  // The focus stays on a button that can be pressed: else the default item, else the
  // first button that can.
  void FixFocus(WindowRef w) {
    if (focus_ > 0 && focus_ <= ItemCount(w) && Pressable(Item(w, focus_))) return;
    focus_ = 0;
    const int d = DefaultItem(w);
    if (d > 0 && Pressable(Item(w, d))) {
      focus_ = d;
      return;
    }
    for (int i = 1; i <= ItemCount(w); ++i) {
      if (Pressable(Item(w, i))) {
        focus_ = i;
        return;
      }
    }
  }

  // The buttons that can be pressed in reading order: by row, then left to right, as the
  // person sees them (not by item number).
  std::vector<int> ReadingOrder(WindowRef w) const {
    const auto spread = spreads_.find(w);
    const Spread shown = spread == spreads_.end() ? Spread{} : spread->second;
    std::vector<std::pair<Cells, int>> buttons;
    for (int i = 1; i <= ItemCount(w); ++i) {
      const ItemState s = Item(w, i);
      if (Pressable(s)) buttons.emplace_back(ItemCells(s.kind, s.bounds, shown), i);
    }
    std::stable_sort(buttons.begin(), buttons.end(), [](const auto& a, const auto& b) {
      return a.first.top != b.first.top ? a.first.top < b.first.top : a.first.left < b.first.left;
    });
    std::vector<int> order;
    for (const auto& b : buttons) order.push_back(b.second);
    return order;
  }

  void MoveFocus(WindowRef w, int step) {
    FixFocus(w);
    const std::vector<int> order = ReadingOrder(w);
    if (order.empty()) return;
    const auto at = std::find(order.begin(), order.end(), focus_);
    const int index = at == order.end() ? 0 : int(at - order.begin());
    const int n = int(order.size());
    focus_ = order[std::size_t(((index + step) % n + n) % n)];
    dirty_ = true;
  }

  bool inWindow(int row, int col) const {
    const Cells content = ContentCells(view_.content, view_.spread);
    return row >= at_.top && row < at_.top + content.Rows() + 2 && col >= at_.left &&
           col < at_.left + content.Cols() + 2;
  }

  // The global point a cell of the painted window stands for (see PointForCell); outside
  // the window, the point under the cell as if the content went on.
  Point PointOf(int row, int col) const {
    Point p{};
    if (PointForCell(view_, at_, row, col, &p)) return p;
    return Point{SInt16(view_.content.top + (row - at_.ContentTop()) * kCellHeight + kCellHeight / 2),
                 SInt16(view_.content.left + view_.spread.Pixel(col - at_.ContentLeft()))};
  }

  void Paint() {
    dirty_ = false;
    ::erase();
    int rows = 0;
    int cols = 0;
    ScreenSize(&rows, &cols);
    WindowRef w = FrontWindow();
    painted_ = nullptr;
    if (w) {
      view_ = ViewOf(w);
      // Spread as far as the texts now shown need, and never back while the window lives:
      // a later state with longer texts widens it, a shorter one does not make it jump.
      Spread& spread = spreads_[w];
      const Spread wanted = SpreadFor(view_.content, WindowTitle(w), view_.items, DefaultItem(w));
      if (wanted.steps > spread.steps) spread = wanted;
      view_.spread = spread;
      const Rect home = homes_.try_emplace(w, view_.content).first->second;
      const Cells content = ContentCells(view_.content, spread);
      const int shiftRows = FloorDiv(view_.content.top - home.top, kCellHeight);
      const int shiftCols = ShiftColumns(view_.content.left - home.left, spread);
      if (PlaceWindow(rows, cols, content, shiftRows, shiftCols, &at_)) {
        painted_ = w;
        FixFocus(w);
        DrawWindow(*screen_, view_, WindowTitle(w), at_, DefaultItem(w), alert_ ? 0 : focus_);
        if (!alert_) DrawHelp(*screen_, view_, at_);
      } else {
        DrawTooSmall(content.Rows() + 2, content.Cols() + 2);
      }
    }
    int needRows = 0;
    int needCols = 0;
    alertDrawn_ = alert_ && DrawAlert(*screen_, *alert_, alertFocus_, &alertButtons_, &needRows, &needCols);
    if (alert_ && !alertDrawn_) {
      ::erase();
      DrawTooSmall(needRows, needCols);
    }
    ::refresh();
  }

  std::unique_ptr<Screen> screen_;
  std::deque<Input> inputs_;
  bool quitting_ = false;                // a quitting signal came (SIGTERM, SIGHUP)
  std::optional<UInt32> lastQuitPress_;  // the tick of the last close box it pressed
  bool dirty_ = true;
  bool updateDue_ = false;
  VirtualPace pace_;  // on the virtual clock
  std::optional<Point> release_;  // where the pending press is released
  bool pressed_ = false;          // a mouse press went to the dialog; its release follows
  int focus_ = 0;
  // Where each window was first shown: a drag moves it by whole cells from there.
  std::map<WindowRef, Rect> homes_;
  // How far each window is spread (see SpreadFor): it only grows while the window lives.
  std::map<WindowRef, Spread> spreads_;
  // The window as last painted: what the person saw and clicked on.
  WindowRef painted_ = nullptr;
  WindowView view_;
  Placement at_;
  const AlertRequest* alert_ = nullptr;
  bool alertDrawn_ = false;  // the alert fitted the screen when last painted
  SInt16 alertFocus_ = kAlertStdAlertOKButton;
  AlertButtons alertButtons_;
};

}  // namespace

Result<std::unique_ptr<Backend>> MakeTerminalBackend() {
  auto screen = Screen::Open();
  if (!screen) return Failure{screen.error()};
  return std::unique_ptr<Backend>(std::make_unique<TerminalBackend>(std::move(*screen)));
}

}  // namespace plat::ui::terminal

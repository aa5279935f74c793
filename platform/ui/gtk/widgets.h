// One dialog as a GTK window: a widget per item at the template's position, kept in step
// with the item's state, and the template's coordinates scaled to the font in use and
// spread horizontally where the texts need more room than the template gives them.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/gtk/layout_report.h"
#include "platform/ui/ui.h"

namespace plat::ui::gtk {

// A program text (UTF-8) as GTK shows it: carriage returns as line breaks, other control
// bytes as spaces, a byte that is not part of a well-formed character as U+FFFD.
std::string Utf8(std::string_view text);

// The character code a key gives the program: Return, Enter, Esc or a printable character
// other than the space; nothing for any other key (Tab, the arrows and Space stay GTK's).
std::optional<UInt8> KeyCharCode(guint keyval);
// Hands the key presses in `window` to `onKey` (a "key-pressed" handler) before GTK acts
// on them.
void CatchKeys(GtkWindow* window, GCallback onKey, gpointer data);

// How far a progress bar is filled, 0 to 1 (values outside its range at the nearest end).
double Fraction(const ItemState& bar);
// A fill as the bar's text shows it: "0 %" to "100 %", rounded.
std::string Percent(double fraction);

// The caption of each field and bar: the item whose text stands on the same row, to its
// left, ending before it (the nearest such one). Item numbers from 1; 0 for none.
std::vector<int> Captions(const std::vector<ItemState>& items);
// The items' numbers (from 1) in reading order: by row, then left to right.
std::vector<int> ReadingOrder(const std::vector<ItemState>& items);

// The rectangle each item is laid out in, in template pixels: its own, except that a shown
// static text of one line running into a shown item to its right on its row (one that spans
// the text's vertical middle: a caption the program widened to a longer text, past its
// field's column) ends where that item begins.
std::vector<Rect> Rooms(const std::vector<ItemState>& items);

// One text of a dialog against its item: the width the text needs (its natural width, in
// pixels) and the width its item is given before any spreading (the template's width times
// the font's scale).
struct TextFit {
  double natural = 0;
  double given = 0;
};
// How far a dialog spreads horizontally so that every text fits its item: the largest ratio
// of a text's natural width to its given width, and 1 when every text fits. Never below 1;
// an item given no width (an empty rectangle) cannot be helped by spreading and is left out.
double SpreadFactor(const std::vector<TextFit>& texts);

class DialogWindow {
 public:
  // Called when a person presses an item's button (its number), or the close button (0).
  using Pressed = std::function<void(int item)>;
  // Called when a person types a key that goes to the dialog: Return, Enter, Esc or a
  // printable character other than the space (its character code).
  using Typed = std::function<void(UInt8 charCode)>;

  DialogWindow(WindowRef window, Pressed pressed, Typed typed);
  ~DialogWindow();
  DialogWindow(const DialogWindow&) = delete;
  DialogWindow& operator=(const DialogWindow&) = delete;

  // Brings the window, its title and every item up to date with the dialog.
  void Sync();
  GtkWindow* Widget() const { return window_; }
  bool Drawn() const { return drawn_; }
  // Where the middle of an item's widget is, in the window's own coordinates (x, y); none
  // while the item is not shown; item 0 is the close button. For tests that click on
  // items as a person would.
  std::optional<std::pair<int, int>> ItemCenter(int item) const;

 private:
  struct Slot {
    GtkWidget* widget = nullptr;  // what is placed in the layout
    GtkWidget* inner = nullptr;   // the label, bar or button that shows the state
    ItemState shown;
    bool placed = false;
    Rect at{};          // the room it was placed in, in template pixels
    double across = 0;  // the horizontal factor it was placed with
  };
  void SyncItem(int n, Slot& slot);
  std::vector<ItemState> Shown() const;
  // Puts each item's widget in its room, where the room or the factor changed.
  void Place(const std::vector<Rect>& rooms);
  // Widens the whole layout when a text shown now needs more room than its item has;
  // whether it did.
  bool Spread(const std::vector<Rect>& rooms);
  int MarkerStep(int n) const;
  // Orders the widgets as the items read, relates values and bars to their captions.
  void Arrange(const std::vector<Rect>& rooms);
  // Keeps the keyboard focus on a button that can be pressed, as the terminal does.
  void FixFocus();
  std::vector<ReportedPart> Parts() const;

  WindowRef ref_;
  Pressed pressed_;
  Typed typed_;
  GtkWindow* window_ = nullptr;
  GtkWidget* title_ = nullptr;
  GtkWidget* layout_ = nullptr;
  std::vector<Slot> slots_;
  std::string title_text_;
  double scale_ = 1.0;
  // The horizontal spread on top of the scale, so that the longest texts fit: 1 while they
  // do; it only grows while the window lives, so the layout never jumps back.
  double spread_ = 1.0;
  bool relayout_ = true;  // a text, a place or what is shown changed since the last layout
  bool drawn_ = false;
  bool arranged_ = false;  // the order and relations fit the items' present places
  std::unique_ptr<LayoutReport> report_;  // only when the environment asks for one
};

}  // namespace plat::ui::gtk

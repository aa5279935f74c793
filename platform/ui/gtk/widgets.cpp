#include "platform/ui/gtk/widgets.h"

#include <algorithm>
#include <cmath>

#include "platform/text.h"
#include "platform/text/outside_text.h"
#include "platform/text/translate.h"
#include "platform/text/utf8.h"

namespace plat::ui::gtk {
namespace {

// The template's coordinates are pixels of a system font whose lines are 16 pixels high and
// whose ordinary characters are 7 pixels wide (platform/quickdraw.h). A larger font in use
// spreads the whole layout by the same factor, so that nothing overlaps or is cut; texts
// longer than their items (a language's longer words) spread it further across only.
constexpr double kTemplateLine = 16.0;
constexpr double kTemplateChar = 7.0;
// A sample of ordinary characters (the 7-pixel kind) to measure the font with.
constexpr const char* kSample = "abcdefghknopqrstuvxyzABCDEFGHKLNOPRSTUVXYZ0123456789";

double FontScale(GtkWidget* widget) {
  PangoLayout* layout = gtk_widget_create_pango_layout(widget, kSample);
  int width = 0;
  int height = 0;
  pango_layout_get_pixel_size(layout, &width, &height);
  g_object_unref(layout);
  const double perChar = double(width) / double(std::char_traits<char>::length(kSample));
  return std::max({1.0, double(height) / kTemplateLine, perChar / kTemplateChar});
}

int Scaled(int v, double scale) { return int(std::lround(v * scale)); }

// Whether an item's text is one of the program's that the layout makes room for: a static
// text (a caption among them), a button's face, a state marker's label and the status
// line. A field's device text keeps its field's width and shortens instead.
bool MakesRoom(const ItemState& s) {
  if (!s.visible) return false;
  switch (s.kind) {
    case ItemKind::kStaticText:
    case ItemKind::kPushButton:
    case ItemKind::kCheckBox:
    case ItemKind::kRadioButton:
    case ItemKind::kPopup:
    case ItemKind::kStateMarker: return true;
    case ItemKind::kEditText: return s.ownText;
    default: return false;
  }
}

// The width a widget needs to show its content whole, whatever width it is asked to take.
int NaturalWidth(GtkWidget* widget) {
  int width = -1;
  int height = -1;
  gtk_widget_get_size_request(widget, &width, &height);
  gtk_widget_set_size_request(widget, -1, height);
  int natural = 0;
  gtk_widget_measure(widget, GTK_ORIENTATION_HORIZONTAL, -1, nullptr, &natural, nullptr, nullptr);
  gtk_widget_set_size_request(widget, width, height);
  return natural;
}

void OnClicked(GtkButton* button, gpointer data) {
  auto* pressed = static_cast<DialogWindow::Pressed*>(data);
  (*pressed)(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), "flushutil-item")));
}

gboolean OnCloseRequest(GtkWindow*, gpointer data) {
  (*static_cast<DialogWindow::Pressed*>(data))(0);
  return TRUE;  // the dialog decides whether it closes
}

gboolean OnKey(GtkEventControllerKey*, guint key, guint, GdkModifierType state, gpointer data) {
  if (state & (GDK_CONTROL_MASK | GDK_ALT_MASK)) return FALSE;
  const std::optional<UInt8> code = KeyCharCode(key);
  if (!code) return FALSE;
  (*static_cast<DialogWindow::Typed*>(data))(*code);
  return TRUE;
}

// The header bar's close button (GTK gives it the style class "close").
GtkWidget* FindClose(GtkWidget* w) {
  if (GTK_IS_BUTTON(w) && gtk_widget_has_css_class(w, "close")) return w;
  for (GtkWidget* c = gtk_widget_get_first_child(w); c; c = gtk_widget_get_next_sibling(c)) {
    if (GtkWidget* found = FindClose(c)) return found;
  }
  return nullptr;
}

void OnMap(GtkWidget*, gpointer data) { *static_cast<bool*>(data) = true; }

// A state marker reads as a numbered step ("2  Updating"), not as an option to pick: the
// current step in bold, the others dimmed, in the theme's own colours.
std::string MarkerLabel(int step, const ItemState& s) {
  return std::to_string(step) + "  " + Utf8(s.title);
}

void ShowMarker(GtkWidget* label, int step, const ItemState& s) {
  const std::string text = MarkerLabel(step, s);
  gtk_label_set_text(GTK_LABEL(label), text.c_str());
  if (s.active) {
    gtk_widget_add_css_class(label, "heading");
    gtk_widget_remove_css_class(label, "dim-label");
  } else {
    gtk_widget_add_css_class(label, "dim-label");
    gtk_widget_remove_css_class(label, "heading");
  }
  // What a screen reader says of it: the step, and whether it is the current one.
  const std::string description = s.active ? _("current step") : _("step");
  gtk_accessible_update_property(GTK_ACCESSIBLE(label), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION,
                                 description.c_str(), -1);
}

// Whether a person can press the item's button now.
bool Pressable(const ItemState& s) {
  return s.visible && s.active &&
         (s.kind == ItemKind::kPushButton || s.kind == ItemKind::kCheckBox ||
          s.kind == ItemKind::kRadioButton || s.kind == ItemKind::kPopup);
}

// Items whose vertical middles lie within this many template pixels of a row's first item
// stand on that row (a caption and its field, framed a little taller, share a row).
constexpr int kRowSlack = 8;

}  // namespace

std::optional<UInt8> KeyCharCode(guint keyval) {
  switch (keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_ISO_Enter: return kReturnCharCode;
    case GDK_KEY_KP_Enter: return kEnterCharCode;
    case GDK_KEY_Escape: return kEscapeCharCode;
    default: break;
  }
  const gunichar c = gdk_keyval_to_unicode(keyval);
  if (c > 0x20 && c < 0x7F) return UInt8(c);
  return std::nullopt;
}

void CatchKeys(GtkWindow* window, GCallback onKey, gpointer data) {
  GtkEventController* keys = gtk_event_controller_key_new();
  gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
  g_signal_connect(keys, "key-pressed", onKey, data);
  gtk_widget_add_controller(GTK_WIDGET(window), keys);
}

std::string Utf8(std::string_view text) {
  std::string shown(text);
  for (char& ch : shown) {
    const auto b = static_cast<unsigned char>(ch);
    if (b == '\r') {
      ch = '\n';
    } else if (b < 0x20 || b == 0x7F) {
      ch = ' ';
    }
  }
  return text::ValidUtf8(shown);
}

std::vector<int> Captions(const std::vector<ItemState>& items) {
  std::vector<int> captions(items.size(), 0);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const ItemState& v = items[i];
    if (v.kind != ItemKind::kEditText && v.kind != ItemKind::kProgressBar) continue;
    const int middle2 = v.bounds.top + v.bounds.bottom;  // twice the row's middle
    int best = 0;
    for (std::size_t j = 0; j < items.size(); ++j) {
      const ItemState& c = items[j];
      if (c.kind != ItemKind::kStaticText || c.bounds.right > v.bounds.left) continue;
      if (2 * c.bounds.top > middle2 || 2 * c.bounds.bottom < middle2) continue;
      if (best == 0 || c.bounds.right > items[std::size_t(best - 1)].bounds.right) best = int(j + 1);
    }
    captions[i] = best;
  }
  return captions;
}

std::vector<int> ReadingOrder(const std::vector<ItemState>& items) {
  auto middle2 = [&items](int n) {  // twice the vertical middle
    const Rect& r = items[std::size_t(n - 1)].bounds;
    return r.top + r.bottom;
  };
  std::vector<int> order;
  for (std::size_t i = 0; i < items.size(); ++i) order.push_back(int(i + 1));
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return middle2(a) < middle2(b); });
  // Rows from the top; each row from left to right.
  auto row = order.begin();
  while (row != order.end()) {
    const int first = middle2(*row);
    auto end = std::find_if(row, order.end(), [&](int n) { return middle2(n) - first > 2 * kRowSlack; });
    std::stable_sort(row, end, [&items](int a, int b) {
      return items[std::size_t(a - 1)].bounds.left < items[std::size_t(b - 1)].bounds.left;
    });
    row = end;
  }
  return order;
}

std::string Percent(double fraction) {
  return std::to_string(int(std::lround(std::clamp(fraction, 0.0, 1.0) * 100.0))) + " %";
}

double Fraction(const ItemState& bar) {
  const double span = double(bar.maximum) - double(bar.minimum);
  if (span <= 0) return 0.0;
  const double v = std::clamp(double(bar.value), double(bar.minimum), double(bar.maximum));
  return (v - bar.minimum) / span;
}

std::vector<Rect> Rooms(const std::vector<ItemState>& items) {
  std::vector<Rect> rooms;
  for (const ItemState& s : items) {
    Rect room = s.bounds;
    // A text of one line only: a taller text is a paragraph, laid out above or below the
    // rows of captions and fields whatever its rectangle spans.
    const bool oneLine = s.bounds.bottom - s.bounds.top < 2 * kTemplateLine;
    if (s.visible && s.kind == ItemKind::kStaticText && oneLine) {
      for (const ItemState& o : items) {
        if (!o.visible || &o == &s) continue;
        // On the text's row: the other item spans the text's vertical middle.
        const int middle2 = s.bounds.top + s.bounds.bottom;
        const bool onRow = 2 * o.bounds.top <= middle2 && middle2 <= 2 * o.bounds.bottom;
        if (onRow && o.bounds.left > s.bounds.left && o.bounds.left < room.right) room.right = o.bounds.left;
      }
    }
    rooms.push_back(room);
  }
  return rooms;
}

double SpreadFactor(const std::vector<TextFit>& texts) {
  double factor = 1.0;
  for (const TextFit& t : texts) {
    if (!(t.given > 0) || !std::isfinite(t.given) || !std::isfinite(t.natural)) continue;
    factor = std::max(factor, t.natural / t.given);
  }
  return factor;
}

DialogWindow::DialogWindow(WindowRef window, Pressed pressed, Typed typed)
    : ref_(window), pressed_(std::move(pressed)), typed_(std::move(typed)) {
  window_ = GTK_WINDOW(gtk_window_new());
  gtk_window_set_resizable(window_, FALSE);
  // A header bar draws the title and the close button itself, with or without a window
  // manager; its close button is the template's close box.
  GtkWidget* bar = gtk_header_bar_new();
  title_ = gtk_label_new("");
  gtk_widget_add_css_class(title_, "title");
  gtk_header_bar_set_title_widget(GTK_HEADER_BAR(bar), title_);
  gtk_header_bar_set_show_title_buttons(GTK_HEADER_BAR(bar), WindowCloseBox(window).right >
                                                                 WindowCloseBox(window).left);
  gtk_window_set_titlebar(window_, bar);
  layout_ = gtk_fixed_new();
  gtk_window_set_child(window_, layout_);
  scale_ = FontScale(layout_);
  // The content keeps the template's proportions; items that need more room than their
  // rectangle (a larger button face) widen it.
  const Rect content = WindowContent(window);
  gtk_widget_set_size_request(layout_, Scaled(content.right - content.left, scale_),
                              Scaled(content.bottom - content.top, scale_));
  g_signal_connect(window_, "close-request", G_CALLBACK(OnCloseRequest), &pressed_);
  g_signal_connect(window_, "map", G_CALLBACK(OnMap), &drawn_);
  // Keys reach the dialog before GTK would act on them: Return presses the default item
  // only when the dialog says it can be pressed. Tab, the arrows and Space stay GTK's.
  CatchKeys(window_, G_CALLBACK(OnKey), &typed_);
  report_ = LayoutReport::ForWindow(window_, "dialog", [this] { return Parts(); });
}

DialogWindow::~DialogWindow() {
  report_.reset();
  gtk_window_destroy(window_);
}

// The title and the close button in the title bar, and each item as "itemN".
std::vector<ReportedPart> DialogWindow::Parts() const {
  std::vector<ReportedPart> parts = {{true, "title", title_},
                                     {true, "close", FindClose(GTK_WIDGET(window_))}};
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    parts.push_back({false, "item" + std::to_string(i + 1), slots_[i].widget});
  }
  return parts;
}

void DialogWindow::Sync() {
  const std::string t = WindowTitle(ref_);
  if (t != title_text_) {
    title_text_ = t;
    const std::string u = Utf8(t);
    gtk_window_set_title(window_, u.c_str());
    gtk_label_set_text(GTK_LABEL(title_), u.c_str());
    gtk_accessible_update_property(GTK_ACCESSIBLE(window_), GTK_ACCESSIBLE_PROPERTY_LABEL, u.c_str(), -1);
  }
  const int count = ItemCount(ref_);
  if (int(slots_.size()) < count) slots_.resize(std::size_t(count));
  for (int n = 1; n <= count; ++n) SyncItem(n, slots_[std::size_t(n - 1)]);
  // A progress tick changes only a bar's value: the rooms, the spread and the order stay.
  if (relayout_) {
    relayout_ = false;
    const std::vector<Rect> rooms = Rooms(Shown());
    Place(rooms);
    if (Spread(rooms)) Place(rooms);
    if (!arranged_) Arrange(rooms);
  }
  const int d = DefaultItem(ref_);
  if (d > 0 && d <= count) {
    GtkWidget* button = slots_[std::size_t(d - 1)].inner;
    gtk_window_set_default_widget(window_, button);
    // GTK has no accessible "default" state: the default button announces its key.
    if (GTK_IS_BUTTON(button))
      gtk_accessible_update_property(GTK_ACCESSIBLE(button), GTK_ACCESSIBLE_PROPERTY_KEY_SHORTCUTS,
                                     "Return", -1);
  }
  FixFocus();
  const bool visible = WindowVisible(ref_);
  if (visible != bool(gtk_widget_get_visible(GTK_WIDGET(window_)))) {
    if (visible) {
      gtk_window_present(window_);
    } else {
      gtk_widget_set_visible(GTK_WIDGET(window_), FALSE);
    }
  }
}

int DialogWindow::MarkerStep(int n) const {
  int step = 0;
  for (int i = 1; i <= n; ++i)
    if (slots_[std::size_t(i - 1)].shown.kind == ItemKind::kStateMarker || i == n) ++step;
  return step;
}

std::vector<ItemState> DialogWindow::Shown() const {
  std::vector<ItemState> items;
  for (const Slot& slot : slots_) items.push_back(slot.shown);
  return items;
}

void DialogWindow::Arrange(const std::vector<Rect>& rooms) {
  arranged_ = true;
  std::vector<ItemState> items = Shown();
  // GTK moves the focus with Tab in its children's order: the reading order.
  for (int n : ReadingOrder(items)) {
    GtkWidget* w = slots_[std::size_t(n - 1)].widget;
    if (w) gtk_widget_insert_before(w, layout_, nullptr);
  }
  // A caption ends where its field begins, however far its text reached.
  for (std::size_t i = 0; i < items.size() && i < rooms.size(); ++i) items[i].bounds = rooms[i];
  const std::vector<int> captions = Captions(items);
  for (std::size_t i = 0; i < captions.size(); ++i) {
    if (captions[i] == 0) continue;
    GtkWidget* caption = slots_[std::size_t(captions[i] - 1)].inner;
    gtk_accessible_update_relation(GTK_ACCESSIBLE(slots_[i].inner), GTK_ACCESSIBLE_RELATION_LABELLED_BY,
                                   caption, nullptr, -1);
  }
}

void DialogWindow::FixFocus() {
  GtkWidget* focus = gtk_window_get_focus(window_);
  const int count = int(slots_.size());
  // The focus elsewhere (the title bar's close button) stays where the person put it.
  bool onItem = focus == nullptr;
  for (int n = 1; n <= count; ++n) {
    const Slot& slot = slots_[std::size_t(n - 1)];
    if (focus && slot.inner == focus) {
      if (Pressable(slot.shown)) return;
      onItem = true;
    }
  }
  if (!onItem) return;
  // Else the default item, else the first button in reading order.
  const int d = DefaultItem(ref_);
  if (d > 0 && d <= count && Pressable(slots_[std::size_t(d - 1)].shown)) {
    gtk_widget_grab_focus(slots_[std::size_t(d - 1)].inner);
    return;
  }
  const std::vector<ItemState> items = Shown();
  for (int n : ReadingOrder(items)) {
    if (Pressable(items[std::size_t(n - 1)])) {
      gtk_widget_grab_focus(slots_[std::size_t(n - 1)].inner);
      return;
    }
  }
}

bool DialogWindow::Spread(const std::vector<Rect>& rooms) {
  std::vector<TextFit> texts;
  for (std::size_t i = 0; i < slots_.size() && i < rooms.size(); ++i) {
    const Slot& slot = slots_[i];
    if (!slot.widget || !MakesRoom(slot.shown)) continue;
    texts.push_back({double(NaturalWidth(slot.widget)), (rooms[i].right - rooms[i].left) * scale_});
  }
  const double factor = SpreadFactor(texts);
  if (factor <= spread_) return false;
  // Every x and width by the same factor, so that rows, columns and the captions' alignment
  // with their fields stay as they are; the heights and the rows' places do not change.
  spread_ = factor;
  const Rect content = WindowContent(ref_);
  gtk_widget_set_size_request(layout_, Scaled(content.right - content.left, scale_ * spread_),
                              Scaled(content.bottom - content.top, scale_));
  return true;
}

void DialogWindow::Place(const std::vector<Rect>& rooms) {
  const double across = scale_ * spread_;
  for (std::size_t i = 0; i < slots_.size() && i < rooms.size(); ++i) {
    Slot& slot = slots_[i];
    const Rect& r = rooms[i];
    if (!slot.widget) continue;
    if (slot.placed && slot.across == across && slot.at.top == r.top && slot.at.left == r.left &&
        slot.at.bottom == r.bottom && slot.at.right == r.right) {
      continue;
    }
    arranged_ = false;
    const int x = Scaled(r.left, across);
    const int y = Scaled(r.top, scale_);
    const int w = std::max(1, Scaled(r.right - r.left, across));
    const int h = std::max(1, Scaled(r.bottom - r.top, scale_));
    if (!slot.placed) {
      gtk_fixed_put(GTK_FIXED(layout_), slot.widget, x, y);
      slot.placed = true;
    } else {
      gtk_fixed_move(GTK_FIXED(layout_), slot.widget, x, y);
    }
    if (slot.shown.kind == ItemKind::kProgressBar) {
      gtk_widget_set_size_request(slot.widget, w, -1);
    } else {
      gtk_widget_set_size_request(slot.widget, w, h);
    }
    slot.at = r;
    slot.across = across;
  }
}

void DialogWindow::SyncItem(int n, Slot& slot) {
  const ItemState s = Item(ref_, n);
  const bool fresh = slot.widget == nullptr;
  if (fresh) {
    switch (s.kind) {
      case ItemKind::kPushButton:
      case ItemKind::kCheckBox:
      case ItemKind::kRadioButton:
      case ItemKind::kPopup:
        slot.inner = slot.widget = gtk_button_new_with_label("");
        g_object_set_data(G_OBJECT(slot.widget), "flushutil-item", GINT_TO_POINTER(n));
        g_signal_connect(slot.widget, "clicked", G_CALLBACK(OnClicked), &pressed_);
        break;
      case ItemKind::kStateMarker:
        slot.inner = slot.widget = gtk_label_new("");
        gtk_label_set_xalign(GTK_LABEL(slot.inner), 0.0f);
        break;
      case ItemKind::kStaticText:
        slot.inner = slot.widget = gtk_label_new("");
        gtk_label_set_xalign(GTK_LABEL(slot.inner), 0.0f);
        gtk_label_set_yalign(GTK_LABEL(slot.inner), 0.0f);
        // Lines break where the text's carriage returns are; a longer line widens the item.
        break;
      case ItemKind::kEditText:
        // The dialog's fields are display-only: a framed line of read-only text, in the
        // normal text colour (not greyed as if it were disabled).
        slot.inner = gtk_label_new("");
        gtk_label_set_xalign(GTK_LABEL(slot.inner), 0.0f);
        gtk_label_set_ellipsize(GTK_LABEL(slot.inner), PANGO_ELLIPSIZE_END);
        gtk_label_set_selectable(GTK_LABEL(slot.inner), FALSE);
        gtk_widget_set_margin_start(slot.inner, 4);
        gtk_accessible_update_property(GTK_ACCESSIBLE(slot.inner), GTK_ACCESSIBLE_PROPERTY_READ_ONLY,
                                       TRUE, -1);
        slot.widget = gtk_frame_new(nullptr);
        gtk_frame_set_child(GTK_FRAME(slot.widget), slot.inner);
        break;
      case ItemKind::kProgressBar:
        // The bar shows its percentage as text too.
        slot.inner = gtk_progress_bar_new();
        gtk_progress_bar_set_show_text(GTK_PROGRESS_BAR(slot.inner), TRUE);
        gtk_widget_set_valign(slot.inner, GTK_ALIGN_CENTER);
        slot.widget = slot.inner;
        break;
      case ItemKind::kUser:
        slot.inner = slot.widget = gtk_drawing_area_new();  // drawn by the program: blank here
        break;
    }
  }
  if (fresh || s.title != slot.shown.title || s.text != slot.shown.text ||
      s.active != slot.shown.active || s.visible != slot.shown.visible ||
      s.bounds.top != slot.shown.bounds.top || s.bounds.left != slot.shown.bounds.left ||
      s.bounds.bottom != slot.shown.bounds.bottom || s.bounds.right != slot.shown.bounds.right) {
    relayout_ = true;
  }
  const bool textual = s.kind == ItemKind::kStaticText || s.kind == ItemKind::kEditText;
  if (fresh || s.title != slot.shown.title || s.active != slot.shown.active) {
    const std::string title = Utf8(s.title);
    switch (s.kind) {
      case ItemKind::kPushButton:
      case ItemKind::kCheckBox:
      case ItemKind::kRadioButton:
      case ItemKind::kPopup: gtk_button_set_label(GTK_BUTTON(slot.inner), title.c_str()); break;
      case ItemKind::kStateMarker: ShowMarker(slot.inner, MarkerStep(n), s); break;
      default: break;
    }
  }
  if (textual && (fresh || s.text != slot.shown.text)) {
    // A field's text is outside text, shown by the one rule; a static text and the status
    // line are the program's.
    const std::string shown =
        s.kind == ItemKind::kEditText && !s.ownText ? text::EscapeOutsideText(s.text) : s.text;
    gtk_label_set_text(GTK_LABEL(slot.inner), Utf8(shown).c_str());
  }
  if (s.kind == ItemKind::kProgressBar && (fresh || s.value != slot.shown.value)) {
    const double fraction = Fraction(s);
    const std::string percent = Percent(fraction);
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(slot.inner), fraction);
    gtk_progress_bar_set_text(GTK_PROGRESS_BAR(slot.inner), percent.c_str());
    // A screen reader reads the bar as a percentage, as the bar shows it.
    gtk_accessible_update_property(GTK_ACCESSIBLE(slot.inner), GTK_ACCESSIBLE_PROPERTY_VALUE_MIN, 0.0,
                                   GTK_ACCESSIBLE_PROPERTY_VALUE_MAX, 100.0,
                                   GTK_ACCESSIBLE_PROPERTY_VALUE_NOW, fraction * 100.0,
                                   GTK_ACCESSIBLE_PROPERTY_VALUE_TEXT, percent.c_str(), -1);
  }
  // Texts are read-only whether active or not: an inactive one keeps the normal text
  // colour (the dialog's model keeps it inactive). A state marker shows its state itself.
  const bool greys = !textual && s.kind != ItemKind::kStateMarker;
  if (greys && (fresh || s.active != slot.shown.active)) gtk_widget_set_sensitive(slot.widget, s.active);
  if (fresh || s.visible != slot.shown.visible) gtk_widget_set_visible(slot.widget, s.visible);
  slot.shown = s;
}

std::optional<std::pair<int, int>> DialogWindow::ItemCenter(int item) const {
  if (item < 0 || item > int(slots_.size())) return std::nullopt;
  GtkWidget* w = item == 0 ? FindClose(GTK_WIDGET(window_)) : slots_[std::size_t(item - 1)].widget;
  if (!w || !gtk_widget_get_mapped(w) || gtk_widget_get_width(w) <= 0) return std::nullopt;
  const graphene_point_t middle = GRAPHENE_POINT_INIT(float(gtk_widget_get_width(w)) / 2,
                                                      float(gtk_widget_get_height(w)) / 2);
  graphene_point_t at;
  if (!gtk_widget_compute_point(w, GTK_WIDGET(window_), &middle, &at)) return std::nullopt;
  return std::pair<int, int>{int(at.x), int(at.y)};
}

}  // namespace plat::ui::gtk

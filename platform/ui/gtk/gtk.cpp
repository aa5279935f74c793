#include "platform/ui/gtk/gtk.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "platform/signals.h"
#include "platform/ui/gtk/layout_report.h"
#include "platform/ui/gtk/widgets.h"
#include "platform/ui/virtual_pace.h"
#include "platform/ui/wait_time.h"
#include "platform/text/translate.h"

namespace plat::ui::gtk {
namespace {

Point Middle(const Rect& r) {
  return Point{SInt16((r.top + r.bottom) / 2), SInt16((r.left + r.right) / 2)};
}

// Runs one iteration of the default main context, blocking for at most `ms` (0: only what
// is ready). A timeout source ends the block, so waiting costs no CPU.
void Iterate(unsigned ms) {
  GMainContext* context = g_main_context_default();
  if (ms == 0) {
    g_main_context_iteration(context, FALSE);
    return;
  }
  GSource* timer = g_timeout_source_new(ms);
  g_source_set_callback(timer, [](gpointer) { return G_SOURCE_REMOVE; }, nullptr, nullptr);
  g_source_attach(timer, context);
  g_main_context_iteration(context, TRUE);
  g_source_destroy(timer);
  g_source_unref(timer);
}

const char* AlertIcon(AlertType type) {
  switch (type) {
    case kAlertStopAlert: return "dialog-error";
    case kAlertCautionAlert: return "dialog-warning";
    default: return "dialog-information";
  }
}

// One alert on the screen, modal to the dialog's window, until it is answered.
class AlertWindow {
 public:
  // `quitting` becomes true when a quitting signal comes; it answers the alert OK.
  AlertWindow(const AlertRequest& alert, GtkWindow* parent, const bool& quitting)
      : hasCancel_(alert.hasCancel), quitting_(quitting) {
    // A screen reader announces a window of the alert role as it opens.
    window_ = GTK_WINDOW(g_object_new(GTK_TYPE_WINDOW, "accessible-role",
                                      GTK_ACCESSIBLE_ROLE_ALERT, nullptr));
    gtk_window_set_modal(window_, TRUE);
    gtk_window_set_resizable(window_, FALSE);
    gtk_window_set_deletable(window_, alert.hasCancel);
    if (parent) {
      gtk_window_set_transient_for(window_, parent);
      gtk_window_set_title(window_, gtk_window_get_title(parent));
    } else if (const char* name = g_get_application_name()) {
      gtk_window_set_title(window_, name);  // an alert before any dialog, as a refusal
    }
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 16);
    for (auto side : {&gtk_widget_set_margin_top, &gtk_widget_set_margin_bottom,
                      &gtk_widget_set_margin_start, &gtk_widget_set_margin_end}) {
      side(box, 16);
    }
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 16);
    GtkWidget* icon = gtk_image_new_from_icon_name(AlertIcon(alert.type));
    gtk_image_set_icon_size(GTK_IMAGE(icon), GTK_ICON_SIZE_LARGE);
    gtk_widget_set_valign(icon, GTK_ALIGN_START);
    gtk_box_append(GTK_BOX(row), icon);
    parts_.push_back({false, "icon", icon});
    GtkWidget* texts = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
    parts_.push_back({false, "text", AddText(texts, alert.text, true)});
    if (!alert.explanation.empty()) {
      parts_.push_back({false, "explanation", AddText(texts, alert.explanation, false)});
    }
    gtk_box_append(GTK_BOX(row), texts);
    gtk_box_append(GTK_BOX(box), row);

    GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    gtk_widget_set_halign(buttons, GTK_ALIGN_END);
    if (alert.hasCancel) {
      parts_.push_back({false, "cancel", AddButton(buttons, _("Cancel"), kAlertStdAlertCancelButton)});
    }
    GtkWidget* ok = AddButton(buttons, _("OK"), kAlertStdAlertOKButton);
    parts_.push_back({false, "ok", ok});
    gtk_widget_add_css_class(ok, "suggested-action");
    gtk_box_append(GTK_BOX(box), buttons);
    gtk_window_set_child(window_, box);
    gtk_window_set_default_widget(window_, ok);
    gtk_window_set_focus(window_, ok);
    gtk_accessible_update_property(GTK_ACCESSIBLE(ok), GTK_ACCESSIBLE_PROPERTY_KEY_SHORTCUTS, "Return", -1);
    // Its message is its name, its explanation its description.
    const std::string name = Utf8(alert.text);
    gtk_accessible_update_property(GTK_ACCESSIBLE(window_), GTK_ACCESSIBLE_PROPERTY_LABEL, name.c_str(), -1);
    if (!alert.explanation.empty()) {
      const std::string description = Utf8(alert.explanation);
      gtk_accessible_update_property(GTK_ACCESSIBLE(window_), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION,
                                     description.c_str(), -1);
    }

    CatchKeys(window_, G_CALLBACK(OnKey), this);
    g_signal_connect(window_, "close-request", G_CALLBACK(OnClose), this);
    report_ = LayoutReport::ForWindow(window_, "alert", [this] { return parts_; });
    gtk_window_present(window_);
  }
  ~AlertWindow() {
    report_.reset();
    gtk_window_destroy(window_);
  }
  AlertWindow(const AlertWindow&) = delete;
  AlertWindow& operator=(const AlertWindow&) = delete;

  // Waits for the answer: 1 OK, 2 Cancel.
  SInt16 Run() {
    while (answer_ == 0 && !quitting_) g_main_context_iteration(g_main_context_default(), TRUE);
    return answer_ != 0 ? answer_ : SInt16(kAlertStdAlertOKButton);
  }

 private:
  static GtkWidget* AddText(GtkWidget* box, const std::string& text, bool main) {
    GtkWidget* label = gtk_label_new(Utf8(text).c_str());
    gtk_label_set_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(label), 48);
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    if (main) gtk_widget_add_css_class(label, "heading");
    gtk_box_append(GTK_BOX(box), label);
    return label;
  }

  GtkWidget* AddButton(GtkWidget* box, const char* label, SInt16 answer) {
    GtkWidget* button = gtk_button_new_with_label(label);
    g_object_set_data(G_OBJECT(button), "flushutil-answer", GINT_TO_POINTER(answer));
    g_signal_connect(button, "clicked", G_CALLBACK(OnButton), this);
    gtk_box_append(GTK_BOX(box), button);
    return button;
  }

  static void OnButton(GtkButton* button, gpointer self) {
    static_cast<AlertWindow*>(self)->answer_ =
        SInt16(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), "flushutil-answer")));
  }

  // Return and Enter answer OK; Esc answers Cancel when there is one. Other keys stay GTK's.
  static gboolean OnKey(GtkEventControllerKey*, guint key, guint, GdkModifierType, gpointer self) {
    auto* a = static_cast<AlertWindow*>(self);
    switch (KeyCharCode(key).value_or(0)) {
      case kReturnCharCode:
      case kEnterCharCode: a->answer_ = kAlertStdAlertOKButton; return TRUE;
      case kEscapeCharCode:
        if (a->hasCancel_) a->answer_ = kAlertStdAlertCancelButton;
        return TRUE;
      default: return FALSE;
    }
  }

  static gboolean OnClose(GtkWindow*, gpointer self) {
    auto* a = static_cast<AlertWindow*>(self);
    if (a->hasCancel_) a->answer_ = kAlertStdAlertCancelButton;
    return TRUE;
  }

  GtkWindow* window_ = nullptr;
  bool hasCancel_ = false;
  const bool& quitting_;
  SInt16 answer_ = 0;
  std::vector<ReportedPart> parts_;        // the icon, the texts and the buttons
  std::unique_ptr<LayoutReport> report_;  // only when the environment asks for one
};

class GtkBackend final : public Backend {
 public:
  GtkBackend() {
    // The signals wake the main context's wait like any other source.
    if (signals::Fd() >= 0) signalWatch_ = g_unix_fd_add(signals::Fd(), G_IO_IN, OnSignal, this);
  }

  ~GtkBackend() override {
    if (signalWatch_ != 0) g_source_remove(signalWatch_);
    windows_.clear();
    // Lets GTK finish the windows' destruction before the display goes.
    while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
  }

  void WindowChanged(WindowRef window, bool gone) override {
    if (gone) {
      dirty_.erase(window);
      windows_.erase(window);
      return;
    }
    Changed(window);
  }

  void ItemChanged(WindowRef window, int, const ItemChange&) override { Changed(window); }

  bool WaitEvent(WindowRef front, clock::Micros deadline, EventRecord* event) override {
    if (!front) return false;
    clock::Clock& clock = clock::Current();
    bool waited = false;
    for (;;) {
      SyncDirty();
      if (quitting_ ? QuitPress(front, event) : TakeEvent(front, event)) {
        pace_.Changed();
        return true;
      }
      const std::optional<int> ms = BlockMs(clock.IsVirtual(), waited, clock.Now(), deadline, pace_);
      if (!ms) return false;
      Iterate(unsigned(*ms));
      waited = true;
    }
  }

  Point MouseRelease(Point down) override {
    if (!release_) return down;
    const Point up = *release_;
    release_.reset();
    return up;
  }

  SInt16 Alert(const AlertRequest& alert) override {
    SyncDirty();
    GtkWindow* parent = nullptr;
    if (WindowRef front = FrontWindow()) {
      if (auto it = windows_.find(front); it != windows_.end()) parent = it->second->Widget();
    }
    if (quitting_) return kAlertStdAlertOKButton;
    AlertWindow shown(alert, parent, quitting_);
    return shown.Run();
  }

 private:
  void Changed(WindowRef window) {
    dirty_.insert(window);
    pace_.Changed();
    SyncDirty();
  }

  // A quitting signal (SIGINT, SIGTERM, SIGHUP): from now on the window's close box is
  // pressed at every tick until the dialog goes, and every alert is answered OK.
  static gboolean OnSignal(gint, GIOCondition, gpointer self) {
    signals::Drain();
    if (signals::TakeQuit()) static_cast<GtkBackend*>(self)->quitting_ = true;
    return G_SOURCE_CONTINUE;
  }

  bool QuitPress(WindowRef front, EventRecord* event) {
    const UInt32 now = TickCount();
    if (lastQuitPress_ == now) return false;
    const Rect box = WindowCloseBox(front);
    if (box.right <= box.left) return false;
    lastQuitPress_ = now;
    inputs_.clear();
    *event = EventRecord{mouseDown, 0, 0, Middle(box), 0};
    release_ = Middle(box);
    return true;
  }

  void SyncDirty() {
    const std::set<WindowRef> dirty = std::move(dirty_);
    dirty_.clear();
    for (WindowRef w : dirty) {
      auto it = windows_.find(w);
      if (it == windows_.end()) {
        if (!WindowVisible(w)) continue;
        auto made = std::make_unique<DialogWindow>(
            w, [this, w](int item) { inputs_.push_back({w, false, unsigned(item)}); },
            [this, w](UInt8 charCode) { inputs_.push_back({w, true, charCode}); });
        it = windows_.emplace(w, std::move(made)).first;
      }
      it->second->Sync();
    }
  }

  // The oldest input on the front window as the dialog's event.
  bool TakeEvent(WindowRef front, EventRecord* event) {
    while (!inputs_.empty()) {
      const Input in = inputs_.front();
      inputs_.pop_front();
      if (in.window != front) continue;
      if (in.key) {
        *event = EventRecord{keyDown, in.value, 0, Point{}, 0};
        return true;
      }
      Point where{};
      if (in.value == 0) {
        const Rect box = WindowCloseBox(front);
        if (box.right <= box.left) continue;
        where = Middle(box);
      } else if (int(in.value) <= ItemCount(front)) {
        const Rect content = WindowContent(front);
        const Point m = Middle(Item(front, int(in.value)).bounds);
        where = Point{SInt16(content.top + m.v), SInt16(content.left + m.h)};
      } else {
        continue;
      }
      *event = EventRecord{mouseDown, 0, 0, where, 0};
      release_ = where;
      return true;
    }
    return false;
  }

  // A press of an item's button (value: the item; 0 the close button) or a key (value: its
  // character code), in the order they came.
  struct Input {
    WindowRef window;
    bool key;
    unsigned value;
  };

  guint signalWatch_ = 0;
  bool quitting_ = false;
  std::optional<UInt32> lastQuitPress_;  // the tick of the last close box a signal pressed
  std::map<WindowRef, std::unique_ptr<DialogWindow>> windows_;
  std::set<WindowRef> dirty_;
  std::deque<Input> inputs_;
  std::optional<Point> release_;
  VirtualPace pace_;  // on the virtual clock
};

}  // namespace

bool DisplayNamed() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

bool OpenDisplay(const std::string& applicationName) {
  static bool named = false;
  static bool opened = false;
  if (opened) return true;
  if (!named) {
    // The program's name gives the windows' class (WM_CLASS on X11, the application ID's
    // default elsewhere); the application's name is what the desktop and AT-SPI show.
    named = true;
    g_set_prgname("flushutil");
    if (!applicationName.empty()) g_set_application_name(applicationName.c_str());
  }
  opened = gtk_init_check();
  return opened;
}

Result<std::unique_ptr<Backend>> MakeGtkBackend(const std::string& applicationName) {
  if (!OpenDisplay(applicationName)) return Failure{_("cannot open a display for the window")};
  return std::unique_ptr<Backend>(std::make_unique<GtkBackend>());
}

}  // namespace plat::ui::gtk

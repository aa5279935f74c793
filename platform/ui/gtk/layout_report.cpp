#include "platform/ui/gtk/layout_report.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>

namespace plat::ui::gtk {
namespace {

constexpr const char* kFolderVariable = "FLUSHUTIL_GTK_LAYOUT";

struct Box {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

std::ostream& operator<<(std::ostream& out, const Box& b) {
  return out << b.x << ' ' << b.y << ' ' << b.width << ' ' << b.height;
}

// The widget's box in the surface's coordinates.
Box SurfaceBox(GtkWidget* widget, GtkWindow* window) {
  graphene_rect_t r;
  if (!gtk_widget_compute_bounds(widget, GTK_WIDGET(window), &r)) return Box{};
  double dx = 0;
  double dy = 0;
  gtk_native_get_surface_transform(GTK_NATIVE(window), &dx, &dy);
  const int left = int(std::lround(r.origin.x + dx));
  const int top = int(std::lround(r.origin.y + dy));
  return Box{left, top, int(std::lround(r.origin.x + dx + r.size.width)) - left,
             int(std::lround(r.origin.y + dy + r.size.height)) - top};
}

int MarginsAcross(GtkWidget* w) {
  return gtk_widget_get_margin_start(w) + gtk_widget_get_margin_end(w);
}
int MarginsDown(GtkWidget* w) {
  return gtk_widget_get_margin_top(w) + gtk_widget_get_margin_bottom(w);
}

// The room the widget was given, as GTK measures what it needs: its allocation (the box its
// style's margins, border and padding take) with the widget's own margins around it.
std::pair<int, int> Given(GtkWidget* w) {
  GtkAllocation a;
  gtk_widget_get_allocation(w, &a);
  return {a.width + MarginsAcross(w), a.height + MarginsDown(w)};
}

// The least width the widget needs at the height it was given, and the least height at its
// width, in the same terms as Given().
std::pair<int, int> Least(GtkWidget* w) {
  const auto [width, height] = Given(w);
  int leastWidth = 0;
  int leastHeight = 0;
  gtk_widget_measure(w, GTK_ORIENTATION_HORIZONTAL, height, &leastWidth, nullptr, nullptr, nullptr);
  gtk_widget_measure(w, GTK_ORIENTATION_VERTICAL, width, &leastHeight, nullptr, nullptr, nullptr);
  return {leastWidth, leastHeight};
}

// The widgets on the screen within `w` (itself included) that were given less room than
// they need, or that show their text shortened with an ellipsis.
int ShortWidgets(GtkWidget* w) {
  if (!gtk_widget_get_mapped(w)) return 0;
  int count = 0;
  const auto [width, height] = Given(w);
  const auto [leastWidth, leastHeight] = Least(w);
  if (width < leastWidth || height < leastHeight) {
    ++count;
  } else if (GTK_IS_LABEL(w) && pango_layout_is_ellipsized(gtk_label_get_layout(GTK_LABEL(w)))) {
    ++count;
  }
  for (GtkWidget* c = gtk_widget_get_first_child(w); c; c = gtk_widget_get_next_sibling(c)) {
    count += ShortWidgets(c);
  }
  return count;
}

}  // namespace

std::string DescribeLayout(GtkWindow* window, const std::vector<ReportedPart>& parts) {
  std::ostringstream out;
  GtkWidget* whole = GTK_WIDGET(window);
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
  int naturalWidth = 0;
  int naturalHeight = 0;
  gtk_widget_measure(whole, GTK_ORIENTATION_HORIZONTAL, -1, nullptr, &naturalWidth, nullptr,
                     nullptr);
  gtk_widget_measure(whole, GTK_ORIENTATION_VERTICAL, naturalWidth, nullptr, &naturalHeight,
                     nullptr, nullptr);
  out << "window " << (surface ? gdk_surface_get_width(surface) : 0) << ' '
      << (surface ? gdk_surface_get_height(surface) : 0) << ' ' << naturalWidth << ' '
      << naturalHeight << ' ' << gtk_widget_get_scale_factor(whole) << '\n';
  if (GtkWidget* body = gtk_window_get_child(window)) {
    Box b = SurfaceBox(body, window);
    b.x -= gtk_widget_get_margin_start(body);
    b.y -= gtk_widget_get_margin_top(body);
    b.width += MarginsAcross(body);
    b.height += MarginsDown(body);
    out << "content " << b << '\n';
  }
  for (const ReportedPart& p : parts) {
    if (!p.widget || !gtk_widget_get_mapped(p.widget)) continue;
    // The least box: what it needs less the room around the box it shows.
    const Box box = SurfaceBox(p.widget, window);
    const auto [width, height] = Given(p.widget);
    const auto [leastWidth, leastHeight] = Least(p.widget);
    out << "part " << (p.head ? "head " : "body ") << p.name << ' ' << box << ' '
        << leastWidth - (width - box.width) << ' ' << leastHeight - (height - box.height) << ' '
        << ShortWidgets(p.widget) << ' ' << (gtk_widget_is_sensitive(p.widget) ? 1 : 0) << '\n';
  }
  return out.str();
}

std::unique_ptr<LayoutReport> LayoutReport::ForWindow(GtkWindow* window, const std::string& name,
                                                      Parts parts) {
  const char* folder = std::getenv(kFolderVariable);
  if (!folder || !*folder) return nullptr;
  return std::unique_ptr<LayoutReport>(
      new LayoutReport(window, std::string(folder) + "/" + name + ".txt", std::move(parts)));
}

LayoutReport::LayoutReport(GtkWindow* window, std::string path, Parts parts)
    : window_(GTK_WINDOW(g_object_ref(window))), path_(std::move(path)), parts_(std::move(parts)) {
  g_signal_connect(window_, "realize", G_CALLBACK(OnRealize), this);
  g_signal_connect(window_, "unrealize", G_CALLBACK(OnUnrealize), this);
  g_signal_connect(window_, "unmap", G_CALLBACK(OnUnmap), this);
  if (gtk_widget_get_realized(GTK_WIDGET(window_))) Follow();
}

LayoutReport::~LayoutReport() {
  Unfollow();
  g_signal_handlers_disconnect_by_data(window_, this);
  g_object_unref(window_);
  Hidden();
}

void LayoutReport::Follow() {
  Unfollow();
  GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window_));
  if (!clock) return;
  clock_ = GDK_FRAME_CLOCK(g_object_ref(clock));
  g_signal_connect(clock_, "after-paint", G_CALLBACK(OnPainted), this);
}

void LayoutReport::Unfollow() {
  if (!clock_) return;
  g_signal_handlers_disconnect_by_data(clock_, this);
  g_object_unref(clock_);
  clock_ = nullptr;
}

void LayoutReport::Write() {
  if (!gtk_widget_get_mapped(GTK_WIDGET(window_))) return;
  std::string text = DescribeLayout(window_, parts_());
  if (text == shown_) return;
  Append(text + "end\n");
  shown_ = std::move(text);
}

void LayoutReport::Hidden() {
  if (shown_.empty()) return;
  Append("hidden\n");
  shown_.clear();
}

// One write per record, so that a reader sees it whole or (at the end) cut short.
void LayoutReport::Append(const std::string& text) {
  std::ofstream(path_, std::ios::binary | std::ios::app)
      .write(text.data(), std::streamsize(text.size()));
}

void LayoutReport::OnRealize(GtkWidget*, gpointer self) {
  static_cast<LayoutReport*>(self)->Follow();
}
void LayoutReport::OnUnrealize(GtkWidget*, gpointer self) {
  static_cast<LayoutReport*>(self)->Unfollow();
}
void LayoutReport::OnUnmap(GtkWidget*, gpointer self) {
  static_cast<LayoutReport*>(self)->Hidden();
}
void LayoutReport::OnPainted(GdkFrameClock*, gpointer self) {
  static_cast<LayoutReport*>(self)->Write();
}

}  // namespace plat::ui::gtk

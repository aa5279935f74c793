// What a window of the backend has laid out, logged for the tests that check the layout at
// other fonts and scales from the real program. Only when the environment variable
// FLUSHUTIL_GTK_LAYOUT names a folder: each reported window then appends to FOLDER/NAME.txt
// every layout it takes (after the frame that shows it; a frame that lays it out as before
// adds nothing), and the line "hidden" when it is unmapped or goes. Without the variable
// nothing is measured or written.
//
// One layout, in the window's logical pixels, the origin at the top left of its surface:
//   window WIDTH HEIGHT NATURAL_WIDTH NATURAL_HEIGHT SCALE
//       the surface's size; the size GTK measures the window needs; the device scale factor
//   content X Y WIDTH HEIGHT
//       the area under the title bar that holds the window's body, its margins included
//   part head|body NAME X Y WIDTH HEIGHT MIN_WIDTH MIN_HEIGHT SHORT ACTIVE
//       one line per part on the screen (mapped), in the title bar or in the body: its box;
//       the least width it needs at its height and the least height at its width; how many
//       widgets within it (itself included) got less than that or show their text shortened;
//       1 when it is sensitive
//   end
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plat::ui::gtk {

struct ReportedPart {
  bool head = false;  // in the title bar
  std::string name;   // without spaces
  GtkWidget* widget = nullptr;
};

// The report's text for `window` as it is laid out now; only the parts on the screen.
std::string DescribeLayout(GtkWindow* window, const std::vector<ReportedPart>& parts);

class LayoutReport {
 public:
  // The parts of the window, asked for at each frame (a dialog gains items as it syncs).
  using Parts = std::function<std::vector<ReportedPart>()>;

  // Reports `window` as `name` when the environment names a folder; null otherwise.
  static std::unique_ptr<LayoutReport> ForWindow(GtkWindow* window, const std::string& name,
                                                 Parts parts);
  ~LayoutReport();
  LayoutReport(const LayoutReport&) = delete;
  LayoutReport& operator=(const LayoutReport&) = delete;

 private:
  LayoutReport(GtkWindow* window, std::string path, Parts parts);
  void Follow();  // the window's frame clock, once it is realized
  void Unfollow();
  void Write();
  void Hidden();
  void Append(const std::string& text);
  static void OnRealize(GtkWidget*, gpointer self);
  static void OnUnrealize(GtkWidget*, gpointer self);
  static void OnUnmap(GtkWidget*, gpointer self);
  static void OnPainted(GdkFrameClock*, gpointer self);

  GtkWindow* window_;  // a reference held until the report ends
  std::string path_;
  Parts parts_;
  GdkFrameClock* clock_ = nullptr;
  std::string shown_;  // the last layout written; empty while the window is not shown
};

}  // namespace plat::ui::gtk

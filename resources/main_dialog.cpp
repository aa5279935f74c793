// The main dialog's template, as the program's resource file holds it.
#include "resources/resource_file.h"

#include "platform/dialogs/templates.h"
#include "ui/dialog_items.h"

namespace flushutil::resources {
namespace {

using plat::ui::ItemKind;
using plat::dlg::DialogTemplate;
using plat::dlg::ItemTemplate;

constexpr Rect R(SInt16 top, SInt16 left, SInt16 bottom, SInt16 right) {
  return Rect{top, left, bottom, right};
}

ItemTemplate Button(Rect r, bool active) { return {ItemKind::kPushButton, r, true, active, {}, 0, 0, 1, {}}; }
ItemTemplate Marker(Rect r) { return {ItemKind::kStateMarker, r, true, true, {}, 0, 0, 1, {}}; }
ItemTemplate Text(Rect r, bool visible) { return {ItemKind::kStaticText, r, visible, true, {}, 0, 0, 0, {}}; }
ItemTemplate Field(Rect r) { return {ItemKind::kEditText, r, false, true, {}, 0, 0, 0, {}}; }
ItemTemplate Bar(Rect r) { return {ItemKind::kProgressBar, r, false, true, {}, 0, 0, 100, {}}; }

// The main dialog, 460 by 320 pixels. The three state markers run along the top with the
// three fixed texts under them; the instruction text (item 10) and the running layout
// (items 11 to 23) share the middle; the buttons sit at the bottom, the default item (1)
// on the right. Labels (11, 13, ... 22) start narrow: the dialog code widens each to its
// text, to the right, and the value column at x = 200 leaves them 176 pixels (about 25
// characters of the system font's metrics, platform/quickdraw.h).
DialogTemplate MainDialog() {
  DialogTemplate t;
  t.bounds = R(80, 100, 400, 560);
  t.closeBox = true;
  t.items = {
      Button(R(286, 350, 306, 440), true),   // 1 quit / done (default item)
      Button(R(286, 240, 306, 330), false),  // 2 update (active only when asked to confirm)
      Button(R(286, 20, 306, 130), true),    // 3 start / back
      Marker(R(12, 20, 30, 150)),            // 4 READY marker
      Marker(R(12, 165, 30, 295)),           // 5 RUNNING marker
      Marker(R(12, 310, 30, 440)),           // 6 FINISHED marker
      Text(R(40, 20, 56, 440), true),        // 7 fixed text
      Text(R(58, 20, 74, 440), true),        // 8 fixed text
      Text(R(76, 20, 92, 440), true),        // 9 fixed text
      Text(R(100, 20, 276, 440), true),      // 10 instructions / closing text (11 lines)
      Text(R(106, 20, 122, 24), false),      // 11 label: model
      Field(R(104, 200, 124, 440)),          // 12 model
      Text(R(132, 20, 148, 24), false),      // 13 label: current version
      Field(R(130, 200, 150, 440)),          // 14 current version
      Text(R(158, 20, 174, 24), false),      // 15 label: new version
      Field(R(156, 200, 176, 440)),          // 16 new version
      Text(R(186, 20, 202, 24), false),      // 17 label: transfer
      Bar(R(186, 200, 200, 440)),            // 18 transfer progress
      Text(R(212, 20, 228, 24), false),      // 19 label: rewrite
      Bar(R(212, 200, 226, 440)),            // 20 rewrite progress
      Text(R(256, 20, 272, 24), false),      // 21 label beside the status line
      Text(R(232, 20, 248, 24), false),      // 22 note under the bars
      Field(R(254, 80, 274, 440)),           // 23 status line
  };
  return t;
}

}  // namespace

void AddMainDialog() { plat::dlg::AddTemplate(ui::kMainDialogID, MainDialog()); }

}  // namespace flushutil::resources

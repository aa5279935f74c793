// Reporting of what a user sees change: to the UI backend, and as the transcript's
// "window" and "item" events. Changes of an invisible window are not reported one by one:
// showing the window reports the whole dialog as it then is.
#include <nlohmann/json.hpp>

#include "platform/dialogs/model.h"
#include "platform/transcript.h"

namespace plat::dlg {
namespace {

nlohmann::json RectJson(const Rect& r) { return nlohmann::json::array({r.top, r.left, r.bottom, r.right}); }

// The transcript fields of an item change; bounds are for the backend only.
nlohmann::json ItemFields(int item, const ui::ItemChange& change) {
  nlohmann::json f = nlohmann::json::object();
  f["item"] = item;
  if (change.visible) f["visible"] = *change.visible;
  if (change.active) f["active"] = *change.active;
  if (change.title) f["title"] = transcript::LatinText(*change.title);
  if (change.text) f["text"] = transcript::LatinText(*change.text);
  if (change.value) f["value"] = *change.value;
  return f;
}

bool HasTranscriptFields(const ui::ItemChange& c) {
  return c.visible || c.active || c.title || c.text || c.value;
}

// Everything a user sees of an item, as one change.
ui::ItemChange Whole(const Control& c) {
  const ui::ItemState s = c.State();
  ui::ItemChange change;
  change.visible = s.visible;
  change.active = s.active;
  switch (s.kind) {
    case ui::ItemKind::kStaticText:
    case ui::ItemKind::kEditText: change.text = s.text; break;
    case ui::ItemKind::kProgressBar: change.value = s.value; break;
    case ui::ItemKind::kCheckBox:
    case ui::ItemKind::kRadioButton:
    case ui::ItemKind::kPopup:
      change.title = s.title;
      change.value = s.value;
      break;
    case ui::ItemKind::kPushButton:
    case ui::ItemKind::kStateMarker: change.title = s.title; break;
    case ui::ItemKind::kUser: break;
  }
  return change;
}

}  // namespace

void ReportWindow(Window& w, bool gone, std::optional<bool> visible, std::optional<std::string> title,
                  std::optional<Rect> bounds) {
  if (transcript::IsOpen()) {
    nlohmann::json f = nlohmann::json::object();
    if (visible) f["visible"] = *visible;
    if (title) f["title"] = transcript::LatinText(*title);
    if (bounds) f["bounds"] = RectJson(*bounds);
    transcript::Write("window", std::move(f));
  }
  ui::Current().WindowChanged(ToRef(&w), gone);
}

void ReportItem(Control& c, const ui::ItemChange& change) {
  if (!c.owner || !c.owner->visible || change.Empty()) return;
  if (transcript::IsOpen() && HasTranscriptFields(change)) {
    transcript::Write("item", ItemFields(c.item, change));
  }
  ui::Current().ItemChanged(ToRef(c.owner), c.item, change);
}

void ReportShown(Window& w) {
  if (transcript::IsOpen()) {
    nlohmann::json f = nlohmann::json::object();
    f["visible"] = true;
    f["title"] = transcript::LatinText(w.title);
    f["bounds"] = RectJson(w.content);
    transcript::Write("window", std::move(f));
    for (int n = 1; n <= int(w.items.size()); ++n) {
      if (const Control* c = w.ControlAt(n)) transcript::Write("item", ItemFields(n, Whole(*c)));
    }
  }
  ui::Current().WindowChanged(ToRef(&w), false);
}

}  // namespace plat::dlg

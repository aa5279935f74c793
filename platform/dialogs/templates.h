// Dialog templates: the window and its item list, as GetNewDialog builds them. The
// program hands its own to the Dialog Manager at start-up, with its resource file
// (resources/); tests may add templates of their own.
#pragma once

#include <string>
#include <vector>

#include "platform/mactypes.h"
#include "platform/ui/ui.h"

namespace plat::dlg {

struct ItemTemplate {
  ui::ItemKind kind = ui::ItemKind::kUser;
  Rect rect{};  // window-local
  bool visible = true;
  bool active = true;
  std::string title;  // buttons, markers, check boxes, popups
  SInt16 value = 0;
  SInt16 minimum = 0;
  SInt16 maximum = 0;
  std::vector<UInt32> menuRefCons;  // popups: one reference constant per menu item
};

struct DialogTemplate {
  Rect bounds{};  // the content rectangle, global coordinates
  bool closeBox = true;
  std::string title;
  std::vector<ItemTemplate> items;  // item n is items[n - 1]
};

// The template with that ID; null when there is none.
const DialogTemplate* FindTemplate(SInt16 id);
// Adds or replaces a template.
void AddTemplate(SInt16 id, DialogTemplate t);

}  // namespace plat::dlg

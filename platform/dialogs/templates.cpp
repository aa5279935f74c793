/*
 * Keeps the dialog templates in one static map keyed by ID; FindTemplate returns a pointer into
 * it, and AddTemplate replaces any entry under that ID.
 */
#include "platform/dialogs/templates.h"

#include <map>
#include <utility>

namespace plat::dlg {
namespace {

std::map<SInt16, DialogTemplate>& Templates() {
  static std::map<SInt16, DialogTemplate> templates;
  return templates;
}

}  // namespace

const DialogTemplate* FindTemplate(SInt16 id) {
  auto& all = Templates();
  const auto it = all.find(id);
  return it == all.end() ? nullptr : &it->second;
}

void AddTemplate(SInt16 id, DialogTemplate t) { Templates()[id] = std::move(t); }

}  // namespace plat::dlg

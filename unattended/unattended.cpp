#include "unattended/unattended.h"

#include "platform/ui/ui.h"
#include "ui/dialog_items.h"

namespace flushutil::unattended {
namespace {

constexpr plat::ui::DialogUser::Printed kPrinted[] = {
    {ui::kItemModel, "model", false},
    {ui::kItemCurrentVersion, "printer version", false},
    {ui::kItemNewVersion, "file version", false},
    {ui::kItemSendBar, "transfer", true},
    {ui::kItemFlushBar, "rewrite", true},
    {ui::kItemStatus, "status", false},
};

// An item a person could press now: shown and active.
bool Pressable(WindowRef w, int item) {
  const plat::ui::ItemState s = plat::ui::Item(w, item);
  return s.visible && s.active;
}

}  // namespace

std::span<const plat::ui::DialogUser::Printed> User::PrintedItems() const {
  return kPrinted;
}

// READY, the question before the rewrite, or finished.
bool User::AtRest(WindowRef w) const {
  return Pressable(w, ui::kItemMarkReady) || Pressable(w, ui::kItemUpdate) ||
         Pressable(w, ui::kItemMarkFinished);
}

int User::NextPress(WindowRef w) {
  if (!policy_.confirm) return 0;
  if (!started_ && Pressable(w, ui::kItemMarkReady) && Pressable(w, ui::kItemStart)) {
    started_ = true;
    return ui::kItemStart;
  }
  if (Pressable(w, ui::kItemUpdate)) return ui::kItemUpdate;
  return 0;
}

}  // namespace flushutil::unattended

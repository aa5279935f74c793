#include "unattended/unattended.h"

#include "platform/run_end.h"
#include "platform/ui/ui.h"
#include "unattended/end_state.h"
#include "ui/dialog_items.h"

#include <string>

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

namespace {

// Whether the policy confirms a file whose version compares to the printer's as `c`.
bool Allows(const Policy& policy, int c) {
  return c > 0 || (c == 0 && policy.allowReinstall) || (c < 0 && policy.allowOlder);
}

}  // namespace

bool Confirms(const Policy& policy, std::string_view printerVersion, std::string_view fileVersion) {
  return Allows(policy, CompareVersions(fileVersion, printerVersion));
}

Decision Decide(const Policy& policy, bool inUpdateMode, std::string_view printerVersion,
                std::string_view fileVersion) {
  if (inUpdateMode) return {true, "in-update-mode"};
  if (printerVersion.empty() || fileVersion.empty()) return {true, "version-unknown"};
  const int c = CompareVersions(fileVersion, printerVersion);
  const char* reason = c > 0 ? "newer-version" : c == 0 ? "same-version" : "older-version";
  return {Allows(policy, c), reason};
}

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
  if (Pressable(w, ui::kItemUpdate) && !declined_) {
    // A printer waiting in update mode is never up to date, whatever versions it reports:
    // only the rewrite brings it back. Without both versions shown there is nothing to
    // compare: confirm, as before.
    const std::string printer = plat::ui::Item(w, ui::kItemCurrentVersion).text;
    const std::string file = plat::ui::Item(w, ui::kItemNewVersion).text;
    const Decision decision = Decide(policy_, End().foundInUpdateMode, printer, file);
    if (decision.update) return ui::kItemUpdate;
    // Nothing to do: back to READY as a person would, then quit; nothing is sent.
    declined_ = true;
    plat::run_end::NoteSkipped(decision.reason);
    return ui::kItemStart;
  }
  return 0;
}

}  // namespace flushutil::unattended

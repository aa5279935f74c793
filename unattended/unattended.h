// The program's stand-in for a person at its dialog, used by the headless user interface:
// it knows the dialog as a person would, by the items of the one table of dialog facts
// (ui/dialog_items.h). Without --yes it only reads (what to print, when the dialog waits
// for its user); with --yes it also acts as the unattended user: start, confirm when asked,
// and leave the rest (OK every alert, quit at the end) to the headless backend.
#pragma once

#include <memory>
#include <string_view>

#include "platform/ui/dialog_user.h"

namespace flushutil::unattended {

// What the unattended user is allowed to do. New choices (such as when to decline an
// update) are fields here and rules in User::NextPress.
struct Policy {
  bool confirm = false;         // --yes: start the update and confirm it when asked...
  bool allowReinstall = false;  // ...also when the file's version is the printer's
  bool allowOlder = false;      // ...also when the file's version is older
};

// Whether the policy confirms an update from `printerVersion` to `fileVersion`: a newer
// file always; an equal or older one only when allowed (CompareVersions, end_state.h).
bool Confirms(const Policy& policy, std::string_view printerVersion, std::string_view fileVersion);

// Whether --yes would update a printer, and the stable word that says why: "in-update-mode"
// (a printer found waiting in update mode is always updated), "version-unknown" (a version
// is missing: nothing to compare, so it is updated), else the comparison of the file's
// version with the printer's, "newer-version", "same-version" or "older-version" (the last
// two update only when the policy allows them). `confirm` is not looked at: the answer is
// what the policy would do once asked.
struct Decision {
  bool update = false;
  const char* reason = "";
};
Decision Decide(const Policy& policy, bool inUpdateMode, std::string_view printerVersion,
                std::string_view fileVersion);

class User final : public plat::ui::DialogUser {
 public:
  explicit User(Policy policy) : policy_(policy) {}

  std::span<const Printed> PrintedItems() const override;
  bool AtRest(WindowRef dialog) const override;
  int NextPress(WindowRef dialog) override;

 private:
  Policy policy_;
  bool started_ = false;  // Start is pressed once: after a failure the run ends at rest
  bool declined_ = false;  // the policy declined the update: Back once, then quit
};

}  // namespace flushutil::unattended

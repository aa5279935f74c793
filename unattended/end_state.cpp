#include "unattended/end_state.h"

#include <vector>

#include "core/ut_rec.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/run_end.h"
#include "toolbox/kstr.h"

namespace flushutil::unattended {
namespace {

// The device ID's status while the printer waits in its update mode.
constexpr std::string_view kUpdateModeStatus = "80";

EndState& State() {
  static EndState state;
  return state;
}

std::optional<std::string> Text(const unsigned char* pascal) {
  if (pascal[0] == 0) return std::nullopt;
  return KStr::kPToString(pascal);
}

void Note(WindowRef dialog) {
  const auto* rec = reinterpret_cast<const UT_REC*>(GetWRefCon(dialog));
  if (!rec) return;
  EndState& s = State();
  if (rec->inUpdateMode || (rec->step >= STEP_WAIT_UPDATE_MODE && rec->step <= STEP_DONE))
    s.modeShifted = true;
  if (rec->state == STATE_FINISHED) s.finished = true;
  // Identified and waiting for the confirmation: the status is the one the printer
  // answered before anything was sent to it.
  if (rec->state == STATE_RUNNING && rec->step == STEP_CONFIRM)
    s.foundInUpdateMode = KStr::kPToString(rec->devStatus) == kUpdateModeStatus;
  s.fileVersion = Text(rec->romVersion);
  // Once the file is loaded its place is known: the end of the run names it without
  // loading the file again.
  if (s.fileVersion && !s.file) s.file = plat::files::PathOf(rec->romFileSpec);
  if (auto model = Text(rec->devModel)) {
    s.model = model;
    s.printerVersion = Text(rec->devVersion);
  }
  if (auto serial = Text(rec->serialNumber)) s.serial = serial;
}

std::vector<std::string_view> Parts(std::string_view v) {
  std::vector<std::string_view> out;
  for (;;) {
    const auto dot = v.find('.');
    out.push_back(v.substr(0, dot));
    if (dot == std::string_view::npos) return out;
    v.remove_prefix(dot + 1);
  }
}

bool Digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

int ComparePart(std::string_view a, std::string_view b) {
  if (Digits(a) && Digits(b)) {
    // As numbers of any length: without leading zeros, the longer is the larger.
    while (a.size() > 1 && a.front() == '0') a.remove_prefix(1);
    while (b.size() > 1 && b.front() == '0') b.remove_prefix(1);
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  }
  const int c = a.compare(b);  // char_traits<char>::compare is unsigned byte order
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

}  // namespace

void WatchRecord() { plat::run_end::WatchDialog(Note); }

const EndState& End() { return State(); }

int CompareVersions(std::string_view a, std::string_view b) {
  const auto pa = Parts(a), pb = Parts(b);
  for (std::size_t i = 0; i < pa.size() && i < pb.size(); ++i)
    if (const int c = ComparePart(pa[i], pb[i])) return c;
  return pa.size() < pb.size() ? -1 : pa.size() > pb.size() ? 1 : 0;
}

}  // namespace flushutil::unattended

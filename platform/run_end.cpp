#include "platform/run_end.h"

#include <cstring>

#include "platform/signals.h"
#include "platform/text/translate.h"

namespace plat::run_end {
namespace {

bool skipped = false;

std::string& Reason() {
  static std::string reason;
  return reason;
}

std::string& LatestCause() {
  static std::string cause;
  return cause;
}

std::string& UsbKind() {
  static std::string kind;
  return kind;
}

// A cause noted since the last USB failure: the backend's own words for the failure the
// filter is about to see.
bool freshCause = false;
// The latest cause is a USB failure's, which a later success overcomes.
bool usbCause = false;

std::function<void(WindowRef)>& Watcher() {
  static std::function<void(WindowRef)> watcher;
  return watcher;
}

}  // namespace

bool Interrupted() { return signals::QuitAsked(); }

void NoteSkipped(std::string reason) {
  skipped = true;
  Reason() = std::move(reason);
}
bool Skipped() { return skipped; }
std::string SkipReason() { return Reason(); }

void NoteCause(std::string cause) {
  LatestCause() = std::move(cause);
  freshCause = true;
  usbCause = false;
  // A USB failure before it is not what this cause is about; a failure that this cause
  // explains names its kind right after (NoteUsbFailure).
  UsbKind().clear();
}

void NoteUsbFailure(std::string_view kind, std::string words) {
  UsbKind() = std::string(kind);
  if (!freshCause) LatestCause() = std::move(words);
  freshCause = false;
  usbCause = true;
}

void NoteUsbSuccess() {
  freshCause = false;
  if (!usbCause) return;
  usbCause = false;
  LatestCause().clear();
  UsbKind().clear();
}

std::string LastUsbFailureKind() { return UsbKind(); }

void NoteErrno(std::string_view what, int error) {
  const char* text = ::strerrordesc_np(error);
  const char* name = ::strerrorname_np(error);
  // The system's description of the error is in English, as the C library gives it; its
  // name (ENOENT) is what a person looks up.
  // TRANSLATORS: what could not be done, the C library's description of the error, then
  // the error's name (ENOENT).
  NoteCause(text::Format(_("%s: %s (%s)"), std::string(what).c_str(), text ? text : "unknown error",
                         name ? name : ("errno " + std::to_string(error)).c_str()));
}

std::string LastCause() { return LatestCause(); }

void WatchDialog(std::function<void(WindowRef)> watcher) { Watcher() = std::move(watcher); }

void DialogMoved(WindowRef dialog) {
  if (Watcher() && dialog) Watcher()(dialog);
}

}  // namespace plat::run_end

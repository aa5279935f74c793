#include "platform/run_end.h"

#include <cstring>

#include "platform/signals.h"

namespace plat::run_end {
namespace {

bool skipped = false;

std::string& LatestCause() {
  static std::string cause;
  return cause;
}

std::function<void(WindowRef)>& Watcher() {
  static std::function<void(WindowRef)> watcher;
  return watcher;
}

}  // namespace

bool Interrupted() { return signals::QuitAsked(); }

void NoteSkipped() { skipped = true; }
bool Skipped() { return skipped; }

void NoteCause(std::string cause) { LatestCause() = std::move(cause); }

void NoteErrno(std::string_view what, int error) {
  const char* text = ::strerrordesc_np(error);
  const char* name = ::strerrorname_np(error);
  std::string cause(what);
  cause += ": ";
  cause += text ? text : "unknown error";
  cause += " (";
  cause += name ? std::string(name) : "errno " + std::to_string(error);
  cause += ')';
  NoteCause(std::move(cause));
}

std::string LastCause() { return LatestCause(); }

void WatchDialog(std::function<void(WindowRef)> watcher) { Watcher() = std::move(watcher); }

void DialogMoved(WindowRef dialog) {
  if (Watcher() && dialog) Watcher()(dialog);
}

}  // namespace plat::run_end

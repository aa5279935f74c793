// The backend in use and the small queues shared between the backend and the services
// that consult it.
#include "platform/ui/ui.h"

#include <deque>
#include <utility>

namespace plat::ui {
namespace {

std::unique_ptr<Backend>& Installed() {
  static std::unique_ptr<Backend> backend = MakeNullBackend();
  return backend;
}

std::deque<FileChoice>& Choices() {
  static std::deque<FileChoice> choices;
  return choices;
}

}  // namespace

const char* AlertTypeName(AlertType type) {
  switch (type) {
    case kAlertStopAlert: return "stop";
    case kAlertNoteAlert: return "note";
    case kAlertCautionAlert: return "caution";
    default: return "plain";
  }
}

Backend& Current() { return *Installed(); }

std::unique_ptr<Backend> Use(std::unique_ptr<Backend> backend) {
  if (!backend) backend = MakeNullBackend();
  return std::exchange(Installed(), std::move(backend));
}

void PushChosenFile(FileChoice choice) { Choices().push_back(std::move(choice)); }

std::optional<FileChoice> NextChosenFile() {
  auto& q = Choices();
  if (q.empty()) return std::nullopt;
  FileChoice next = std::move(q.front());
  q.pop_front();
  return next;
}

}  // namespace plat::ui

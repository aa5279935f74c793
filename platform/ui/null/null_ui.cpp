// The null backend: the whole seam at a glance. It shows nothing, has no user and so no
// events, and answers every alert with its default button, OK.
#include "platform/ui/ui.h"

namespace plat::ui {
namespace {

class NullBackend final : public Backend {
 public:
  void WindowChanged(WindowRef, bool) override {}
  void ItemChanged(WindowRef, int, const ItemChange&) override {}
  bool WaitEvent(WindowRef, clock::Micros, EventRecord*) override { return false; }
  Point MouseRelease(Point down) override { return down; }
  SInt16 Alert(const AlertRequest&) override { return kAlertStdAlertOKButton; }
};

}  // namespace

std::unique_ptr<Backend> MakeNullBackend() { return std::make_unique<NullBackend>(); }

}  // namespace plat::ui

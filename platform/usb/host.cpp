/*
 * Holds the process-wide installed USB host and supplies a backend with no devices. CurrentHost
 * and UseHost share one slot; UseHost swaps in the new backend and hands back the old one, so that
 * a test can put it back.
 */
#include "platform/usb/host.h"

#include <utility>

#include "platform/iokit.h"

namespace plat::usb {
namespace {

std::unique_ptr<Host>& Installed() {
  // Function-local, so the slot exists on first use whatever the order of static initialisation.
  static std::unique_ptr<Host> host;
  return host;
}

class NullHost final : public Host {
 public:
  std::vector<DeviceInfo> ListDevices() override { return {}; }
  IOReturn Open(DeviceId, bool, Handle*) override { return kIOReturnNoDevice; }
  void Close(Handle) override {}
  IOReturn ClaimInterface(Handle, UInt8) override { return kIOReturnNoDevice; }
  void ReleaseInterface(Handle, UInt8) override {}
  IOReturn SetAltSetting(Handle, UInt8, UInt8) override { return kIOReturnNoDevice; }
  IOReturn Control(Handle, const Setup&, void*, UInt32* transferred, UInt32) override {
    // Zeroed because the seam promises a count of 0 on every failure.
    if (transferred) *transferred = 0;
    return kIOReturnNoDevice;
  }
  IOReturn SubmitBulkOut(Handle, UInt8, const void*, UInt32, UInt32, UInt32, Completion) override {
    return kIOReturnNoDevice;
  }
  // Nothing is ever queued, so no completion can run and there is nothing to wait for.
  bool HandleEvents(Handle) override { return false; }
};

}  // namespace

Host* CurrentHost() { return Installed().get(); }

std::unique_ptr<Host> UseHost(std::unique_ptr<Host> host) {
  return std::exchange(Installed(), std::move(host));
}

std::unique_ptr<Host> MakeNullHost() { return std::make_unique<NullHost>(); }

}  // namespace plat::usb

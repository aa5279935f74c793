// A USB host with printers on it, from either backend: the simulated printers, or libusb
// over printers emulated with umockdev (which behave as the simulated ones do). Tests
// drive the host through the seam and look at what each printer went through.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/usb/host.h"
#include "platform/usb/libusb/libusb_host.h"
#include "sim/sim_host.h"
#include "sim/printer.h"
#include "tests/platform/usb/libusb/emulated_bus.h"
#include "platform/usb/vendor.h"

enum class Backend { Simulated, Libusb };

inline std::string BackendName(Backend b) { return b == Backend::Simulated ? "Simulated" : "Libusb"; }

class HostFixture {
 public:
  // Starts a host of `backend` with `printers` on its bus, in this order. On the emulated
  // bus, `emulate` may set what only a real bus has (a kernel driver, the address).
  void Start(Backend backend, const std::vector<sim::PrinterConfig>& printers,
             const std::function<void(emu::PrinterSpec&)>& emulate = {}) {
    backend_ = backend;
    previousClock_ = plat::clock::Use(plat::clock::MakeRealClock());
    if (backend == Backend::Simulated) {
      sim::Scenario scenario;
      scenario.link.bytesPerSecond = 0;  // as fast as the emulated link
      scenario.printers = printers;
      auto host = plat::usb::MakeSimHost(std::move(scenario));
      sim_ = host.get();
      host_ = std::move(host);
      return;
    }
    // The testbed comes before libusb and before any thread.
    bus_ = emu::Bus::Create();
    if (!bus_) std::_Exit(emu::kSkipExit);  // no umockdev: CTest reports the test skipped
    for (std::size_t i = 0; i < printers.size(); ++i) {
      emu::PrinterSpec spec;
      spec.printer = printers[i];
      spec.address = std::uint8_t(2 + i);
      if (emulate) emulate(spec);
      bus_->Add(spec);
    }
    auto host = plat::usb::MakeLibusbHost();
    ASSERT_TRUE(host) << host.error();
    host_ = std::move(*host);
  }

  // Installs the host as the platform's, for the IOKit stand-in above it.
  void Install() {
    installed_ = host_.get();
    plat::usb::UseHost(std::move(host_));
  }

  void Stop() {
    if (installed_) plat::usb::UseHost(nullptr);
    installed_ = nullptr;
    host_.reset();
    bus_.reset();
    if (previousClock_) plat::clock::Use(std::move(previousClock_));
  }

  plat::usb::Host& host() { return installed_ ? *installed_ : *host_; }
  emu::Bus* bus() { return bus_.get(); }

  // The devices of the family's vendor, in the order the host lists them.
  std::vector<plat::usb::DeviceInfo> Printers() {
    std::vector<plat::usb::DeviceInfo> out;
    for (auto& d : host().ListDevices())
      if (d.vendor == kPrinterVendorID) out.push_back(std::move(d));
    return out;
  }

  // What printer `index` has taken of the firmware data, and its status now.
  std::uint64_t Received(std::size_t index) {
    return sim_ ? sim_->Printer(index).received() : bus_->State(index).received;
  }
  std::string ReceivedSha256(std::size_t index) {
    return sim_ ? sim_->Printer(index).ReceivedSha256() : bus_->State(index).sha256;
  }

 private:
  Backend backend_ = Backend::Simulated;
  std::unique_ptr<plat::clock::Clock> previousClock_;
  std::unique_ptr<emu::Bus> bus_;
  std::unique_ptr<plat::usb::Host> host_;
  plat::usb::Host* installed_ = nullptr;
  plat::usb::SimHost* sim_ = nullptr;
};

// A printer of the family with product 0x0107 and the serial number `serial`.
inline sim::PrinterConfig PrinterWith(const std::string& serial, const std::string& status = "10") {
  sim::PrinterConfig p;
  p.product = 0x0107;
  p.serial = serial;
  p.model = "Model A1";
  p.description = "Desk Printer A1";
  p.version = "1.20";
  p.status = status;
  p.interfaces = sim::DefaultInterfaces();
  return p;
}

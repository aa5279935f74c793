// The process's entry: the platform's services, started from the start-up table, and the
// system, run in their fixed order.
#include <optional>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "platform/boot/backends.h"
#include "platform/boot/run.h"
#include "platform/startup.h"
#include "platform/transcript.h"
#include "platform/ui/ui.h"
#include "platform/usb/host.h"
#include "resources/resource_file.h"
#include "platform/boot/list.h"

#ifndef FLUSHUTIL_VERSION
#define FLUSHUTIL_VERSION "0"
#endif

int main(int argc, char* argv[]) {
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
  flushutil::resources::OpenApplicationFile();
  // One setup for the whole start-up, made from the options once they are read.
  std::optional<plat::boot::Setup> setup;
  auto setupFor = [&setup](const plat::Options& options) -> plat::boot::Setup& {
    if (!setup) setup.emplace(options);
    return *setup;
  };
  plat::boot::Services services;
  for (const std::string_view service : plat::boot::ServiceOrder()) {
    services.starts.push_back([&setupFor, service](const plat::Options& options) {
      return plat::boot::StartService(service, setupFor(options));
    });
  }
  services.runSystem = [&] {
    flushutil::main(argc, argv);
    // The dialog is gone: the user interface gives the terminal back before anything is
    // printed after the run.
    plat::ui::Use(nullptr);
  };
  // --list needs only the clock and the USB host.
  services.list = [&setupFor](const plat::Options& options, std::FILE* out, std::FILE* err) {
    for (const std::string_view service : {"clock", "usb"}) {
      if (const auto started = plat::boot::StartService(service, setupFor(options)); !started) {
        std::fprintf(err, "flushutil: %s\n", started.error().c_str());
        return 2;
      }
    }
    return plat::usb::WritePrinterList(plat::usb::ListPrinters(*plat::usb::CurrentHost()), out);
  };
  services.stopAlertShown = plat::StopAlertShown;
  services.writeExit = plat::transcript::WriteExit;
  services.version = FLUSHUTIL_VERSION;
  return plat::boot::Run(args, services, stdout, stderr);
}

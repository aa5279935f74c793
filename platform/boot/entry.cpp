// The process's entry: the platform's services and the system, run in their fixed order.
#include <string_view>
#include <vector>

#include "app/app.h"
#include "platform/boot/run.h"
#include "platform/startup.h"
#include "platform/transcript.h"
#include "platform/usb/libusb/libusb_host.h"
#include "platform/usb/list.h"

#ifndef FLUSHUTIL_VERSION
#define FLUSHUTIL_VERSION "0"
#endif

int main(int argc, char* argv[]) {
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
  plat::usb::SetRealHostMaker(plat::usb::MakeLibusbHost);
  plat::boot::Services services;
  services.starts = {plat::StartClock, plat::StartTranscript, plat::StartFiles,
                     plat::StartMachine, plat::StartUsb,      plat::StartUi};
  services.runSystem = [&] { flushutil::main(argc, argv); };
  // --list needs only the clock and the USB host.
  services.list = [](const plat::Options& options, std::FILE* out, std::FILE* err) {
    for (auto start : {plat::StartClock, plat::StartUsb}) {
      if (const plat::StartError error = start(options)) {
        std::fprintf(err, "flushutil: %s\n", error->c_str());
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

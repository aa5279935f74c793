// The process's entry: the platform's services, started from the start-up table, and the
// system, run in their fixed order.
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "shell/alert_explanation.h"
#include "shell/backends.h"
#include "shell/run.h"
#include "platform/startup.h"
#include "platform/transcript.h"
#include "platform/ui/ui.h"
#include "platform/usb/host.h"
#include "resources/resource_file.h"
#include "shell/firmware_info.h"
#include "shell/list.h"
#include "platform/run_end.h"
#include "platform/usb/filter.h"
#include "unattended/end_state.h"

#ifndef FLUSHUTIL_VERSION
#define FLUSHUTIL_VERSION "0"
#endif

int main(int argc, char* argv[]) {
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
  flushutil::resources::OpenApplicationFile();
  // Lines reach a pipe or a log as they are written, not at the end.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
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
    flushutil::unattended::WatchRecord();
    flushutil::main(argc, argv);
    // The dialog is gone: the user interface gives the terminal back before anything is
    // printed after the run.
    plat::ui::Use(nullptr);
  };
  auto startOnly = [&setupFor](const plat::Options& options, std::FILE* err,
                               std::initializer_list<std::string_view> list) {
    for (const std::string_view service : list) {
      if (const auto started = plat::boot::StartService(service, setupFor(options)); !started) {
        std::fprintf(err, "flushutil: %s\n", started.error().c_str());
        return false;
      }
    }
    return true;
  };
  // --list needs the clock, the files (for the firmware file) and the USB host.
  services.list = [startOnly](const plat::Options& options, std::FILE* out, std::FILE* err) {
    if (!startOnly(options, err, {"clock", "files", "usb"})) return 2;
    const plat::boot::FirmwareInfo info = plat::boot::LoadFirmwareInfo();
    const plat::usb::ListedFirmware firmware{info.file, info.version, info.productId};
    return plat::usb::WritePrinterList(plat::usb::ListPrinters(*plat::usb::CurrentHost()),
                                       info.code == 0 ? &firmware : nullptr, options.json, out);
  };
  // --info touches no USB.
  services.info = [startOnly](const plat::Options& options, std::FILE* out, std::FILE* err) {
    if (!startOnly(options, err, {"clock", "files"})) return 2;
    return plat::boot::WriteFirmwareInfo(plat::boot::ReadFirmwareInfo(), options.json, out, err);
  };
  // Every stop alert shows its cause and a next step under its message, in every user
  // interface and in the transcript.
  plat::SetAlertExplainer([](const plat::LastStopAlert& alert) {
    return plat::boot::ExplainStopAlert(alert, plat::run_end::LastCause());
  });
  services.stopAlertShown = plat::StopAlertShown;
  services.userQuit = [&setup] { return setup && setup->UserQuit(); };
  // A window run that cannot start says why in a window: from the desktop, nobody reads
  // stderr.
  services.refused = [](std::span<const std::string_view> line, const std::string& refusal) {
    plat::boot::ShowRefusalInWindow(line, refusal);
  };
  services.skipped = plat::run_end::Skipped;
  services.ended = [](const plat::Options& options, int status, std::string_view told) {
    const auto& end = flushutil::unattended::End();
    const std::string outcome = told == "quit" && end.finished ? "updated" : std::string(told);
    const bool updateMode = end.UpdateMode();
    plat::transcript::AddExitField("outcome", [outcome] { return outcome; });
    plat::transcript::AddExitField("updateMode", [updateMode] { return updateMode; });
    const auto* host = dynamic_cast<plat::usb::FilteredHost*>(plat::usb::CurrentHost());
    // The stop alert and what to do next, on stderr, once the dialog is gone (for every
    // user interface).
    const plat::LastStopAlert alert = plat::LastStopAlertShown();
    if (status == 1) {
      std::fprintf(stderr, "flushutil: %s\n", alert.text.c_str());
      if (const std::string cause = plat::run_end::LastCause(); !cause.empty())
        std::fprintf(stderr, "flushutil: cause: %s\n", cause.c_str());
    }
    if (plat::run_end::Interrupted())
      std::fprintf(stderr, "flushutil: stopped by a signal; %s\n",
                   updateMode ? "the printer was left in update mode"
                              : "the printer was not left in update mode");
    if (updateMode)
      std::fprintf(stderr,
                   "flushutil: next step: run flushutil again to finish the update (a printer "
                   "left in update mode is updated without the mode shift)\n");
    if (!options.json || options.list || options.info) return;
    auto orNull = [](const std::optional<std::string>& s) -> nlohmann::json {
      return s ? nlohmann::json(*s) : nlohmann::json(nullptr);
    };
    std::optional<std::string> serial = end.serial;
    if (!serial && end.model && host && host->Last().any) serial = host->Last().label;
    nlohmann::json doc = {{"status", status},
                          {"outcome", outcome},
                          {"updateMode", updateMode},
                          {"serial", orNull(serial)},
                          {"model", orNull(end.model)},
                          {"printerVersion", orNull(end.printerVersion)},
                          {"fileVersion", orNull(end.fileVersion)},
                          {"alert", nullptr}};
    if (status == 1)
      doc["alert"] = {{"type", "stop"}, {"list", alert.list}, {"index", alert.index}, {"text", alert.text}};
    const nlohmann::json fields = plat::transcript::ExitFieldValues();
    doc["printers"] = fields.contains("printers") ? fields["printers"] : nlohmann::json::array();
    std::fprintf(stdout, "%s\n", plat::boot::DumpJson(doc).c_str());
  };
  services.writeExit = plat::transcript::WriteExit;
  services.version = FLUSHUTIL_VERSION;
  return plat::boot::Run(args, services, stdout, stderr);
}

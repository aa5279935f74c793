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
#include "shell/advice.h"
#include "shell/end_report.h"
#include "platform/process.h"
#include "platform/run_end.h"
#include "platform/signals.h"
#include "platform/text/outside_text.h"
#include "platform/text/translate.h"
#include "platform/usb/filter.h"
#include "unattended/end_state.h"

#ifndef FLUSHUTIL_VERSION
#define FLUSHUTIL_VERSION "0"
#endif

int main(int argc, char* argv[]) {
  // The language first: the resource file's texts are looked up as it is opened.
  plat::text::StartTranslations();
  plat::signals::IgnoreBrokenPipe();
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
    const plat::usb::ListedFirmware firmware{info.file, info.version, info.productId,
                                             options.allowReinstall, options.allowOlder};
    using plat::usb::ListForm;
    const ListForm form = options.listForm == "serials"   ? ListForm::kSerials
                          : options.listForm == "devices" ? ListForm::kDevices
                          : options.json                  ? ListForm::kJson
                                                          : ListForm::kText;
    return plat::usb::WritePrinterList(plat::usb::ListPrinters(*plat::usb::CurrentHost()),
                                       info.code == 0 ? &firmware : nullptr, form, out);
  };
  // --info touches no USB.
  services.info = [startOnly](const plat::Options& options, std::FILE* out, std::FILE* err) {
    if (!startOnly(options, err, {"clock", "files"})) return 2;
    const plat::boot::FirmwareInfo info = plat::boot::ReadFirmwareInfo();
    const std::string note = plat::boot::SeveralFilesNote(info, plat::boot::NamesTheFile(options));
    if (!note.empty()) std::fprintf(err, "flushutil: %s\n", note.c_str());
    return plat::boot::WriteFirmwareInfo(info, options.json, out, err);
  };
  // The system ends silently when it finds another copy of itself: a failure all the same.
  services.stopAlertShown = [] {
    return plat::StopAlertShown() || plat::process::OtherCopyFound().has_value();
  };
  // Every stop alert shows its cause and a next step under its message, in every user
  // interface and in the transcript.
  plat::SetAlertExplainer([&setup](const plat::LastStopAlert& alert) {
    const plat::Options options = setup ? setup->options() : plat::Options{};
    plat::boot::AdviceFacts facts =
        plat::boot::CurrentFacts(options, flushutil::unattended::End().UpdateMode());
    facts.alertList = alert.list;
    facts.alertIndex = alert.index;
    return plat::boot::ExplainStopAlert(alert, plat::boot::AdviceFor(facts));
  });
  services.userQuit = [&setup] { return setup && setup->UserQuit(); };
  // A window run that cannot start says why in a window: from the desktop, nobody reads
  // stderr.
  services.refused = [](std::span<const std::string_view> line, const std::string& refusal) {
    plat::boot::ShowRefusalInWindow(line, refusal);
  };
  services.skipped = plat::run_end::Skipped;
  services.updated = [] { return flushutil::unattended::End().finished; };
  services.quitSignal = plat::signals::QuitSignal;
  services.ended = [](const plat::Options& options, int status, std::string_view outcome) {
    plat::boot::ReportEnd(options, status, outcome, stdout, stderr);
  };
  services.writeExit = [](int status) {
    // A refusal is told by its status alone: the run's own fields were never registered.
    if (status == 2) {
      plat::transcript::AddExitField("outcome", [] { return nlohmann::json("refused"); });
      plat::transcript::AddExitField("updateMode", [] { return nlohmann::json(false); });
    }
    plat::transcript::WriteExit(status);
  };
  services.version = FLUSHUTIL_VERSION;
  return plat::boot::Run(args, services, stdout, stderr);
}

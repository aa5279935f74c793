#include "shell/backends.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "core/result_codes.h"
#include "platform/cf_bundle.h"
#include "platform/clock/clock.h"
#include "platform/navigation.h"
#include "platform/text/outside_text.h"
#include "platform/text/translate.h"
#include "platform/process.h"
#include "platform/process/sim/sim_machine.h"
#include "platform/resources.h"
#include "platform/run_end.h"
#include "platform/signals.h"
#include "platform/text.h"
#include "platform/transcript.h"
#include "platform/ui/gtk/gtk.h"
#include "platform/ui/headless/headless.h"
#include "platform/ui/terminal/terminal.h"
#include "platform/ui/ui.h"
#include "platform/usb/filter.h"
#include "platform/usb/host.h"
#include "platform/usb/libusb/libusb_host.h"
#include "shell/firmware_info.h"
#include "sim/sim_host.h"
#include "unattended/unattended.h"

namespace plat::boot {
namespace {

// --bundle FOLDER (an existing folder, with or without its trailing "/"): the firmware
// file is searched in the folder itself; any other path is the program, searched beside.
bool BundleIsFolder(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

// --bundle FOLDER/NAME.dat (an existing file whose name ends in ".dat"): that file is the
// firmware file, as with --firmware.
bool BundleIsFirmwareFile(const std::string& path) {
  std::error_code ec;
  return path.ends_with(".dat") && std::filesystem::is_regular_file(path, ec);
}

bool Always(const Options&) { return true; }

std::string_view UiInUse(const Options& o);

// What the desktop and a screen reader call the program: its window's title.
std::string ApplicationName() {
  Str255 title{};
  GetIndString(title, -1000, 6);
  return text::FromPascal(title);
}

// The firmware file's type, as contrib/mime/flushutil.xml describes it (by its magic
// number), and the name ending the program also accepts.
constexpr const char* kFirmwareType = "application/x-flushutil-firmware";

// A window run without a firmware file (none given, none where the program looks) asks
// the person for one with the desktop's file chooser. Cancel is the person's quit.
Result<void> AskForFirmwareFile(Setup& setup) {
  if (UiInUse(setup.options()) != "gtk") return {};
  if (LoadFirmwareInfo().code != kErrNoRomFile) return {};
  const auto chosen = ui::gtk::ChooseFile(ui::gtk::FileRequest{
      .applicationName = ApplicationName(),
      .title = _("Choose the firmware file"),
      // TRANSLATORS: a button; the underscore marks its access key.
      .accept = _("_Open"),
      // TRANSLATORS: a button; the underscore marks its access key.
      .cancel = _("_Cancel"),
      .filterName = _("Printer firmware files"),
      .mimeType = kFirmwareType,
      .pattern = "*.dat",
  });
  if (!chosen)
    return Failure{text::Format(_("cannot show the dialog: %s; use --headless to run without a display"),
                                chosen.error().c_str())};
  if (!*chosen) {
    setup.NoteUserQuit();
    return {};
  }
  if (!files::ShowFirmwareFile(**chosen))
    return Failure{text::Format(_("the chosen file \"%s\" cannot be used as a path"),
                                text::EscapeOutsideText(**chosen).c_str())};
  // The search that found no file is not what a later failure was caused by.
  run_end::NoteCause("");
  return {};
}

// clock

Result<void> StartVirtualClock(Setup&) {
  clock::Use(clock::MakeVirtualClock());
  return {};
}

Result<void> StartRealClock(Setup&) {
  clock::Use(clock::MakeRealClock());
  return {};
}

// transcript

Result<void> OpenTranscript(Setup& setup) {
  const std::string& path = *setup.options().transcript;
  if (auto opened = transcript::Open(path); !opened)
    return Failure{"cannot create the transcript file " + path + ": " + opened.error()};
  return {};
}

Result<void> NoTranscript(Setup&) { return {}; }

// files

Result<void> StartPosixFiles(Setup& setup) {
  // The open-file dialog takes its answers from the user interface (the headless
  // script's `choose` lines); none left means Cancel.
  nav::SetChooser([](const nav::Request&) -> std::optional<std::string> {
    const auto choice = ui::NextChosenFile();
    if (!choice || choice->cancelled) return std::nullopt;
    return choice->path;
  });
  const auto& bundle = setup.options().bundle;
  if (bundle) {
    const bool set = BundleIsFirmwareFile(*bundle) ? files::ShowFirmwareFile(*bundle)
                     : BundleIsFolder(*bundle)     ? files::SetBundleFolder(*bundle)
                                                   : files::SetBundlePath(*bundle);
    if (!set) return Failure{"--bundle: \"" + *bundle + "\" cannot be used as a path"};
  }
  const auto& firmware = setup.options().firmware;
  if (firmware && !files::ShowFirmwareFile(*firmware))
    return Failure{"--firmware: \"" + *firmware + "\" cannot be used as a path"};
  return AskForFirmwareFile(setup);
}

// machine

Result<void> StartSimulatedMachine(Setup& setup) {
  auto scenario = setup.Scenario();
  if (!scenario) return Failure{scenario.error()};
  process::Use(process::MakeSimulatedMachine((*scenario)->system));
  return {};
}

Result<void> StartRealMachine(Setup&) {
  process::Use(process::MakeRealMachine());
  return {};
}

// usb

// Every host is installed behind the filter of --serial and --device.
usb::Host* UseFiltered(std::unique_ptr<usb::Host> host, const Options& options) {
  usb::Filter filter{options.serial, std::nullopt};
  if (options.device) filter.device = ParseDeviceAddress(*options.device);
  auto filtered = usb::MakeFilteredHost(std::move(host), std::move(filter));
  usb::Host* installed = filtered.get();
  usb::UseHost(std::move(filtered));
  return installed;
}

Result<void> StartSimulatedUsb(Setup& setup) {
  auto scenario = setup.Scenario();
  if (!scenario) return Failure{scenario.error()};
  auto host = usb::MakeSimHost(**scenario);
  usb::SimHost* sim = host.get();
  usb::Host* installed = UseFiltered(std::move(host), setup.options());
  // Asked at the exit; a host replaced since (only tests do that) has no report.
  transcript::AddExitField("printers", [sim, installed]() -> nlohmann::json {
    if (usb::CurrentHost() != installed) return nlohmann::json::array();
    return sim->Report();
  });
  return {};
}

Result<void> StartLibusb(Setup& setup) {
  auto host = usb::MakeLibusbHost();
  if (!host) return Failure{host.error()};
  UseFiltered(std::move(*host), setup.options());
  return {};
}

// ui

Result<void> StartHeadless(Setup& setup) {
  ui::headless::Config config;
  const Options& o = setup.options();
  config.user = std::make_shared<flushutil::unattended::User>(flushutil::unattended::Policy{
      .confirm = o.yes, .allowReinstall = o.allowReinstall, .allowOlder = o.allowOlder});
  // With --json, stdout carries the one JSON object at the end; the lines go to stderr.
  if (o.json) config.print = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
  if (setup.options().script) {
    auto script = ui::headless::LoadScript(*setup.options().script, setup.options().simulate);
    if (!script) return Failure{script.error()};
    config.script = std::move(*script);
  }
  ui::Use(ui::headless::MakeHeadlessBackend(std::move(config)));
  return {};
}

Result<void> StartTerminal(Setup&) {
  auto terminal = ui::terminal::MakeTerminalBackend();
  if (!terminal)
    return Failure{text::Format(_("cannot show the dialog: %s; use --headless to run without a terminal"),
                                terminal.error().c_str())};
  ui::Use(std::move(*terminal));
  return {};
}

Result<void> StartGtk(Setup&) {
  auto window = ui::gtk::MakeGtkBackend(ApplicationName());
  if (!window)
    return Failure{text::Format(_("cannot show the dialog: %s; use --headless to run without a display"),
                                window.error().c_str())};
  ui::Use(std::move(*window));
  return {};
}

std::string_view UiInUse(const Options& o) {
  return ChooseUi(o, ::isatty(0) && ::isatty(1), ui::gtk::DisplayNamed());
}

constexpr Backend kBootstrap[] = {
    {"clock", "virtual", [](const Options& o) { return o.virtualClock; }, StartVirtualClock},
    {"clock", "real", Always, StartRealClock},
    {"transcript", "file", [](const Options& o) { return o.transcript.has_value(); },
     OpenTranscript},
    {"transcript", "none", Always, NoTranscript},
    {"files", "posix", Always, StartPosixFiles},
    {"machine", "simulated", [](const Options& o) { return o.simulate; }, StartSimulatedMachine},
    {"machine", "real", Always, StartRealMachine},
    {"usb", "simulated", [](const Options& o) { return o.simulate; }, StartSimulatedUsb},
    {"usb", "libusb", Always, StartLibusb},
    {"ui", "headless", [](const Options& o) { return o.headless; }, StartHeadless},
    {"ui", "terminal", [](const Options& o) { return UiInUse(o) == "terminal"; }, StartTerminal},
    {"ui", "gtk", [](const Options& o) { return UiInUse(o) == "gtk"; }, StartGtk},
    // Neither a terminal nor a display: the terminal's refusal says what to do.
    {"ui", "terminal", Always, StartTerminal},
};

constexpr std::string_view kServices[] = {"clock", "transcript", "files", "machine", "usb", "ui"};

}  // namespace

Result<const sim::Scenario*> Setup::Scenario() {
  if (scenario_) return &*scenario_;
  const sim::FirmwareFacts facts = FirmwareFactsOf(LoadFirmwareInfo());
  if (!options_.scenario) {
    scenario_ = sim::DefaultScenario(facts);
    return &*scenario_;
  }
  const std::string& path = *options_.scenario;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    const int error = errno;
    const char* name = ::strerrorname_np(error);
    return Failure{"cannot read the scenario " + path + ": " + std::strerror(error) + " (" +
                   (name ? name : "errno " + std::to_string(error)) + ")"};
  }
  std::stringstream text;
  text << in.rdbuf();
  auto parsed = sim::ParseScenario(text.str(), facts);
  if (!parsed) return Failure{"scenario " + path + ": " + parsed.error()};
  scenario_ = std::move(*parsed);
  return &*scenario_;
}

std::string_view ChooseUi(const Options& o, bool inTerminal, bool displayNamed) {
  if (o.headless) return "headless";
  if (o.ui) return *o.ui;
  if (inTerminal) return "terminal";
  if (displayNamed) return "gtk";
  return "terminal";
}

std::span<const Backend> Bootstrap() { return kBootstrap; }

bool WindowRun(std::span<const std::string_view> args) {
  // The line may be unusable: only what chooses the user interface is read from it. Only a
  // line that asks for the window by name (as the desktop entry does) gets one: a script
  // run without a terminal on a desktop must not wait for a person.
  std::optional<std::string_view> ui;
  bool headless = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    if (a == "--headless")
      headless = true;
    else if (a.starts_with("--ui="))
      ui = a.substr(5);
    else if (a == "--ui" && i + 1 < args.size())
      ui = args[++i];
  }
  return !headless && ui == "gtk";
}

bool ShowRefusalInWindow(std::span<const std::string_view> args, const std::string& refusal) {
  if (!WindowRun(args)) return false;
  auto window = ui::gtk::MakeGtkBackend(ApplicationName());
  if (!window) return false;
  ui::AlertRequest alert;
  alert.type = kAlertStopAlert;
  alert.text = _("The update cannot start.");
  alert.explanation = refusal;
  (*window)->Alert(alert);
  return true;
}

std::span<const std::string_view> ServiceOrder() { return kServices; }

Result<void> StartService(std::string_view service, Setup& setup) {
  for (const Backend& b : kBootstrap) {
    if (b.service != service || !b.chosen(setup.options())) continue;
    // Every user interface watches the signals: caught before it starts, so that curses
    // finds them taken.
    if (service == "ui") signals::Start();
    return b.start(setup);
  }
  return Failure{"no backend of the " + std::string(service) + " service fits these options"};
}

}  // namespace plat::boot

#include "shell/command_line.h"

#include <optional>

namespace plat::boot {
namespace {

// The options that take a value, and where it goes.
std::optional<std::string>* ValueSlot(std::string_view name, Options& o) {
  if (name == "--bundle") return &o.bundle;
  if (name == "--script") return &o.script;
  if (name == "--transcript") return &o.transcript;
  if (name == "--ui") return &o.ui;
  if (name == "--serial") return &o.serial;
  if (name == "--device") return &o.device;
  if (name == "--firmware") return &o.firmware;
  return nullptr;
}

// The options that take none, and the flag each sets.
bool* FlagSlot(std::string_view name, CommandLine& c) {
  if (name == "--headless") return &c.options.headless;
  if (name == "--yes") return &c.options.yes;
  if (name == "--virtual-clock") return &c.options.virtualClock;
  if (name == "--list") return &c.options.list;
  if (name == "--info") return &c.options.info;
  if (name == "--json") return &c.options.json;
  if (name == "--allow-reinstall") return &c.options.allowReinstall;
  if (name == "--allow-older") return &c.options.allowOlder;
  if (name == "--help" || name == "-h") return &c.help;
  if (name == "--version") return &c.version;
  return nullptr;
}

Failure Fail(std::string message) { return Failure{std::move(message)}; }

// The rules that relate options to each other: each holds for a usable line. --help and
// --version answer before any is checked.
struct Rule {
  bool (*holds)(const Options& o);
  const char* message;
};
constexpr Rule kRules[] = {
    // The dialog's user comes from a script or --yes only without a person at a terminal;
    // --list shows no dialog.
    {[](const Options& o) { return o.headless || o.list || (!o.yes && !o.script); },
     "--yes and --script need --headless"},
    // Without a person, a script or --yes nobody would answer the dialog.
    {[](const Options& o) { return !o.headless || o.yes || o.script || o.list || o.info; },
     "--headless needs --yes or --script"},
    {[](const Options& o) {
       return !o.ui || *o.ui == "headless" || *o.ui == "terminal" || *o.ui == "gtk";
     },
     "--ui takes headless, terminal or gtk"},
    // --headless is --ui headless; with another --ui the line says two things.
    {[](const Options& o) { return !o.headless || !o.ui || *o.ui == "headless"; },
     "--headless and --ui choose different user interfaces"},
    {[](const Options& o) { return !o.info || !o.list; }, "--info and --list exclude each other"},
    {[](const Options& o) { return !o.list || !o.script; },
     "--list shows no dialog: --script has nothing to act on"},
    {[](const Options& o) { return !o.info || (!o.serial && !o.device); },
     "--info reads the firmware file only: --serial and --device choose a printer"},
    {[](const Options& o) { return !o.json || o.list || o.info || o.headless; },
     "--json needs --list, --info or --headless"},
    // --list answers per printer whether --yes with the same policy would update it.
    {[](const Options& o) { return !(o.allowReinstall || o.allowOlder) || o.yes || o.list; },
     "--allow-reinstall and --allow-older need --yes"},
    {[](const Options& o) { return !o.listForm || !o.json; },
     "--list=serials and --list=devices print plain lines: --json has no place there"},
    {[](const Options& o) { return !o.firmware || !o.bundle; },
     "--firmware and --bundle exclude each other"},
    {[](const Options& o) { return !o.device || ParseDeviceAddress(*o.device).has_value(); },
     "--device: expected BUS:ADDR, two decimal numbers as --list prints them (001:005)"},
};

}  // namespace
}  // namespace plat::boot

namespace plat {

std::optional<DeviceAddress> ParseDeviceAddress(std::string_view text) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  auto number = [](std::string_view digits) -> std::optional<unsigned> {
    if (digits.empty() || digits.size() > 3) return std::nullopt;
    unsigned n = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return std::nullopt;
      n = n * 10 + unsigned(c - '0');
    }
    if (n > 255) return std::nullopt;
    return n;
  };
  const auto bus = number(text.substr(0, colon)), address = number(text.substr(colon + 1));
  if (!bus || !address) return std::nullopt;
  return DeviceAddress{*bus, *address};
}

}  // namespace plat

namespace plat::boot {

Result<CommandLine> ParseCommandLine(std::span<const std::string_view> args) {
  CommandLine c;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    const auto eq = arg.find('=');
    const std::string_view name = arg.substr(0, eq);
    // "--name=value" carries its value; "--name" may take the next argument.
    const bool hasInline = eq != std::string_view::npos;
    const std::string_view inlineValue = hasInline ? arg.substr(eq + 1) : std::string_view();

    if (name == "--simulate") {
      if (c.options.simulate) return Fail("--simulate is given twice");
      c.options.simulate = true;
      if (hasInline) {
        if (inlineValue.empty()) return Fail("--simulate= needs a scenario file");
        c.options.scenario = std::string(inlineValue);
      } else if (i + 1 < args.size() && args[i + 1].ends_with(".json")) {
        // The scenario is optional, so it cannot be the next argument: say how to write it.
        return Fail("--simulate takes its scenario after \"=\": write --simulate=" +
                    std::string(args[i + 1]));
      }
    } else if (name == "--list" && hasInline) {
      // The plain forms for shells: one serial number, or one BUS:ADDR, a line.
      if (c.options.list) return Fail("--list is given twice");
      if (inlineValue != "serials" && inlineValue != "devices")
        return Fail("--list= takes serials or devices");
      c.options.list = true;
      c.options.listForm = std::string(inlineValue);
    } else if (auto* slot = ValueSlot(name, c.options)) {
      if (*slot) return Fail(std::string(name) + " is given twice");
      std::string_view value;
      if (hasInline) {
        value = inlineValue;
      } else if (i + 1 < args.size()) {
        value = args[++i];
      } else {
        return Fail(std::string(name) + " needs a value");
      }
      if (value.empty()) return Fail(std::string(name) + " needs a value");
      // Standard output carries the dialog (or the headless lines): a transcript there
      // would be mixed into them.
      if (name == "--transcript" && value == "-")
        return Fail("--transcript needs a file name: standard output (-) shows the dialog");
      *slot = std::string(value);
    } else if (bool* flag = FlagSlot(name, c)) {
      if (hasInline) return Fail(std::string(name) + " takes no value");
      if (*flag) return Fail(std::string(name) + " is given twice");
      *flag = true;
    } else if (arg.starts_with("-")) {
      return Fail("unknown option " + std::string(arg));
    } else if (c.options.firmware) {
      // A bare FILE is --firmware FILE (a file manager passes the file it opens this way).
      return Fail("unexpected argument " + std::string(arg) + ": the firmware file is given once");
    } else {
      c.options.firmware = std::string(arg);
    }
  }
  if (c.help || c.version) return c;
  if (c.options.ui == "headless") c.options.headless = true;
  for (const Rule& rule : kRules) {
    if (!rule.holds(c.options)) return Fail(rule.message);
  }
  return c;
}

std::string UsageText() {
  return
      "usage: flushutil [options] [FILE]\n"
      "Updates the firmware of a USB printer from FILE, or else from the one .dat file\n"
      "beside the program; the window asks for the file when there is none.\n"
      "\n"
      "  --bundle PATH          take PATH as the program; the firmware file is searched\n"
      "                         in the folder that holds it (default: this executable)\n"
      "  --simulate[=SCENARIO]  use simulated printers (default: one healthy printer that\n"
      "                         matches the firmware file) and a simulated machine\n"
      "  --headless             no drawing; actions come from --script or --yes\n"
      "  --ui headless|terminal|gtk\n"
      "                         the user interface: no drawing (as --headless), the\n"
      "                         terminal, or a desktop window (default: the terminal when\n"
      "                         run in one, else the window when there is a display)\n"
      "  --yes                  unattended: start, confirm, OK every alert, quit at the end\n"
      "  --script FILE          the user's actions, read from FILE\n"
      "  --virtual-clock        time moves only when the program waits\n"
      "  --transcript FILE      write what the user sees and what crosses the USB link\n"
      "                         to FILE as JSON lines\n"
      "  --list[=FORM]          list the matching printers; FORM serials or devices\n"
      "                         prints one serial number or BUS:ADDR a line\n"
      "  --serial SERIAL        only the printer with this USB serial number is seen\n"
      "                         (as --list shows it)\n"
      "  --device BUS:ADDR      only the device at this place on the bus (as --list\n"
      "                         prints it, e.g. 001:005) is seen\n"
      "  --firmware FILE        FILE is the firmware file, whatever its name (a bare\n"
      "                         FILE means the same)\n"
      "  --info                 print the firmware file's facts and exit\n"
      "  --json                 --list and --info print JSON; an update run prints its\n"
      "                         lines on stderr and one JSON object on stdout\n"
      "  --allow-reinstall      with --yes, also install the printer's own version\n"
      "                         (with --list, say so per printer)\n"
      "  --allow-older          with --yes, also install an older version (with --list,\n"
      "                         say so per printer)\n"
      "  --help                 show this text\n"
      "  --version              show the version\n"
      "\n"
      "Exit status: 0 the update was confirmed, or --list, --info, --help or --version did\n"
      "its job; 1 a failure: a stop alert, another copy running, a firmware file that cannot\n"
      "be used; 2 the command line, the scenario or the script cannot be used (nothing was\n"
      "sent to a printer); 3 with --yes, skipped: the printer runs the file's version or a\n"
      "newer one (nothing was sent); 4 the user quit before the update finished (or\n"
      "cancelled the window's file chooser); 130 SIGINT\n"
      "ended the run (the quit path ran, the exit event was written); 143 SIGTERM ended the\n"
      "run, as SIGINT; 129 SIGHUP ended the run, as SIGINT.\n";
}

}  // namespace plat::boot

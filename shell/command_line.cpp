#include "shell/command_line.h"

#include <algorithm>
#include <optional>

#include "platform/text/translate.h"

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
     N_("--yes and --script need --headless")},
    // Without a person, a script or --yes nobody would answer the dialog.
    {[](const Options& o) { return !o.headless || o.yes || o.script || o.list || o.info; },
     N_("--headless needs --yes or --script")},
    {[](const Options& o) {
       return !o.ui || *o.ui == "headless" || *o.ui == "terminal" || *o.ui == "gtk";
     },
     N_("--ui takes headless, terminal or gtk")},
    // --headless is --ui headless; with another --ui the line says two things.
    {[](const Options& o) { return !o.headless || !o.ui || *o.ui == "headless"; },
     N_("--headless and --ui choose different user interfaces")},
    {[](const Options& o) { return !o.info || !o.list; }, N_("--info and --list exclude each other")},
    {[](const Options& o) { return !o.list || !o.script; },
     N_("--list shows no dialog: --script has nothing to act on")},
    {[](const Options& o) { return !o.info || (!o.serial && !o.device); },
     N_("--info reads the firmware file only: --serial and --device choose a printer")},
    {[](const Options& o) { return !o.json || o.list || o.info || o.headless; },
     N_("--json needs --list, --info or --headless")},
    // --list answers per printer whether --yes with the same policy would update it.
    {[](const Options& o) { return !(o.allowReinstall || o.allowOlder) || o.yes || o.list; },
     N_("--allow-reinstall and --allow-older need --yes")},
    {[](const Options& o) { return !o.listForm || !o.json; },
     N_("--list=serials and --list=devices print plain lines: --json has no place there")},
    {[](const Options& o) { return !o.firmware || !o.bundle; },
     N_("--firmware and --bundle exclude each other")},
    {[](const Options& o) { return !o.device || ParseDeviceAddress(*o.device).has_value(); },
     N_("--device: expected BUS:ADDR, two decimal numbers as --list prints them (001:005)")},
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
      if (c.options.simulate) return Fail(text::Format(_("%s is given twice"), "--simulate"));
      c.options.simulate = true;
      if (hasInline) {
        if (inlineValue.empty()) return Fail(_("--simulate= needs a scenario file"));
        c.options.scenario = std::string(inlineValue);
      } else if (i + 1 < args.size() && args[i + 1].ends_with(".json")) {
        // The scenario is optional, so it cannot be the next argument: say how to write it.
        return Fail(text::Format(_("--simulate takes its scenario after \"=\": write --simulate=%s"),
                                 std::string(args[i + 1]).c_str()));
      }
    } else if (name == "--list" && hasInline) {
      // The plain forms for shells: one serial number, or one BUS:ADDR, a line.
      if (c.options.list) return Fail(text::Format(_("%s is given twice"), "--list"));
      if (inlineValue != "serials" && inlineValue != "devices")
        return Fail(_("--list= takes serials or devices"));
      c.options.list = true;
      c.options.listForm = std::string(inlineValue);
    } else if (auto* slot = ValueSlot(name, c.options)) {
      if (*slot) return Fail(text::Format(_("%s is given twice"), std::string(name).c_str()));
      std::string_view value;
      if (hasInline) {
        value = inlineValue;
      } else if (i + 1 < args.size()) {
        value = args[++i];
      } else {
        return Fail(text::Format(_("%s needs a value"), std::string(name).c_str()));
      }
      if (value.empty()) return Fail(text::Format(_("%s needs a value"), std::string(name).c_str()));
      // Standard output carries the dialog (or the headless lines): a transcript there
      // would be mixed into them.
      if (name == "--transcript" && value == "-")
        return Fail(_("--transcript needs a file name: standard output (-) shows the dialog"));
      *slot = std::string(value);
    } else if (bool* flag = FlagSlot(name, c)) {
      if (hasInline) return Fail(text::Format(_("%s takes no value"), std::string(name).c_str()));
      if (*flag) return Fail(text::Format(_("%s is given twice"), std::string(name).c_str()));
      *flag = true;
    } else if (arg.starts_with("-")) {
      return Fail(text::Format(_("unknown option %s"), std::string(arg).c_str()));
    } else if (c.options.firmware) {
      // A bare FILE is --firmware FILE (a file manager passes the file it opens this way).
      return Fail(text::Format(_("unexpected argument %s: the firmware file is given once"),
                              std::string(arg).c_str()));
    } else {
      c.options.firmware = std::string(arg);
    }
  }
  if (c.help || c.version) return c;
  if (c.options.ui == "headless") c.options.headless = true;
  for (const Rule& rule : kRules) {
    if (!rule.holds(c.options)) return Fail(_(rule.message));
  }
  return c;
}

namespace {

struct OptionHelp {
  const char* option;  // as typed: never translated
  const char* help;    // its lines, "\n" between them
};
// TRANSLATORS: each option's description; keep each line within 55 columns and break lines
// with "\n". Option names and their argument names (FILE, PATH, SERIAL, BUS:ADDR) stay as
// they are.
constexpr OptionHelp kOptionHelp[] = {
    {"--bundle PATH", N_("take PATH as the program; the firmware file is searched\n"
                         "in the folder that holds it (default: this executable)")},
    {"--simulate[=SCENARIO]", N_("use simulated printers (default: one healthy printer that\n"
                                 "matches the firmware file) and a simulated machine")},
    {"--headless", N_("no drawing; actions come from --script or --yes")},
    {"--ui headless|terminal|gtk", nullptr},
    {"", N_("the user interface: no drawing (as --headless), the\n"
            "terminal, or a desktop window (default: the terminal when\n"
            "run in one, else the window when there is a display)")},
    {"--yes", N_("unattended: start, confirm, OK every alert, quit at the end")},
    {"--script FILE", N_("the user's actions, read from FILE")},
    {"--virtual-clock", N_("time moves only when the program waits")},
    {"--transcript FILE", N_("write what the user sees and what crosses the USB link\n"
                             "to FILE as JSON lines")},
    {"--list[=FORM]", N_("list the matching printers; FORM serials or devices\n"
                         "prints one serial number or BUS:ADDR a line")},
    {"--serial SERIAL", N_("only the printer with this USB serial number is seen\n"
                           "(as --list shows it)")},
    {"--device BUS:ADDR", N_("only the device at this place on the bus (as --list\n"
                             "prints it, e.g. 001:005) is seen")},
    {"--firmware FILE", N_("FILE is the firmware file, whatever its name (a bare\n"
                           "FILE means the same)")},
    {"--info", N_("print the firmware file's facts and exit")},
    {"--json", N_("--list and --info print JSON; an update run prints its\n"
                  "lines on stderr and one JSON object on stdout")},
    {"--allow-reinstall", N_("with --yes, also install the printer's own version\n"
                             "(with --list, say so per printer)")},
    {"--allow-older", N_("with --yes, also install an older version (with --list,\n"
                         "say so per printer)")},
    {"--help", N_("show this text")},
    {"--version", N_("show the version")},
};

// The option column's width: an option longer than it has its description on the next line.
constexpr std::size_t kOptionColumn = 25;

}  // namespace

std::string UsageText() {
  // TRANSLATORS: "flushutil [options] [FILE]" is what is typed: translate only "usage" and
  // "options".
  std::string text = _("usage: flushutil [options] [FILE]\n");
  text += _("Updates the firmware of a USB printer from FILE, or else from the one .dat file\n"
            "beside the program; the window asks for the file when there is none.\n");
  text += "\n";
  for (const OptionHelp& o : kOptionHelp) {
    std::string line = "  " + std::string(o.option);
    if (!o.help) {
      text += line + "\n";
      continue;
    }
    const std::string help = _(o.help);
    std::size_t start = 0;
    while (start <= help.size()) {
      const std::size_t end = std::min(help.find('\n', start), help.size());
      if (line.size() + 1 > kOptionColumn) {
        text += line + "\n";
        line.clear();
      }
      line.resize(kOptionColumn, ' ');
      text += line + help.substr(start, end - start) + "\n";
      line.clear();
      start = end + 1;
    }
  }
  text += "\n";
  text += _("Exit status: 0 the update was confirmed, or --list, --info, --help or --version did\n"
            "its job; 1 a failure: a stop alert, another copy running, a firmware file that cannot\n"
            "be used; 2 the command line, the scenario or the script cannot be used (nothing was\n"
            "sent to a printer); 3 with --yes, skipped: the printer runs the file's version or a\n"
            "newer one (nothing was sent); 4 the user quit before the update finished (or\n"
            "cancelled the window's file chooser); 130 SIGINT\n"
            "ended the run (the quit path ran, the exit event was written); 143 SIGTERM ended the\n"
            "run, as SIGINT; 129 SIGHUP ended the run, as SIGINT.\n");
  return text;
}

}  // namespace plat::boot

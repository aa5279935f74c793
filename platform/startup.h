// The command line as the platform reads it. The program's entry (platform/boot/) parses
// the options (command_line.h, which also holds every rule that relates options to each
// other), starts one backend of each service from the start-up table (backends.h), runs
// the system and turns what happened into the exit status:
//   0 no stop alert was shown; 1 a stop alert was shown; 2 the command line, the scenario
//   or the script cannot be used (nothing was sent to any printer).
// The system itself never sees any of this.
#pragma once

#include <optional>
#include <string>

namespace plat {

struct Options {
  std::optional<std::string> bundle;      // --bundle PATH (default: the running executable)
  bool simulate = false;                  // --simulate[=SCENARIO]
  std::optional<std::string> scenario;    //   the SCENARIO file, when given
  bool headless = false;                  // --headless, or --ui headless
  std::optional<std::string> ui;          // --ui headless|terminal|gtk
  bool yes = false;                       // --yes
  std::optional<std::string> script;      // --script FILE
  bool virtualClock = false;              // --virtual-clock
  std::optional<std::string> transcript;  // --transcript FILE
  bool list = false;                      // --list
};

// Whether a stop alert was shown during the run (exit status 1).
bool StopAlertShown();

}  // namespace plat

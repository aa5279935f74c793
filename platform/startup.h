// The command line as the platform reads it. The program's entry (shell/) parses
// the options (command_line.h, which also holds every rule that relates options to each
// other), starts one backend of each service from the start-up table (backends.h), runs
// the system and turns what happened into the exit status:
//   0 no stop alert was shown; 1 a stop alert was shown; 2 the command line, the scenario
//   or the script cannot be used (nothing was sent to any printer); 3 with --yes, the
//   update was not started because the printer runs the file's version or a newer one.
// The system itself never sees any of this.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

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
  std::optional<std::string> listForm;    // --list=serials|devices: one word a line
  std::optional<std::string> serial;      // --serial SERIAL: only that printer is visible
  std::optional<std::string> device;      // --device BUS:ADDR: only that device is visible
  std::optional<std::string> firmware;    // --firmware FILE: the firmware file, wherever it lies
  bool info = false;                      // --info: the firmware file's facts, no USB
  bool json = false;                      // --json
  bool allowReinstall = false;            // --allow-reinstall: --yes confirms an equal version
  bool allowOlder = false;                // --allow-older: --yes confirms an older version
};

// A --device value: bus and address, both decimal ("001:005").
struct DeviceAddress {
  unsigned bus = 0;
  unsigned address = 0;
};
// Reads BUS:ADDR; nothing when it is not two decimal numbers from 0 to 255.
std::optional<DeviceAddress> ParseDeviceAddress(std::string_view text);

// Whether a stop alert was shown during the run (exit status 1).
bool StopAlertShown();

// The last stop alert shown: its string list and index (0 when not from one) and text.
struct LastStopAlert {
  int list = 0;
  int index = 0;
  std::string text;
};
LastStopAlert LastStopAlertShown();

// Asked at every stop alert that comes without a second text of its own: the explanation
// to show under the message (its cause and what a person at the program can do next), or
// empty for none. Every user interface shows it as the alert's second text, and the
// transcript's alert event records it as "explanation". Null (the default): none.
using AlertExplainer = std::function<std::string(const LastStopAlert& alert)>;
void SetAlertExplainer(AlertExplainer explainer);

}  // namespace plat

// The command line as the platform reads it, and the start-up of each service's backend.
// The program's entry (platform/boot/) parses the options, starts every service once, in
// the order below, runs the system and turns what happened into the exit status:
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
  bool headless = false;                  // --headless
  bool yes = false;                       // --yes
  std::optional<std::string> script;      // --script FILE
  bool virtualClock = false;              // --virtual-clock
  std::optional<std::string> transcript;  // --transcript FILE
  bool list = false;                      // --list
};

// Each Start function takes its part of the options. It returns an error message when the
// options cannot be used (the program then exits with status 2), or nothing.
using StartError = std::optional<std::string>;

StartError StartClock(const Options& options);       // platform/clock
StartError StartTranscript(const Options& options);  // platform/transcript
StartError StartFiles(const Options& options);       // platform/files: the bundle path
StartError StartMachine(const Options& options);     // platform/process: real or simulated
StartError StartUsb(const Options& options);         // platform/usb: libusb or simulated
StartError StartUi(const Options& options);          // platform/ui: headless or terminal

// Whether a stop alert was shown during the run (exit status 1).
bool StopAlertShown();

}  // namespace plat

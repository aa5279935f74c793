// The start-up table: for each platform service, its backends, when each is chosen and how
// it is made. It is the one place that chooses a backend, and the only place outside a
// backend's own folder (and its tests) that includes a backend's header. A new backend is
// one row here and one folder beside its service's seam; a new option is read in
// command_line.cpp and consulted by the rows it concerns.
#pragma once

#include <optional>
#include <string>
#include <span>
#include <string_view>

#include "platform/result.h"
#include "platform/startup.h"
#include "sim/scenario.h"

namespace plat::boot {

// What the backends of one run share while they start: the options, and the scenario,
// read and parsed once for both the simulated machine and the simulated printers.
class Setup {
 public:
  explicit Setup(Options options) : options_(std::move(options)) {}

  const Options& options() const { return options_; }

  // The scenario of --simulate: the file's, or one healthy printer for the firmware file
  // when none is named. Read on first use; a failure names the file.
  Result<const sim::Scenario*> Scenario();

  // The person quit while the services started (the window's file chooser was cancelled):
  // the rest does not start and the system does not run.
  void NoteUserQuit() { userQuit_ = true; }
  bool UserQuit() const { return userQuit_; }

 private:
  Options options_;
  bool userQuit_ = false;
  std::optional<sim::Scenario> scenario_;
};

struct Backend {
  std::string_view service;  // "clock", "transcript", "files", "machine", "usb", "ui"
  std::string_view name;     // "virtual", "real", "simulated", "libusb", "headless", ...
  // Whether the options choose this backend; a service makes the first one chosen.
  bool (*chosen)(const Options& options);
  // Makes the backend and installs it as the service's one in use. A failure says why the
  // options cannot be used (exit status 2).
  Result<void> (*start)(Setup& setup);
};

// Every backend, grouped by service; the services stand in the order they start.
std::span<const Backend> Bootstrap();
// The services, in the order they start: clock, transcript, files, machine, usb, ui.
std::span<const std::string_view> ServiceOrder();

// The user interface the options choose: --headless or --ui when given; otherwise the
// terminal when standard input and output are one, else the window when a display is
// named, else the terminal (whose start then says what is missing).
std::string_view ChooseUi(const Options& options, bool inTerminal, bool displayNamed);

// Starts `service` with its first chosen backend.
Result<void> StartService(std::string_view service, Setup& setup);

// Whether the arguments ask for the window by name (--ui gtk, without --headless), read
// even from a line that cannot be used: then a refusal is shown in a window too.
bool WindowRun(std::span<const std::string_view> args);

// When the arguments ask for the window (WindowRun), shows
// why the program cannot start as a stop alert in a window of its own: a person who
// started it from the desktop reads no stderr. False when nothing was shown.
bool ShowRefusalInWindow(std::span<const std::string_view> args, const std::string& refusal);

}  // namespace plat::boot

// The order of a run: options, the start of every service, the system, the exit status.
// The services and the system are passed in, so that the order can be checked on its own.
#pragma once

#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"
#include "platform/startup.h"

namespace plat::boot {

struct Services {
  using Start = std::function<Result<void>(const Options&)>;
  // Started in this order; the first error ends the run with status 2.
  std::vector<Start> starts;
  std::function<void()> runSystem;
  // --list: runs instead of the starts and the system; its result is the exit status.
  std::function<int(const Options&, std::FILE* out, std::FILE* err)> list;
  // --info: runs instead of the starts and the system; its result is the exit status.
  std::function<int(const Options&, std::FILE* out, std::FILE* err)> info;
  // Whether the run failed: a stop alert was shown, or the program found another copy of
  // itself running (status 1).
  std::function<bool()> stopAlertShown;
  // Whether the person quit while the services started (the window's file chooser was
  // cancelled): checked after each start; then nothing else starts, the system does not
  // run and the status is 4 (null: never).
  std::function<bool()> userQuit;
  // Told why the run is refused (status 2), before the status is returned, with the
  // arguments as given (null: nothing more is done than the line on `err`).
  std::function<void(std::span<const std::string_view> args, const std::string& refusal)> refused;
  // Whether the unattended user declined the update (status 3); null: never.
  std::function<bool()> skipped;
  // Whether the rewrite was confirmed (status 0); null: never.
  std::function<bool()> updated;
  // The signal that ended the run without asking (SIGINT, SIGTERM, SIGHUP), 0 for none:
  // status 128 plus its number. Null: never.
  std::function<int()> quitSignal;
  // Told how the run ended before the exit event is written (null: nothing to tell):
  // the status, the outcome ("updated", "skipped", "quit", "failed").
  std::function<void(const Options&, int status, std::string_view outcome)> ended;
  std::function<void(int)> writeExit;
  std::string_view version;
};

// The exit status: 0 the update was confirmed; 1 a failure (a stop alert shown, another
// copy running); 2 the command line or a service's options cannot be used (nothing else
// started, the system not run); 3 the unattended user declined the update (nothing sent);
// 4 the user quit before the update finished; 128 plus the signal's number when a signal
// ended the run without asking. --help and --version print to `out` and give 0. Messages
// go to `err`; with --json a refusal also prints one JSON object with outcome "refused"
// on `out`.
int Run(std::span<const std::string_view> args, const Services& services, std::FILE* out,
        std::FILE* err);

}  // namespace plat::boot

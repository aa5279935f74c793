// The process's entry: options, the start of every service in a fixed order, one run of
// the system, and the exit status.
#include <cstdio>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "platform/boot/command_line.h"
#include "platform/startup.h"
#include "platform/transcript.h"

#ifndef FLUSHUTIL_VERSION
#define FLUSHUTIL_VERSION "0"
#endif

int main(int argc, char* argv[]) {
  std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
  const plat::boot::CommandLine line = plat::boot::ParseCommandLine(args);
  if (!line.error.empty()) {
    std::fprintf(stderr, "flushutil: %s\nTry 'flushutil --help'.\n", line.error.c_str());
    return 2;
  }
  if (line.help) {
    std::fputs(plat::boot::UsageText().c_str(), stdout);
    return 0;
  }
  if (line.version) {
    std::printf("flushutil %s\n", FLUSHUTIL_VERSION);
    return 0;
  }

  using Start = plat::StartError (*)(const plat::Options&);
  for (Start start : {plat::StartClock, plat::StartTranscript, plat::StartFiles,
                      plat::StartMachine, plat::StartUsb, plat::StartUi}) {
    if (const plat::StartError error = start(line.options)) {
      std::fprintf(stderr, "flushutil: %s\n", error->c_str());
      return 2;
    }
  }

  flushutil::main(argc, argv);

  const int status = plat::StopAlertShown() ? 1 : 0;
  plat::transcript::WriteExit(status);
  return status;
}

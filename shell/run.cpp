#include "shell/run.h"

#include <string>

#include "shell/command_line.h"

namespace plat::boot {

int Run(std::span<const std::string_view> args, const Services& services, std::FILE* out,
        std::FILE* err) {
  const Result<CommandLine> parsed = ParseCommandLine(args);
  if (!parsed) {
    std::fprintf(err, "flushutil: %s\nTry 'flushutil --help'.\n", parsed.error().c_str());
    if (services.refused) services.refused(args, parsed.error());
    return 2;
  }
  const CommandLine& line = *parsed;
  if (line.help) {
    std::fputs(UsageText().c_str(), out);
    return 0;
  }
  if (line.version) {
    std::fprintf(out, "flushutil %.*s\n", int(services.version.size()), services.version.data());
    return 0;
  }
  if (line.options.list && services.list) return services.list(line.options, out, err);
  if (line.options.info && services.info) return services.info(line.options, out, err);
  for (const auto& start : services.starts) {
    if (const Result<void> started = start(line.options); !started) {
      std::fprintf(err, "flushutil: %s\n", started.error().c_str());
      if (services.refused) services.refused(args, started.error());
      return 2;
    }
    if (services.userQuit && services.userQuit()) {
      if (services.ended) services.ended(line.options, 4, "quit");
      services.writeExit(4);
      return 4;
    }
  }
  services.runSystem();
  const bool stop = services.stopAlertShown();
  const bool skipped = !stop && services.skipped && services.skipped();
  const int status = stop ? 1 : skipped ? 3 : 0;
  if (services.ended) {
    // "updated" is told by the program (its record reached FINISHED): here it is "quit".
    services.ended(line.options, status, stop ? "failed" : skipped ? "skipped" : "quit");
  }
  services.writeExit(status);
  return status;
}

}  // namespace plat::boot

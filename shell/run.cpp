#include "shell/run.h"

#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>

#include "shell/command_line.h"
#include "shell/firmware_info.h"
#include "platform/text/translate.h"

namespace plat::boot {
namespace {

constexpr int kRefused = 2;
// The next step after a refusal, on stderr and in the JSON alike.
constexpr const char* kTryHelp = N_("Try 'flushutil --help'.");

// A refusal with --json: one JSON object on stdout, so that a script reads the outcome the
// same way as after any other run.
void WriteRefusalJson(std::FILE* out, const std::string& message) {
  // Nothing reached a printer: the cause is the refusal, and the next step the usage.
  const nlohmann::json doc = {{"status", kRefused},
                              {"outcome", "refused"},
                              {"updateMode", false},
                              {"foundInUpdateMode", false},
                              {"skipReason", nullptr},
                              {"causeCode", "refused"},
                              {"cause", message},
                              {"nextStepCode", "fix-command-line"},
                              {"nextStep", _(kTryHelp)},
                              {"message", message}};
  std::fprintf(out, "%s\n", DumpJson(doc).c_str());
}

// --json somewhere on a line that cannot be read: the refusal is still JSON.
bool AsksForJson(std::span<const std::string_view> args) {
  return std::find(args.begin(), args.end(), std::string_view("--json")) != args.end();
}

}  // namespace

int Run(std::span<const std::string_view> args, const Services& services, std::FILE* out,
        std::FILE* err) {
  const Result<CommandLine> parsed = ParseCommandLine(args);
  if (!parsed) {
    std::fprintf(err, "flushutil: %s\n%s\n", parsed.error().c_str(), _(kTryHelp));
    if (AsksForJson(args)) WriteRefusalJson(out, parsed.error());
    if (services.refused) services.refused(args, parsed.error());
    return kRefused;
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
      if (line.options.json) WriteRefusalJson(out, started.error());
      if (services.refused) services.refused(args, started.error());
      services.writeExit(kRefused);
      return kRefused;
    }
    if (services.userQuit && services.userQuit()) {
      if (services.ended) services.ended(line.options, 4, "quit");
      services.writeExit(4);
      return 4;
    }
  }
  services.runSystem();
  int status = 4;
  std::string_view outcome = "quit";
  if (services.stopAlertShown()) {
    status = 1, outcome = "failed";
  } else if (services.skipped && services.skipped()) {
    status = 3, outcome = "skipped";
  } else if (services.updated && services.updated()) {
    status = 0, outcome = "updated";
  } else if (const int signal = services.quitSignal ? services.quitSignal() : 0; signal > 0) {
    // As a shell reports a program that a signal ended: 130 for SIGINT, 143 for SIGTERM.
    status = 128 + signal;
  }
  if (services.ended) services.ended(line.options, status, outcome);
  services.writeExit(status);
  return status;
}

}  // namespace plat::boot

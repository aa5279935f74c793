// Chooses the UI backend from the command line, once, at start-up.
#include <string>

#include "platform/startup.h"
#include "platform/ui/headless/headless.h"
#include "platform/ui/ui.h"

plat::StartError plat::StartUi(const Options& options) {
  // Without the headless option, start-up fails with this message.
  if (!options.headless) return std::string("no terminal user interface yet; use --headless");
  ui::headless::Config config;
  config.yes = options.yes;
  if (options.script) {
    std::string error;
    auto script = ui::headless::LoadScript(*options.script, &error);
    if (!script) return error;
    config.script = std::move(*script);
  }
  // Installs the headless backend for the rest of the run.
  ui::Use(ui::headless::MakeHeadlessBackend(std::move(config)));
  // No error: start-up goes on.
  return std::nullopt;
}

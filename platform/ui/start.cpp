// Chooses the UI backend from the command line, once, at start-up: headless with
// --headless, else the terminal when standard input and output are one.
#include <string>

#include "platform/startup.h"
#include "platform/ui/headless/headless.h"
#include "platform/ui/terminal/terminal.h"
#include "platform/ui/ui.h"

plat::StartError plat::StartUi(const Options& options) {
  if (!options.headless) {
    if (options.yes || options.script) return std::string("--yes and --script need --headless");
    std::string error;
    auto terminal = ui::terminal::MakeTerminalBackend(&error);
    if (!terminal) return "cannot show the dialog: " + error + "; use --headless to run without a terminal";
    ui::Use(std::move(terminal));
    return std::nullopt;
  }
  ui::headless::Config config;
  config.yes = options.yes;
  if (options.script) {
    std::string error;
    auto script = ui::headless::LoadScript(*options.script, &error);
    if (!script) return error;
    config.script = std::move(*script);
  }
  ui::Use(ui::headless::MakeHeadlessBackend(std::move(config)));
  return std::nullopt;
}

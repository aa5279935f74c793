// The headless backend: no drawing. The user's actions come from a script and then, with
// --yes, from the unattended policy; once both are used up the run goes on until the
// dialog waits for the user and then quits through the close box, answering OK. What the
// dialog shows is printed as readable lines.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/headless/script.h"
#include "platform/ui/ui.h"

namespace plat::ui::headless {

struct Config {
  Script script;
  bool yes = false;  // --yes: start, confirm, OK every alert, quit at the end
  // Receives each printed line (without its newline); null: standard output.
  std::function<void(const std::string&)> print;
};

std::unique_ptr<Backend> MakeHeadlessBackend(Config config);

}  // namespace plat::ui::headless

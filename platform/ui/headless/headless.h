// The headless backend: no drawing. The user's actions come from a script and then from
// the program's stand-in user (with --yes, the unattended policy); once both are used up
// the run goes on until the dialog waits for its user and then quits through the close
// box, answering OK. What the dialog shows is printed as readable lines.
//
// The backend keeps the mechanics (scripted clicks, waits, answers to alerts); what the
// program's dialog means to a person (which items to print, when it waits, what to press)
// comes from the program through DialogUser (platform/ui/dialog_user.h).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/dialog_user.h"
#include "platform/ui/headless/script.h"
#include "platform/ui/ui.h"

namespace plat::ui::headless {

struct Config {
  Script script;
  // Null: a user who prints nothing, presses nothing, and never sees the dialog rest.
  std::shared_ptr<ui::DialogUser> user;
  // Receives each printed line (without its newline); null: standard output.
  std::function<void(const std::string&)> print;
};

std::unique_ptr<Backend> MakeHeadlessBackend(Config config);

}  // namespace plat::ui::headless

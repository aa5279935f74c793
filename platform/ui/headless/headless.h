// The headless backend: no drawing. The user's actions come from a script and then from
// the program's stand-in user (with --yes, the unattended policy); once both are used up
// the run goes on until the dialog waits for its user and then quits through the close
// box, answering OK. What the dialog shows is printed as readable lines.
//
// The backend keeps the mechanics (scripted clicks, waits, answers to alerts); what the
// program's dialog means to a person (which items to print, when it waits, what to press)
// comes from the program through DialogUser.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>

#include "platform/ui/headless/script.h"
#include "platform/ui/ui.h"

namespace plat::ui::headless {

// A person in front of the program's dialog, as the program describes one. Called on the
// main thread from WaitEvent; never blocks.
class DialogUser {
 public:
  struct Printed {
    int item;
    const char* label;
    bool percent;  // a progress bar: its value is printed; otherwise its text
  };
  virtual ~DialogUser() = default;
  // The items printed as they change, with their labels.
  virtual std::span<const Printed> PrintedItems() const = 0;
  // True while the dialog waits for its user: nothing happens until someone acts.
  virtual bool AtRest(WindowRef dialog) const = 0;
  // Once the script is used up: the item the user presses now, or 0 for none (the backend
  // then quits through the close box once the dialog rests).
  virtual int NextPress(WindowRef dialog) = 0;
};

struct Config {
  Script script;
  // Null: a user who prints nothing, presses nothing, and never sees the dialog rest.
  std::shared_ptr<DialogUser> user;
  // Receives each printed line (without its newline); null: standard output.
  std::function<void(const std::string&)> print;
};

std::unique_ptr<Backend> MakeHeadlessBackend(Config config);

}  // namespace plat::ui::headless

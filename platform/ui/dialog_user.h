// What a backend without a person (the headless one) asks of the program: how a person
// reads the program's dialog. The program implements it (unattended/); the backend keeps
// the mechanics of clicks, waits and answers.
#pragma once

#include <span>

#include "platform/mactypes.h"
#include "platform/ui/ui.h"

namespace plat::ui {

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

}  // namespace plat::ui

// The terminal backend: draws the dialogs and alerts in the terminal with curses and turns
// the person's keys and mouse clicks into the dialog loop's events.
//
// Keys in a dialog: Tab and the arrow keys move the focus among the active buttons, Space
// presses the focused one, Return and Enter go to the dialog as those keys (the default
// item), q and Ctrl-C act as a click in the close box. In an alert: Return and Enter answer
// OK, Esc answers Cancel where there is one, Tab and the arrows choose, Space presses,
// Ctrl-C answers OK. A click of mouse button 1 acts as a click where it lands.
#pragma once

#include <memory>
#include <string>

#include "platform/result.h"
#include "platform/ui/ui.h"

namespace plat::ui::terminal {

// Takes over the terminal on standard input and output. A failure when they are not a
// terminal that can be drawn on. The terminal is given back when the backend is
// destroyed, and when SIGTERM, SIGHUP or SIGQUIT end the process.
Result<std::unique_ptr<Backend>> MakeTerminalBackend();

}  // namespace plat::ui::terminal

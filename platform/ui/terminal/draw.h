// Drawing on the terminal session's screen: a window with its frame and items, an alert
// box over it, the key help, and the note shown while the terminal is too small. Each
// function draws into the screen's buffer; the caller shows the result at once.
#pragma once

#include <string>

#include "platform/ui/terminal/layout.h"
#include "platform/ui/terminal/screen.h"
#include "platform/ui/ui.h"

namespace plat::ui::terminal {

// The frame (title bar with the close box and the title, edges) and the visible items.
// `focus` is the item that Space presses (0: none), `defaultItem` the one Return presses.
void DrawWindow(const Screen& screen, const WindowView& view, const std::string& title,
                const Placement& at, int defaultItem, int focus);

// One line of help under a window placed at `at`, when the screen has room for it.
void DrawHelp(const Screen& screen, const WindowView& view, const Placement& at);

// Where an alert's buttons were drawn, for clicks.
struct AlertButtons {
  Cells ok;
  Cells cancel;  // empty without a Cancel button
};

// An alert box in the middle of the screen: its kind, text, explanation and buttons, the
// focused one (1 OK, 2 Cancel) marked. False, with the room it needs, when the screen is
// too small for it.
bool DrawAlert(const Screen& screen, const AlertRequest& alert, int focus, AlertButtons* buttons,
               int* needRows, int* needCols);

// The note shown instead of what does not fit: how much room is needed and how much the
// terminal has.
void DrawTooSmall(int needRows, int needCols);

// The whole screen's size.
void ScreenSize(int* rows, int* cols);

}  // namespace plat::ui::terminal

// The desktop-window backend: shows each dialog as a GTK 4 window with one real widget per
// item and each alert as a window modal to it, and turns the person's clicks and keys into
// the dialog loop's events.
//
// A click on an active button is a mouse-down in that item, released there; the window's
// close button is a click in the close box; Return and Enter go to the dialog as those keys
// (the default item), Esc and printable keys as theirs. Tab and Space move the focus and
// press the focused button, as in any GTK window. In an alert: OK is the default (Return),
// Esc answers Cancel where there is one. SIGINT, SIGTERM and SIGHUP press the close
// button and answer every alert OK.
//
// For the layout tests, the windows can log what they lay out (layout_report.h): only when
// FLUSHUTIL_GTK_LAYOUT names a folder.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/result.h"
#include "platform/ui/ui.h"

namespace plat::ui::gtk {

// Whether the environment names a display (DISPLAY or WAYLAND_DISPLAY, not empty).
bool DisplayNamed();

// Opens the display once, as the program named `applicationName` (what the desktop and a
// screen reader call it); the windows' class is the program's name, "flushutil", as the
// desktop entry's StartupWMClass says. False when there is no display that GTK can use.
bool OpenDisplay(const std::string& applicationName);

// Opens the display (OpenDisplay). A failure when there is none that GTK can use. Changes
// are shown as they are made, by whichever cooperative thread makes them: all of them run
// on the one OS thread that GTK belongs to.
Result<std::unique_ptr<Backend>> MakeGtkBackend(const std::string& applicationName);

// The desktop's file chooser (native where the desktop has one) for one file to open,
// with one filter: the files of `mimeType` (by content) or named by `pattern`.
struct FileRequest {
  std::string applicationName;
  std::string title;       // the chooser's title
  std::string accept;      // its accepting button, with a mnemonic ("_Open")
  std::string cancel;      // its cancelling button ("_Cancel")
  std::string filterName;  // the filter as the chooser lists it
  std::string mimeType;    // empty: none
  std::string pattern;     // empty: none
};
// The chosen file's path, or nothing when the person cancelled (or chose a file that has
// no local path). A failure when there is no display.
Result<std::optional<std::string>> ChooseFile(const FileRequest& request);

}  // namespace plat::ui::gtk

// The program run in a detached tmux session of a fixed size, against simulated printers on
// the virtual clock, and what its screen shows read back with capture-pane. Each session
// has its own tmux server (its own socket), so tests neither see nor disturb one another.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/platform/ui/bundle.h"

namespace termtest {

// A fresh folder with a firmware file (names, version), removed at the end.
using Bundle = uitest::Bundle;

class Session {
 public:
  // Starts `command` (run by the shell) in a session of cols by rows cells; the session's
  // files go to `folder`.
  Session(const std::string& command, int cols, int rows, const std::string& folder);
  ~Session();  // ends the session's tmux server
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The pane's screen with the lines scrolled off its top before it.
  std::string ScreenWithHistory() const;
  std::string Screen() const;
  void Keys(const std::vector<std::string>& keys) const;
  void Resize(int cols, int rows) const;
  // A click of mouse button 1 (press and release) on a cell, as a terminal reports it
  // (the X10 encoding).
  void Click(int row, int col) const;
  // A tmux format of the pane, e.g. "#{pane_dead}".
  std::string Format(const std::string& format) const;

  // Polls the screen until `ready` holds for it, up to `limit`; the last screen read goes
  // to *last. False when the time ran out.
  bool WaitFor(const std::function<bool(const std::string&)>& ready, std::string* last,
               std::chrono::milliseconds limit = std::chrono::seconds(30)) const;
  // The command's exit status once it has ended (128 + n when signal n ended it), or
  // nothing when it still runs at `limit`.
  std::optional<int> ExitStatus(std::chrono::milliseconds limit = std::chrono::seconds(30)) const;
  // The process id of the command the pane's shell runs.
  std::string ProgramPid() const;

 private:
  std::vector<std::string> Tmux(std::vector<std::string> args) const;
  std::string socket_;
  std::string config_;
  std::string status_;
};

// What an alert box on the screen shows: its kind ("Stop", "Note", "Caution"), its text
// with the line breaks of the box turned into spaces, and its buttons' row.
struct AlertBox {
  std::string kind;
  std::string text;
  std::string buttons;
};
std::optional<AlertBox> FindAlert(const std::string& screen);

// How a dialog button with this title is shown.
enum class Shown { kHidden, kInactive, kActive };
Shown Button(const std::string& screen, const std::string& title);
// Whether the state marker with this title is lit.
bool MarkerLit(const std::string& screen, const std::string& title);
// The percentage on the row that holds `label`; nothing when there is none.
std::optional<int> BarPercent(const std::string& screen, const std::string& label);

// The first cell (row, column) where `text` shows on the screen; nothing when it does not.
std::optional<std::pair<int, int>> Locate(const std::string& screen, const std::string& text);

// Text of the program's string lists.
std::string Text(short list, short index);

}  // namespace termtest

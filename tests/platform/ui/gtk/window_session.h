// The program's window on a virtual X display, driven as a person drives it: a private Xvfb
// server, the program started on it against simulated printers on the virtual clock, and
// xdotool for the clicks and keys. Each test program starts its own server on a free
// display number, so tests that run at once never meet.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/platform/ui/bundle.h"

namespace wintest {

// An Xvfb server on the first free display number, ended with the object.
class XServer {
 public:
  // A screen of 1280x1024 by default; `screen` ("WIDTHxHEIGHT") for a window that needs more.
  explicit XServer(const std::string& screen = "1280x1024");
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;
  bool Up() const { return !display_.empty(); }
  const std::string& Display() const { return display_; }  // ":N"
  // What a program needs to draw on this server with GTK: DISPLAY, software rendering, no
  // accessibility bus.
  std::map<std::string, std::string> Environment() const;

 private:
  pid_t pid_ = -1;
  std::string display_;
};

using Bundle = uitest::Bundle;

// The program started in the background with its output kept in files.
class Program {
 public:
  Program(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
          const std::string& folder);
  ~Program();  // ends the program if it still runs
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  // The exit status once it has ended, or nothing when it still runs at `limit`.
  std::optional<int> Exit(std::chrono::milliseconds limit = std::chrono::seconds(30));
  std::string Errors() const;  // what it wrote on stderr
  // Sends it a signal; false when it has ended or the signal could not be sent.
  bool Signal(int signal) const;

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::string err_;
};

// xdotool on one display.
class Desk {
 public:
  explicit Desk(const XServer& x) : env_(x.Environment()) {}
  // The visible windows whose WM_CLASS is this instance name and class.
  std::vector<std::string> WindowsOfClass(const std::string& instance, const std::string& cls) const;
  // The visible windows with this exact title, oldest first.
  std::vector<std::string> Windows(const std::string& title) const;
  // Polls until `count` such windows are visible; their ids, or nothing at `limit`.
  std::optional<std::vector<std::string>> WaitWindows(
      const std::string& title, std::size_t count,
      std::chrono::milliseconds limit = std::chrono::seconds(30)) const;
  // The window's size (width, height).
  std::pair<int, int> Size(const std::string& window) const;
  // A click of button 1 at a point of the window.
  void Click(const std::string& window, int x, int y) const;
  // Moves the pointer over the window (without a window manager the keyboard follows the
  // pointer) and presses a key, e.g. "Return", "Escape".
  void Key(const std::string& window, const std::string& key) const;
  // Types a text into the window as a person types it, key by key.
  void Type(const std::string& window, const std::string& text) const;

 private:
  std::string Xdotool(const std::vector<std::string>& args) const;
  std::map<std::string, std::string> env_;
};

// Lays the program's dialog out on the server once, as the program does, and returns where
// the window shows its buttons: item -> (x, y) in the window; 0 is the close button. Opens
// GTK in the calling process on that server. Empty when the layout never came.
std::map<int, std::pair<int, int>> MeasureButtons(const XServer& x);

// Entry `index` of the program's string list `list`.
std::string Text(short list, short index);

// The transcript's events as JSON, one per line (a line still being written is left out).
std::vector<nlohmann::json> ReadTranscript(const std::string& path);
// The item and alert events, without their ticks: what a user saw change and answered.
std::vector<nlohmann::json> SeenEvents(const std::vector<nlohmann::json>& events);

}  // namespace wintest

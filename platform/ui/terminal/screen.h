// The terminal session of the terminal backend: curses on standard input and output, and
// reading what the person typed or clicked and the signals that came. One session at a
// time; the terminal is restored when it ends, and also when a signal ends the process at
// once (SIGQUIT, or a second quitting signal).
#pragma once

#include <deque>
#include <memory>
#include <string>

#include "platform/result.h"

namespace plat::ui::terminal {

// What arrived from the person or the system.
struct Input {
  enum class Kind {
    kKey,        // `key`: a character code or a curses key code (KEY_*)
    kPress,      // mouse button 1 went down at `row`, `col`
    kRelease,    // mouse button 1 went up at `row`, `col`
    kClick,      // down and up at `row`, `col`, reported as one
    kInterrupt,  // SIGINT (Ctrl-C)
    kQuit,       // SIGTERM or SIGHUP: quit, the quit question answered OK
    kResize,     // the terminal has a new size (already applied to the screen)
  };
  Kind kind = Kind::kKey;
  int key = 0;
  int row = 0;
  int col = 0;
};

// Colour pairs; without colours every pair is plain.
enum class Ink { kPlain, kFrame, kBar, kStop, kCaution, kNote, kLit };

class Screen {
 public:
  // Takes over the terminal: needs standard input and output to be a terminal that curses
  // knows. A failure when it cannot.
  static Result<std::unique_ptr<Screen>> Open();
  ~Screen();  // gives the terminal back as it was
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // Returns when input is there, a signal arrived, or `timeoutMs` passed (-1: no limit).
  // Sleeps in poll(); never spins.
  void Wait(int timeoutMs);
  // Appends everything that arrived since the last call. Never blocks.
  void Read(std::deque<Input>* inputs);

  bool HasColours() const { return colours_; }
  // The curses attribute of an ink (0 for plain, or without colours).
  int Attribute(Ink ink) const;

 private:
  Screen() = default;
  bool colours_ = false;
  void* screen_ = nullptr;  // the curses SCREEN
};

}  // namespace plat::ui::terminal

#include "platform/ui/terminal/screen.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>

#define NCURSES_NOMACROS
#include <curses.h>
#include <term.h>

#include "platform/signals.h"
#include "platform/text/outside_text.h"
#include "platform/text/translate.h"

namespace plat::ui::terminal {
namespace {

// What gives the terminal back from inside a signal handler, where curses cannot be
// called: set while the screen is open.
struct Restore {
  termios saved{};
  bool haveSaved = false;
  // Leave the alternate screen, show the cursor, plain attributes, no mouse reports.
  char restore[512] = {};
  std::size_t restoreLength = 0;
};
Restore g_restore;

// The last words before a signal ends the process: only what is async-signal-safe.
void GiveTerminalBack() {
  if (g_restore.haveSaved) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_restore.saved);
  if (g_restore.restoreLength > 0) {
    [[maybe_unused]] const ssize_t n =
        ::write(STDOUT_FILENO, g_restore.restore, g_restore.restoreLength);
  }
}

void AppendRestore(const char* capability) {
  const char* s = ::tigetstr(const_cast<char*>(capability));
  if (!s || s == reinterpret_cast<char*>(-1)) return;
  const std::size_t n = std::strlen(s);
  if (g_restore.restoreLength + n >= sizeof g_restore.restore) return;
  std::memcpy(g_restore.restore + g_restore.restoreLength, s, n);
  g_restore.restoreLength += n;
}

void InitColours() {
  ::start_color();
  ::use_default_colors();
  ::init_pair(short(Ink::kFrame), COLOR_CYAN, -1);
  ::init_pair(short(Ink::kBar), COLOR_GREEN, -1);
  ::init_pair(short(Ink::kStop), COLOR_RED, -1);
  ::init_pair(short(Ink::kCaution), COLOR_YELLOW, -1);
  ::init_pair(short(Ink::kNote), COLOR_BLUE, -1);
  ::init_pair(short(Ink::kLit), COLOR_GREEN, -1);
}

void ReadMouse(std::deque<Input>* inputs) {
  MEVENT m{};
  if (::getmouse(&m) != OK) return;
  auto push = [&](Input::Kind kind) { inputs->push_back(Input{kind, 0, m.y, m.x}); };
  if (m.bstate & BUTTON1_PRESSED) push(Input::Kind::kPress);
  if (m.bstate & BUTTON1_RELEASED) push(Input::Kind::kRelease);
  if (m.bstate & (BUTTON1_CLICKED | BUTTON1_DOUBLE_CLICKED | BUTTON1_TRIPLE_CLICKED)) {
    push(Input::Kind::kClick);
  }
}

}  // namespace

Result<std::unique_ptr<Screen>> Screen::Open() {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    return Failure{_("standard input and output are not a terminal")};
  }
  const char* term = std::getenv("TERM");
  if (!term || !*term) {
    return Failure{_("TERM is not set, so the terminal cannot be drawn on")};
  }
  // Caught before curses starts: curses then leaves SIGINT, SIGTERM and SIGWINCH to us.
  if (!signals::Start()) {
    return Failure{text::Format(_("cannot watch the signals: %s"), std::strerror(errno))};
  }
  g_restore.haveSaved = ::tcgetattr(STDIN_FILENO, &g_restore.saved) == 0;

  // The terminal's character set, so that frames are drawn with its own line characters
  // (texts are ASCII: Printable). Only the character type: numbers keep the C format.
  std::setlocale(LC_CTYPE, "");
  SCREEN* s = ::newterm(nullptr, stdout, stdin);
  if (!s) {
    g_restore.haveSaved = false;
    return Failure{text::Format(_("the terminal \"%s\" is not known to curses"),
                                text::EscapeOutsideText(term).c_str())};
  }
  ::set_term(s);
  ::cbreak();
  ::noecho();
  ::nonl();
  ::intrflush(stdscr, FALSE);
  ::keypad(stdscr, TRUE);
  ::nodelay(stdscr, TRUE);
  ::set_escdelay(25);
  ::curs_set(0);
  ::mousemask(BUTTON1_PRESSED | BUTTON1_RELEASED | BUTTON1_CLICKED, nullptr);
  ::mouseinterval(0);  // presses and releases come one by one, for dragging

  std::unique_ptr<Screen> screen(new Screen);
  screen->screen_ = s;
  screen->colours_ = ::has_colors();
  if (screen->colours_) InitColours();

  g_restore.restoreLength = 0;
  AppendRestore("sgr0");
  AppendRestore("cnorm");
  AppendRestore("rmkx");
  if (::has_mouse()) {
    static constexpr char kMouseOff[] = "\033[?1000l\033[?1006l";
    std::memcpy(g_restore.restore + g_restore.restoreLength, kMouseOff, sizeof kMouseOff - 1);
    g_restore.restoreLength += sizeof kMouseOff - 1;
  }
  AppendRestore("rmcup");
  // Ctrl-C asks the quit question; a signal that ends the program gives the terminal back.
  signals::SetInterruptIsKey(true);
  signals::SetLastWords(GiveTerminalBack);
  return screen;
}

Screen::~Screen() {
  signals::SetLastWords(nullptr);
  signals::SetInterruptIsKey(false);
  ::endwin();
  ::delscreen(static_cast<SCREEN*>(screen_));
  if (g_restore.haveSaved) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_restore.saved);
  g_restore.haveSaved = false;
  g_restore.restoreLength = 0;
}

void Screen::Wait(int timeoutMs) {
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signals::Fd(), POLLIN, 0}};
  // EINTR is a wake-up like any other: the caller reads what the signal left.
  ::poll(fds, 2, timeoutMs);
}

void Screen::Read(std::deque<Input>* inputs) {
  signals::Drain();
  if (signals::TakeQuit()) inputs->push_back(Input{Input::Kind::kQuit, 0, 0, 0});
  if (signals::TakeInterrupt()) inputs->push_back(Input{Input::Kind::kInterrupt, 0, 0, 0});
  for (int ch; (ch = ::wgetch(stdscr)) != ERR;) {
    if (ch == KEY_MOUSE) {
      ReadMouse(inputs);
    } else if (ch == KEY_RESIZE) {
      inputs->push_back(Input{Input::Kind::kResize, 0, 0, 0});
    } else {
      inputs->push_back(Input{Input::Kind::kKey, ch, 0, 0});
    }
  }
  // A new size after the keys read with it: keys typed while the terminal had its old
  // size are never taken as typed at the new one.
  if (signals::TakeResize()) {
    winsize ws{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
      ::resizeterm(ws.ws_row, ws.ws_col);
    }
    inputs->push_back(Input{Input::Kind::kResize, 0, 0, 0});
  }
}

int Screen::Attribute(Ink ink) const {
  if (!colours_ || ink == Ink::kPlain) return 0;
  return int(COLOR_PAIR(int(ink)));
}

}  // namespace plat::ui::terminal

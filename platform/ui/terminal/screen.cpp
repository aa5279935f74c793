#include "platform/ui/terminal/screen.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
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

namespace plat::ui::terminal {
namespace {

// State that the signal handlers read or write: plain data, set before the handlers are
// installed and cleared after they are removed.
struct SignalState {
  int wakeRead = -1;
  int wakeWrite = -1;
  volatile sig_atomic_t interrupted = 0;
  volatile sig_atomic_t resized = 0;
  termios saved{};
  bool haveSaved = false;
  // What puts the terminal back from inside a handler, where curses cannot be called:
  // leave the alternate screen, show the cursor, plain attributes, no mouse reports.
  char restore[512] = {};
  std::size_t restoreLength = 0;
};
SignalState g_signals;

constexpr int kCaught[] = {SIGINT, SIGWINCH, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction g_previous[sizeof kCaught / sizeof kCaught[0]];

void Wake() {
  const int saved = errno;
  if (g_signals.wakeWrite >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signals.wakeWrite, &byte, 1);
  }
  errno = saved;
}

void OnInterrupt(int) {
  g_signals.interrupted = 1;
  Wake();
}

void OnResize(int) {
  g_signals.resized = 1;
  Wake();
}

// The process ends: give the terminal back with what is async-signal-safe, then end it
// the way the signal would have.
void OnTerminate(int sig) {
  if (g_signals.haveSaved) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_signals.saved);
  if (g_signals.restoreLength > 0) {
    [[maybe_unused]] const ssize_t n =
        ::write(STDOUT_FILENO, g_signals.restore, g_signals.restoreLength);
  }
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void AppendRestore(const char* capability) {
  const char* s = ::tigetstr(const_cast<char*>(capability));
  if (!s || s == reinterpret_cast<char*>(-1)) return;
  const std::size_t n = std::strlen(s);
  if (g_signals.restoreLength + n >= sizeof g_signals.restore) return;
  std::memcpy(g_signals.restore + g_signals.restoreLength, s, n);
  g_signals.restoreLength += n;
}

void InstallHandlers() {
  for (std::size_t i = 0; i < sizeof kCaught / sizeof kCaught[0]; ++i) {
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    const int sig = kCaught[i];
    sa.sa_handler = sig == SIGINT ? OnInterrupt : sig == SIGWINCH ? OnResize : OnTerminate;
    ::sigaction(sig, &sa, &g_previous[i]);
  }
}

void RemoveHandlers() {
  for (std::size_t i = 0; i < sizeof kCaught / sizeof kCaught[0]; ++i) {
    ::sigaction(kCaught[i], &g_previous[i], nullptr);
  }
}

void CloseWakePipe() {
  if (g_signals.wakeRead >= 0) ::close(g_signals.wakeRead);
  if (g_signals.wakeWrite >= 0) ::close(g_signals.wakeWrite);
  g_signals.wakeRead = g_signals.wakeWrite = -1;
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
    return Failure{"standard input and output are not a terminal"};
  }
  const char* term = std::getenv("TERM");
  if (!term || !*term) {
    return Failure{"TERM is not set, so the terminal cannot be drawn on"};
  }
  int fds[2];
  if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
    return Failure{std::string("cannot create a pipe: ") + std::strerror(errno)};
  }
  g_signals.wakeRead = fds[0];
  g_signals.wakeWrite = fds[1];
  g_signals.haveSaved = ::tcgetattr(STDIN_FILENO, &g_signals.saved) == 0;
  // Ours before curses starts: curses then leaves SIGINT, SIGTERM and SIGWINCH to us.
  InstallHandlers();

  // The terminal's character set, so that frames are drawn with its own line characters
  // (texts are ASCII: Printable). Only the character type: numbers keep the C format.
  std::setlocale(LC_CTYPE, "");
  SCREEN* s = ::newterm(nullptr, stdout, stdin);
  if (!s) {
    RemoveHandlers();
    CloseWakePipe();
    return Failure{std::string("the terminal \"") + term + "\" is not known to curses"};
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

  g_signals.restoreLength = 0;
  AppendRestore("sgr0");
  AppendRestore("cnorm");
  AppendRestore("rmkx");
  if (::has_mouse()) {
    static constexpr char kMouseOff[] = "\033[?1000l\033[?1006l";
    std::memcpy(g_signals.restore + g_signals.restoreLength, kMouseOff, sizeof kMouseOff - 1);
    g_signals.restoreLength += sizeof kMouseOff - 1;
  }
  AppendRestore("rmcup");
  return screen;
}

Screen::~Screen() {
  ::endwin();
  ::delscreen(static_cast<SCREEN*>(screen_));
  RemoveHandlers();
  if (g_signals.haveSaved) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_signals.saved);
  g_signals.haveSaved = false;
  g_signals.restoreLength = 0;
  g_signals.interrupted = 0;
  g_signals.resized = 0;
  CloseWakePipe();
}

void Screen::Wait(int timeoutMs) {
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {g_signals.wakeRead, POLLIN, 0}};
  // EINTR is a wake-up like any other: the caller reads what the signal left.
  ::poll(fds, 2, timeoutMs);
}

void Screen::Read(std::deque<Input>* inputs) {
  char drain[64];
  while (::read(g_signals.wakeRead, drain, sizeof drain) > 0) {
  }
  if (g_signals.interrupted) {
    g_signals.interrupted = 0;
    inputs->push_back(Input{Input::Kind::kInterrupt, 0, 0, 0});
  }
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
  if (g_signals.resized) {
    g_signals.resized = 0;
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

/*
 * Runs the GTK tests' outside world: an Xvfb server on a display number it picks itself, the
 * program as a child process with its stderr kept in a file, and xdotool to find, measure, click
 * and type into windows by exact title. MeasureButtons builds the main dialog inside this test
 * process to find where its first buttons land, and Text and the transcript readers give the texts
 * and events the tests compare against. Desk and Program take their environment from an XServer,
 * so the server must be up first. A Program not yet reaped by Exit is sent SIGTERM when destroyed.
 */
#include "tests/platform/ui/gtk/window_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "platform/ui/gtk/widgets.h"
#include "resources/resource_file.h"
#include "tests/spawn.h"
#include "ui/dialog_items.h"

namespace wintest {
namespace {

using namespace std::chrono_literals;

// A file that cannot be opened reads as an empty string, so Errors() before the program has
// written anything gives "".
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

// display_ is set only as the last step, so every early return leaves it empty and the server
// counts as not up.
XServer::XServer(const std::string& screen) {
  // Xvfb picks a free display number itself and writes it to the descriptor named.
  // -noreset: by default the server resets each time its last client leaves, and a client
  // that connects during the reset (the program, right after a test's xdotool) is refused.
  int pipeFds[2];
  // O_CLOEXEC keeps both ends out of other children; only the write end is handed on, to Xvfb,
  // through keep.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return;
  pid_ = spawn::Start({"Xvfb", "-displayfd", std::to_string(pipeFds[1]), "-screen", "0", screen + "x24",
                       "-nolisten", "tcp", "-noreset"},
                      {.keep = pipeFds[1]});
  ::close(pipeFds[1]);
  std::string number;
  pollfd fd{pipeFds[0], POLLIN, 0};
  // Each byte may take up to 10 s to arrive; "99\n" gives the number "99".
  while (::poll(&fd, 1, 10000) > 0) {
    char c = 0;
    if (::read(pipeFds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  ::close(pipeFds[0]);
  // No number means no usable server, but pid_ is already set, so the destructor still stops
  // whatever was started.
  if (number.empty()) return;
  // The number comes once the server listens; a loaded machine may still make the first
  // clients wait. Up() only once a client has been served, so that a program started
  // next finds a display that answers.
  const std::map<std::string, std::string> env = {{"DISPLAY", ":" + number}};
  const auto end = std::chrono::steady_clock::now() + 10s;
  // Retried every 50 ms for up to 10 s.
  while (spawn::Run({"xdotool", "getdisplaygeometry"}, {.env = env}) != 0) {
    if (std::chrono::steady_clock::now() >= end) return;
    std::this_thread::sleep_for(50ms);
  }
  display_ = ":" + number;
}

XServer::~XServer() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    spawn::WaitExit(pid_, 5s);
  }
}

// Pins GTK to this X display and to cairo drawing, and turns off the accessibility bridge.
std::map<std::string, std::string> XServer::Environment() const {
  return {{"DISPLAY", display_},
          {"GDK_BACKEND", "x11"},
          {"GSK_RENDERER", "cairo"},
          {"NO_AT_BRIDGE", "1"}};
}

Program::Program(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                 const std::string& folder)
    : err_(folder + "/stderr.txt") {
  pid_ = spawn::Start(argv, {.env = env, .err = spawn::Stream::File(err_)});
}

Program::~Program() {
  // status_ is set only by Exit, so a program already reaped is never signalled.
  if (pid_ > 0 && !status_) {
    ::kill(pid_, SIGTERM);
    spawn::WaitExit(pid_, 5s);
  }
}

std::optional<int> Program::Exit(std::chrono::milliseconds limit) {
  // Once an exit status is known it is kept; later calls return it at once. Nullopt means the
  // program still ran when the limit passed.
  if (!status_ && pid_ > 0) status_ = spawn::WaitExit(pid_, limit);
  return status_;
}

std::string Program::Errors() const { return ReadFile(err_); }

bool Program::Signal(int signal) const { return pid_ > 0 && !status_ && ::kill(pid_, signal) == 0; }

std::string Desk::Xdotool(const std::vector<std::string>& args) const {
  std::vector<std::string> argv = {"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string out;
  // The exit status is ignored, so a failed search reads as no output and no windows.
  spawn::Run(argv, {.env = env_}, &out);
  return out;
}

std::vector<std::string> Desk::WindowsOfClass(const std::string& instance, const std::string& cls) const {
  // Keeps only the windows found by both searches, in the order of the instance search.
  std::istringstream byInstance(Xdotool({"search", "--onlyvisible", "--classname", "^" + instance + "$"}));
  std::istringstream byClass(Xdotool({"search", "--onlyvisible", "--class", "^" + cls + "$"}));
  std::vector<std::string> a, b, both;
  for (std::string id; byInstance >> id;) a.push_back(id);
  for (std::string id; byClass >> id;) b.push_back(id);
  for (const auto& id : a)
    if (std::find(b.begin(), b.end(), id) != b.end()) both.push_back(id);
  return both;
}

std::vector<std::string> Desk::Windows(const std::string& title) const {
  // Search matches a pattern; the exact title is checked here.
  std::istringstream ids(Xdotool({"search", "--onlyvisible", "--name", title}));
  std::vector<std::string> found;
  for (std::string id; ids >> id;) {
    std::string name = Xdotool({"getwindowname", id});
    if (!name.empty() && name.back() == '\n') name.pop_back();
    if (name == title) found.push_back(id);
  }
  // The IDs are compared as numbers, so "9" comes before "10".
  std::sort(found.begin(), found.end(),
            [](const std::string& a, const std::string& b) { return std::stoul(a) < std::stoul(b); });
  return found;
}

std::optional<std::vector<std::string>> Desk::WaitWindows(const std::string& title, std::size_t count,
                                                          std::chrono::milliseconds limit) const {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    auto found = Windows(title);
    // Needs exactly count windows; both fewer and more keep it polling.
    if (found.size() == count) return found;
    if (std::chrono::steady_clock::now() >= end) return std::nullopt;
    std::this_thread::sleep_for(20ms);
  }
}

std::pair<int, int> Desk::Size(const std::string& window) const {
  std::istringstream in(Xdotool({"getwindowgeometry", "--shell", window}));
  int width = 0;
  int height = 0;
  for (std::string line; std::getline(in, line);) {
    // A missing WIDTH or HEIGHT line leaves that side at 0.
    if (line.starts_with("WIDTH=")) width = std::stoi(line.substr(6));
    if (line.starts_with("HEIGHT=")) height = std::stoi(line.substr(7));
  }
  return {width, height};
}

void Desk::Click(const std::string& window, int x, int y) const {
  Xdotool({"mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"});
}

void Desk::Key(const std::string& window, const std::string& key) const {
  Xdotool({"mousemove", "--window", window, "2", "2", "key", key});
}

void Desk::Type(const std::string& window, const std::string& text) const {
  Xdotool({"mousemove", "--window", window, "2", "2", "type", "--delay", "20", text});
}

// setenv changes this whole test process's environment before GTK is initialised. The result can
// hold fewer than four items if some never report a center within 10 s, and it is empty if GTK or
// the dialog fails to start.
std::map<int, std::pair<int, int>> MeasureButtons(const XServer& x) {
  std::map<int, std::pair<int, int>> centers;
  for (const auto& [name, value] : x.Environment()) ::setenv(name.c_str(), value.c_str(), 1);
  if (!gtk_init_check()) return centers;
  flushutil::resources::OpenApplicationFile();
  DialogRef dialog = GetNewDialog(ui::kMainDialogID, nullptr, kInFrontOfAllWindows);
  if (!dialog) return centers;
  ControlRef update = nullptr;
  GetDialogItemAsControl(dialog, ui::kItemUpdate, &update);
  ShowControl(update);  // hidden in READY, where the program's window opens
  ShowWindow(GetDialogWindow(dialog));
  {
    // Scoped so that the window goes before the pending events are drained and the dialog is
    // disposed. Its callbacks ignore items and keys.
    plat::ui::gtk::DialogWindow window(GetDialogWindow(dialog), [](int) {}, [](UInt8) {});
    window.Sync();
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (centers.size() < 4 && std::chrono::steady_clock::now() < end) {
      g_main_context_iteration(nullptr, FALSE);
      for (int item : {0, 1, 2, 3}) {
        if (auto at = window.ItemCenter(item)) centers[item] = *at;
      }
      std::this_thread::sleep_for(5ms);
    }
  }
  while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
  DisposeDialog(dialog);
  return centers;
}

// Reads the string at index in the resource list and turns it from a Pascal string into
// std::string.
std::string Text(short list, short index) {
  flushutil::resources::OpenApplicationFile();
  Str255 s;
  GetIndString(s, list, index);
  return plat::text::FromPascal(s);
}

std::vector<nlohmann::json> ReadTranscript(const std::string& path) {
  std::vector<nlohmann::json> events;
  std::istringstream in(ReadFile(path));
  for (std::string line; std::getline(in, line);) {
    // Parsing without exceptions skips malformed lines, such as a last line still being written.
    auto e = nlohmann::json::parse(line, nullptr, false);
    if (!e.is_discarded()) events.push_back(std::move(e));
  }
  return events;
}

// Each event is a copy, so erasing tick leaves the caller's events intact. Without the ticks, two
// runs compare equal whatever their timing.
std::vector<nlohmann::json> SeenEvents(const std::vector<nlohmann::json>& events) {
  std::vector<nlohmann::json> seen;
  for (nlohmann::json e : events) {
    if (e.value("event", "") != "item" && e.value("event", "") != "alert") continue;
    e.erase("tick");
    seen.push_back(std::move(e));
  }
  return seen;
}

}  // namespace wintest

/*
 * Runs a shell command in a detached tmux session and reads back what its screen shows. Each
 * session has its own tmux server socket and config file. The constructor writes the config,
 * clears the old status file and starts a session named "run". Every other method reaches that
 * session through Tmux, which puts the environment, locale, socket and config in front of each
 * tmux command. The free functions parse captured screens. FindAlert and Locate decode UTF-8 so
 * they can match the box-drawing characters and count cells. Button, MarkerLit and BarPercent
 * search plain substrings.
 */
#include "tests/platform/ui/terminal/tmux_session.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <cstdio>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "platform/resources.h"
#include "platform/text.h"
#include "resources/resource_file.h"
#include "tests/spawn.h"

namespace termtest {
namespace {

// Splits on '\n'. A trailing newline adds no empty last line, and empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A line as code points: the frames are drawn with the terminal's line characters.
std::u32string Decode(const std::string& s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    // The lead byte sets the sequence length. For example, "┌" is E2 94 8C: extra is 2, c starts
    // at 0x2, then becomes 0x94, then 0x250C.
    int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    // A sequence cut short by the end of the string keeps the bits read so far, and the index
    // still moves past the end, so the loop stops.
    for (int k = 1; k <= extra && i + std::size_t(k) < s.size(); ++k) {
      c = (c << 6) | (static_cast<unsigned char>(s[i + std::size_t(k)]) & 0x3F);
    }
    out.push_back(c);
    i += std::size_t(extra) + 1;
  }
  return out;
}

// Code points back to text: ASCII stays, line characters become spaces.
std::string Ascii(const std::u32string& s) {
  std::string out;
  // Each code point yields exactly one char, so column positions stay the same as in the decoded
  // row.
  for (char32_t c : s) out += c < 0x80 ? char(c) : ' ';
  return out;
}

std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \n");
  if (b == std::string::npos) return "";
  // Only spaces and newlines are trimmed; tabs and other whitespace stay.
  return s.substr(b, s.find_last_not_of(" \n") - b + 1);
}

}  // namespace

Session::Session(const std::string& command, int cols, int rows, const std::string& folder) {
  static std::atomic<int> count{0};
  // The pid keeps parallel test processes apart, and the shared atomic counter keeps sessions
  // within one process apart.
  socket_ = "flushterm-" + std::to_string(::getpid()) + "-" + std::to_string(count++);
  // No status line: the program has the whole window. The pane stays after the program
  // ends, so that its exit status and the terminal's state can be read.
  config_ = folder + "/tmux.conf";
  std::ofstream(config_) << "set -g status off\nset -g remain-on-exit on\n"
                            "set -g default-terminal screen\n";
  // The shell in the pane notes the exit status: tmux itself was seen to miss, now and
  // then, that a pane's process had ended.
  status_ = folder + "/" + socket_ + ".status";
  // Without this, ExitStatus could read a status left by an earlier run that used the same socket
  // name.
  std::remove(status_.c_str());
  // In a build under AddressSanitizer its notices go to a file: written on the pane they
  // would draw over the dialog that the test reads (the sanitizer warns once that it
  // follows context switches only in part).
  const char* asan = std::getenv("ASAN_OPTIONS");
  // The log path is appended to any existing options. When ASAN_OPTIONS is unset, the value begins
  // with a colon.
  const std::string sanitizer = "ASAN_OPTIONS='" + std::string(asan ? asan : "") +
                                ":log_path=" + folder + "/asan' ";
  // The shell writes the command's exit status to the status file only once the command has ended.
  // The session name "run" is the target of every later call.
  Tmux({"new-session", "-d", "-x", std::to_string(cols), "-y", std::to_string(rows), "-s", "run",
        sanitizer + command + "; echo $? > '" + status_ + "'"});
}

// kill-server ends every session on this socket, so the server does not outlive the test.
Session::~Session() { Tmux({"kill-server"}); }

std::vector<std::string> Session::Tmux(std::vector<std::string> args) const {
  // A UTF-8 locale for the server, the program and the captures alike.
  std::vector<std::string> argv = {"env",    "-u", "TMUX",     "LC_ALL=C.UTF-8", TMUX_PROGRAM,
                                   "-u",     "-L", socket_, "-f",             config_};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string out;
  spawn::Run(argv, {}, &out);
  return Lines(out);
}

std::string Session::Screen() const {
  std::string screen;
  // Each captured line gets its newline back, so a non-empty screen always ends with '\n'.
  for (const auto& line : Tmux({"capture-pane", "-p", "-t", "run"})) screen += line + "\n";
  return screen;
}

std::string Session::ScreenWithHistory() const {
  std::string screen;
  // "-S -" starts the capture at the oldest line of the history.
  for (const auto& line : Tmux({"capture-pane", "-p", "-S", "-", "-t", "run"})) screen += line + "\n";
  return screen;
}

void Session::Keys(const std::vector<std::string>& keys) const {
  std::vector<std::string> args = {"send-keys", "-t", "run"};
  args.insert(args.end(), keys.begin(), keys.end());
  Tmux(args);
}

void Session::Resize(int cols, int rows) const {
  Tmux({"resize-window", "-t", "run", "-x", std::to_string(cols), "-y", std::to_string(rows)});
}

void Session::Click(int row, int col) const {
  auto report = [&](int button) {
    // Button, column and row are each offset by 32, and the column and row are 1-based. For
    // example, Click(9, 30) sends the bytes ' ', '?' and '*'; button code 3 is the release.
    return std::string("\033[M") + char(32 + button) + char(32 + col + 1) + char(32 + row + 1);
  };
  // -l sends the bytes literally, so tmux does not read them as key names.
  Tmux({"send-keys", "-t", "run", "-l", report(0) + report(3)});
}

std::string Session::Format(const std::string& format) const {
  const auto lines = Tmux({"display-message", "-p", "-t", "run", format});
  // Returns an empty string when tmux printed nothing.
  return lines.empty() ? std::string() : lines.front();
}

bool Session::WaitFor(const std::function<bool(const std::string&)>& ready, std::string* last,
                      std::chrono::milliseconds limit) const {
  const auto end = std::chrono::steady_clock::now() + limit;
  // The screen is read at least once even with a zero limit, then polled every 40 ms.
  for (;;) {
    *last = Screen();
    if (ready(*last)) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
}

std::optional<int> Session::ExitStatus(std::chrono::milliseconds limit) const {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    std::ifstream in(status_);
    int status = 0;
    // The read fails until the shell has written the file, so a limit of zero gives a single
    // check.
    if (in >> status) return status;
    if (std::chrono::steady_clock::now() >= end) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
}

std::string Session::ProgramPid() const {
  std::string out;
  // pane_pid is the pane's shell, so the program is found as that shell's child.
  spawn::Run({"ps", "-o", "pid=", "--ppid", Format("#{pane_pid}")}, {}, &out);
  return Trim(out);
}

std::optional<AlertBox> FindAlert(const std::string& screen) {
  std::vector<std::u32string> rows;
  for (const auto& line : Lines(screen)) rows.push_back(Decode(line));
  for (std::size_t top = 0; top < rows.size(); ++top) {
    const std::u32string& row = rows[top];
    const auto left = row.find(U'┌');
    // The search for the right corner starts at the left corner, so a stray ┐ earlier on the row
    // is skipped.
    const auto right = row.find(U'┐', left == std::u32string::npos ? 0 : left);
    if (left == std::u32string::npos || right == std::u32string::npos) continue;
    const std::string kind = Trim(Ascii(row.substr(left + 1, right - left - 1)));
    if (kind != "Stop" && kind != "Note" && kind != "Caution") continue;
    AlertBox box;
    box.kind = kind;
    for (std::size_t r = top + 1; r < rows.size(); ++r) {
      // The box ends at its bottom-left corner or at a row too short to reach the right border.
      if (rows[r].size() <= right || rows[r][left] == U'└') break;
      const std::string inside = Ascii(rows[r].substr(left + 1, right - left - 1));
      // The row holding the default OK button is taken as the button row, and it closes the box.
      if (inside.find("[[ OK ]]") != std::string::npos) {
        box.buttons = Trim(inside);
        break;
      }
      // The first five cells inside the border are dropped. Rows with nothing after them add no
      // text.
      const std::string words = inside.size() > 5 ? Trim(inside.substr(5)) : "";
      if (!words.empty()) box.text += (box.text.empty() ? "" : " ") + words;
    }
    // Only the first box whose title is Stop, Note or Caution is returned.
    return box;
  }
  return std::nullopt;
}

Shown Button(const std::string& screen, const std::string& title) {
  if (screen.find("[ " + title + " ]") != std::string::npos ||
      screen.find("[[ " + title + " ]]") != std::string::npos) {
    // Single brackets or double brackets (the default button) both count as active.
    return Shown::kActive;
  }
  // An inactive button is its title alone, with room on both sides; a marker's title
  // follows its lamp.
  return screen.find("  " + title + "  ") != std::string::npos ? Shown::kInactive : Shown::kHidden;
}

bool MarkerLit(const std::string& screen, const std::string& title) {
  return screen.find("(*) " + title) != std::string::npos;
}

std::optional<int> BarPercent(const std::string& screen, const std::string& label) {
  for (const auto& line : Lines(screen)) {
    const auto at = line.find(label);
    if (at == std::string::npos) continue;
    const std::string rest = line.substr(at + label.size());
    const auto percent = rest.find('%');
    if (percent == std::string::npos) continue;
    // Digits are gathered backwards from just before '%'. For example, rest " 37%": percent is 3,
    // the last non-digit is at 0, first is 1, and the result is 37.
    const auto digits = rest.find_last_not_of("0123456789", percent - 1);
    const auto first = digits == std::string::npos ? 0 : digits + 1;
    // A '%' with no digits right before it makes the row be skipped.
    if (first < percent) return std::stoi(rest.substr(first, percent - first));
  }
  return std::nullopt;
}

std::optional<std::pair<int, int>> Locate(const std::string& screen, const std::string& text) {
  const std::u32string wanted = Decode(text);
  const auto lines = Lines(screen);
  for (std::size_t r = 0; r < lines.size(); ++r) {
    // The column counts code points, which matches screen cells for single-width characters.
    const auto col = Decode(lines[r]).find(wanted);
    if (col != std::u32string::npos) return std::make_pair(int(r), int(col));
  }
  return std::nullopt;
}

std::string Text(short list, short index) {
  // The application's resource file is opened before each lookup.
  flushutil::resources::OpenApplicationFile();
  Str255 s{};
  GetIndString(s, list, index);
  return plat::text::FromPascal(s);
}

}  // namespace termtest

// Captures the terminal dialog's screens as text files, from the real program in tmux
// against the simulated printer on the virtual clock, driven through the same sessions as
// the terminal tests. Run by tools/capture-screens, which compares them with the docs:
//   capture_terminal_screens FLUSHUTIL OUTPUT_FOLDER
// Each file is what tmux shows of the pane, its blank rows at the bottom left out.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/ui/terminal/tmux_session.h"

namespace {

using namespace std::chrono_literals;

bool Fail(const std::string& what) {
  std::fprintf(stderr, "capture-screens: %s\n", what.c_str());
  return false;
}

// A word for the shell, as it is.
std::string Quoted(const std::string& word) {
  std::string out = "'";
  for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

class Capture {
 public:
  Capture(std::string program, std::string out, std::string work)
      : program_(std::move(program)), out_(std::move(out)), work_(std::move(work)) {}

  // The program in a fresh session of cols by rows cells, on the virtual clock, against
  // the default simulated printer or the one that `simulate` names. What it writes on
  // stderr (a sanitizer's notice in a checked build, say) goes to a file, not over the
  // dialog.
  void Start(int cols, int rows, const std::string& simulate = "--simulate") {
    session_.reset();
    const std::string command = Quoted(program_) + " " + Quoted(simulate) + " --virtual-clock 2>>" +
                                Quoted(work_ + "/stderr");
    session_ = std::make_unique<termtest::Session>(command, cols, rows, work_);
  }

  // Polls the screen until every pattern (ECMAScript) matches it; that screen is kept.
  bool WaitFor(const std::vector<std::string>& patterns) {
    auto matches = [&](const std::string& screen) {
      for (const auto& p : patterns) {
        if (!std::regex_search(screen, std::regex(p))) return false;
      }
      return true;
    };
    auto dead = [](const std::string& screen) {
      return screen.starts_with("Pane is dead") || screen.find("\nPane is dead") != std::string::npos;
    };
    std::string last;
    session_->WaitFor([&](const std::string& s) { return matches(s) || dead(s); }, &last);
    if (matches(last)) {
      seen_ = last;
      return true;
    }
    std::string wanted;
    for (const auto& p : patterns) wanted += " " + p;
    return Fail("never saw:" + wanted + "\n" + last);
  }

  // Tab until the button is focused (>[ TITLE ]<), then Space.
  bool Press(const std::string& title) {
    for (int n = 0; n < 6; ++n) {
      const std::string screen = session_->Screen();
      if (screen.find(">[ " + title + " ]<") != std::string::npos ||
          screen.find(">[[ " + title + " ]]<") != std::string::npos) {
        session_->Keys({"Space"});
        return true;
      }
      session_->Keys({"Tab"});
      std::this_thread::sleep_for(100ms);
    }
    return Fail("the focus never reached " + title);
  }

  void Keys(const std::string& key) { session_->Keys({key}); }

  bool Save(const std::string& name) {
    std::string text = seen_;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    std::ofstream file(out_ + "/" + name, std::ios::binary);
    file << text << '\n';
    return file.good() || Fail("cannot write " + out_ + "/" + name);
  }

  void End() { session_.reset(); }

 private:
  std::string program_, out_, work_;
  std::unique_ptr<termtest::Session> session_;
  std::string seen_;
};

bool CaptureAll(const std::string& program, const std::string& out, const std::string& work) {
  Capture c(program, out, work);
  // The whole update: READY, the quit question, RUNNING asking to confirm, the rewrite,
  // the completion alert, FINISHED.
  c.Start(80, 24);
  if (!c.WaitFor({R"(\(\*\) Prepare)", R"(\[ Start \])", R"(>\[\[ Quit \]\]<)"}) || !c.Save("ready.txt"))
    return false;
  c.Keys("q");
  if (!c.WaitFor({"─ Note ─", R"(\[ Cancel \])"}) || !c.Save("quit-question.txt")) return false;
  c.Keys("Escape");
  if (!c.WaitFor({R"(\(\*\) Prepare)", R"(>\[\[ Quit \]\]<)"}) || !c.Press("Start")) return false;
  if (!c.WaitFor({R"(\[ Update \])", R"(>\[\[ Quit \]\]<)", "Printer found"}) || !c.Save("running.txt"))
    return false;
  if (!c.Press("Update") ||
      !c.WaitFor({"Sending firmware: +#+ 100%", "Rewriting firmware: +#+-+ +[1-9][0-9]?%",
                  "is rewriting its firmware"}) ||
      !c.Save("rewriting.txt"))
    return false;
  if (!c.WaitFor({"─ Note ─", "has been updated"}) || !c.Save("done-alert.txt")) return false;
  c.Keys("Enter");
  if (!c.WaitFor({R"(\(\*\) Finished)", R"(>\[\[ Finish \]\]<)"}) || !c.Save("finished.txt")) return false;
  c.Keys("Enter");

  // A stop alert: no printer connected.
  const std::string none = work + "/none.json";
  std::ofstream(none) << "{\"printers\":[]}\n";
  c.Start(80, 24, "--simulate=" + none);
  if (!c.WaitFor({R"(\(\*\) Prepare)", R"(>\[\[ Quit \]\]<)"}) || !c.Press("Start")) return false;
  if (!c.WaitFor({"─ Stop ─"}) || !c.Save("stop-alert.txt")) return false;

  // A terminal smaller than the dialog.
  c.Start(60, 18);
  if (!c.WaitFor({"too small"}) || !c.Save("too-small.txt")) return false;
  c.End();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: capture_terminal_screens FLUSHUTIL OUTPUT_FOLDER\n");
    return 2;
  }
  std::string work = (std::filesystem::temp_directory_path() / "capture-screens-XXXXXX").string();
  if (!::mkdtemp(work.data())) {
    Fail("cannot make a working folder");
    return 1;
  }
  const bool done = CaptureAll(argv[1], argv[2], work);
  std::error_code ignored;
  std::filesystem::remove_all(work, ignored);
  return done ? 0 : 1;
}

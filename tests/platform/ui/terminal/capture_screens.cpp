// Captures the terminal dialog's screens as text files, from the real program in tmux
// against the simulated printer on the virtual clock, driven through the same sessions as
// the terminal tests. Run by tools/capture-screens, which compares them with the docs:
//   capture_terminal_screens FLUSHUTIL OUTPUT_FOLDER [LANGUAGE]
// Each file is what tmux shows of the pane, its blank rows at the bottom left out. Without a
// language: every English screen. With one (LANGUAGE=<lang>, e.g. "de"): READY in that
// language, the screen with the most of its texts, as ready.txt. The texts waited for are
// the program's own, read from its string lists and catalogues (share/locale beside the
// program's bin/) in the same language.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/text/translate.h"
#include "tests/platform/ui/terminal/tmux_session.h"

namespace {

using namespace std::chrono_literals;

bool Fail(const std::string& what) {
  std::fprintf(stderr, "capture-screens: %s\n", what.c_str());
  return false;
}

// The dialog's string list.
std::string Dlg(short index) { return termtest::Text(-1000, index); }

// A text as a pattern that matches it literally.
std::string Literal(const std::string& text) {
  static const std::string special = R"(\^$.|?*+()[]{})";
  std::string out;
  for (char c : text) {
    if (special.find(c) != std::string::npos) out += '\\';
    out += c;
  }
  return out;
}

// Patterns for what the screen shows: a lit state marker, a button, the default button
// focused, an alert's kind in its frame.
std::string Marker(const std::string& title) { return Literal("(*) " + title); }
std::string ButtonShown(const std::string& title) { return Literal("[ " + title + " ]"); }
std::string DefaultFocused(const std::string& title) { return Literal(">[[ " + title + " ]]<"); }
std::string AlertKind(const char* kind) {
  return Literal("─ " + std::string(plat::text::Translate(kind)) + " ─");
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
    const std::string command = language_ + Quoted(program_) + " " + Quoted(simulate) +
                                " --virtual-clock 2>>" + Quoted(work_ + "/stderr");
    session_ = std::make_unique<termtest::Session>(command, cols, rows, work_);
  }

  // The language the program is started in (LANGUAGE=<lang>, in a UTF-8 locale).
  void Language(const std::string& language) {
    language_ = "LANGUAGE=" + Quoted(language) + " LC_ALL=C.UTF-8 ";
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
  std::string language_;  // the command's prefix that chooses it; empty: English
  std::unique_ptr<termtest::Session> session_;
  std::string seen_;
};

bool CaptureAll(const std::string& program, const std::string& out, const std::string& work) {
  Capture c(program, out, work);
  const std::string update = Dlg(1), quit = Dlg(2), finish = Dlg(3), start = Dlg(4);
  // The whole update: READY, the quit question, RUNNING asking to confirm, the rewrite,
  // the completion alert, FINISHED.
  c.Start(80, 24);
  if (!c.WaitFor({Marker(Dlg(12)), ButtonShown(start), DefaultFocused(quit)}) || !c.Save("ready.txt"))
    return false;
  c.Keys("q");
  if (!c.WaitFor({AlertKind("Note"), ButtonShown(plat::text::Translate("Cancel"))}) ||
      !c.Save("quit-question.txt"))
    return false;
  c.Keys("Escape");
  if (!c.WaitFor({Marker(Dlg(12)), DefaultFocused(quit)}) || !c.Press(start)) return false;
  if (!c.WaitFor({ButtonShown(update), DefaultFocused(quit), Literal(termtest::Text(500, 1))}) ||
      !c.Save("running.txt"))
    return false;
  if (!c.Press(update) ||
      !c.WaitFor({Literal(Dlg(10)) + " +#+ 100%", Literal(Dlg(11)) + " +#+-+ +[1-9][0-9]?%",
                  Literal(termtest::Text(500, 4))}) ||
      !c.Save("rewriting.txt"))
    return false;
  if (!c.WaitFor({AlertKind("Note"), Literal(Dlg(20))}) || !c.Save("done-alert.txt")) return false;
  c.Keys("Enter");
  if (!c.WaitFor({Marker(Dlg(14)), DefaultFocused(finish)}) || !c.Save("finished.txt")) return false;
  c.Keys("Enter");

  // A stop alert: no printer connected.
  const std::string none = work + "/none.json";
  std::ofstream(none) << "{\"printers\":[]}\n";
  c.Start(80, 24, "--simulate=" + none);
  if (!c.WaitFor({Marker(Dlg(12)), DefaultFocused(quit)}) || !c.Press(start)) return false;
  if (!c.WaitFor({AlertKind("Stop")}) || !c.Save("stop-alert.txt")) return false;

  // A terminal smaller than the dialog: its note's first line.
  c.Start(60, 18);
  std::string note = plat::text::Translate(
      "The terminal is too small for the dialog.\nIt needs %d columns and %d rows; it has %d "
      "and %d.\nMake the window larger to go on.\nKeys and clicks are ignored until then.");
  note.resize(note.find('\n') == std::string::npos ? note.size() : note.find('\n'));
  if (!c.WaitFor({Literal(note)}) || !c.Save("too-small.txt")) return false;
  c.End();
  return true;
}

// READY in one language: the instructions, the fixed texts, the state markers and the
// buttons, all in it.
bool CaptureLanguage(const std::string& program, const std::string& language, const std::string& out,
                     const std::string& work) {
  // The texts waited for, in the language: the program's catalogues, beside its bin/.
  ::setenv("LANGUAGE", language.c_str(), 1);
  ::setenv("LC_ALL", "C.UTF-8", 1);
  std::setlocale(LC_ALL, "");
  const auto catalogues = std::filesystem::path(program).parent_path().parent_path() / "share" / "locale";
  plat::text::BindCatalogues(catalogues.string());
  if (language != "en" && Dlg(6) == "Printer Firmware Update")
    return Fail("no " + language + " catalogue in " + catalogues.string());
  Capture c(program, out, work);
  c.Language(language);
  c.Start(80, 24);
  const bool done = c.WaitFor({Marker(Dlg(12)), ButtonShown(Dlg(4)), DefaultFocused(Dlg(2)),
                               Literal(termtest::Text(-1500, 1))}) &&
                    c.Save("ready.txt");
  c.End();
  return done;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: capture_terminal_screens FLUSHUTIL OUTPUT_FOLDER [LANGUAGE]\n");
    return 2;
  }
  std::string work = (std::filesystem::temp_directory_path() / "capture-screens-XXXXXX").string();
  if (!::mkdtemp(work.data())) {
    Fail("cannot make a working folder");
    return 1;
  }
  const bool done = argc == 4 ? CaptureLanguage(argv[1], argv[3], argv[2], work)
                              : CaptureAll(argv[1], argv[2], work);
  std::error_code ignored;
  std::filesystem::remove_all(work, ignored);
  return done ? 0 : 1;
}

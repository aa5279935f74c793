// Captures the program's window in each state as PNG files, from the real program on a
// virtual display, driven as the window tests drive it. Run by tools/capture-window-screens:
//   capture_window_screens FLUSHUTIL OUTPUT_FOLDER [LANGUAGE]
// With a language (LANGUAGE=<lang>, e.g. "de"), only READY in that language, the state that
// shows the most of its texts, as window-ready.png; the window's title waited for is read
// from the program's catalogues (share/locale beside its bin/) in the same language.
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "platform/text/translate.h"
#include "tests/platform/ui/gtk/window_session.h"
#include "tests/spawn.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Prints to stderr and returns false, so callers can write return Fail(...) or ok || Fail(...).
bool Fail(const std::string& what) {
  std::fprintf(stderr, "capture_window_screens: %s\n", what.c_str());
  return false;
}

// Polls the transcript until an item event has these fields (a value: at least it).
bool WaitItem(const std::string& transcript, const json& fields) {
  // Gives up after 60 seconds. Each pass rereads the whole transcript, so an event written before
  // the call also counts.
  const auto end = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < end) {
    for (const json& e : wintest::ReadTranscript(transcript)) {
      if (e.value("event", "") != "item") continue;
      bool all = true;
      for (const auto& [k, v] : fields.items()) {
        // A missing field fails the event. For "value", the wanted number is a floor, and 100 or
        // more is excluded: the bar has moved but not finished.
        if (!e.contains(k)) {
          all = false;
        } else if (k == "value") {
          // With {"item", 20}, {"value", 5}: a line with value 37 matches, but 3 and 100 do not.
          all = all && e[k].get<int>() >= v.get<int>() && e[k].get<int>() < 100;
        } else {
          all = all && e[k] == v;
        }
      }
      if (all) return true;
    }
    std::this_thread::sleep_for(2ms);
  }
  return Fail("never saw " + fields.dump());
}

// A shot of the screen cut to one window's size, in the top left corner where it opens.
bool Shot(const wintest::XServer& x, const wintest::Desk& desk, const std::string& window,
          const std::string& file) {
  // The crop geometry is "WxH+0+0" from the window's size, and +repage drops the offset from the
  // PNG. Reducing to 64 colours allows 8-bit PNG output.
  const auto [width, height] = desk.Size(window);
  const std::string crop = std::to_string(width) + "x" + std::to_string(height) + "+0+0";
  return spawn::Run({"import", "-display", x.Display(), "-window", "root", "-crop", crop, "+repage",
                     "-colors", "64", "PNG8:" + file}) == 0 ||
         Fail("import failed for " + file);
}

// The file chooser of a window run without a firmware file; the window under the desktop's
// dark theme, versions shown; and a stop alert with its cause and next step.
bool CaptureMore(const std::string& program, const std::string& out, const wintest::XServer& x,
                 const std::map<int, std::pair<int, int>>& centers) {
  // Three more runs against one bundle, each its own program process.
  wintest::Desk desk(x);
  const std::string title = wintest::Text(-1000, 6);
  wintest::Bundle bundle{{"GT-100", "GT-200"}, "4.20"};
  const std::string scenario = bundle.Write(
      "scenario.json", R"({"printers":[{"model":"GT-200","version":"0.42"}]})");
  {
    // Writing the readme creates the folder, which holds no firmware file, so the program opens
    // its file chooser.
    const std::string empty = bundle.Folder() + "/empty/";
    bundle.Write("empty/readme.txt", "no firmware file here\n");
    wintest::Program run({program, "--bundle", empty, "--simulate=" + scenario, "--virtual-clock",
                          "--ui", "gtk"},
                         x.Environment(), bundle.Folder());
    // The chooser's title is waited for in English, not read from the catalogues.
    const auto chooser = desk.WaitWindows("Choose the firmware file", 1);
    if (!chooser) return Fail("no file chooser came: " + run.Errors());
    // The pauses before each shot give the window time to finish drawing.
    std::this_thread::sleep_for(500ms);
    if (!Shot(x, desk, chooser->front(), out + "/window-chooser.png")) return false;
    desk.Key(chooser->front(), "Escape");
    // Escape cancels the chooser, which must end the program with status 4.
    if (run.Exit() != 4) return Fail("Cancel in the chooser did not end with status 4");
  }
  {
    auto env = x.Environment();
    // GTK_THEME selects GTK's dark Adwaita variant for this child only.
    env["GTK_THEME"] = "Adwaita:dark";
    const std::string transcript = bundle.Folder() + "/dark.jsonl";
    wintest::Program run({program, "--bundle", bundle.Program(), "--simulate=" + scenario,
                          "--virtual-clock", "--ui", "gtk", "--transcript", transcript},
                         env, bundle.Folder());
    const auto main = desk.WaitWindows(title, 1);
    if (!main) return Fail("no dark window came: " + run.Errors());
    // Item 4 active marks the ready state. Clicking item 3 then brings item 2 active, as in
    // Capture's running shot.
    if (!WaitItem(transcript, {{"item", 4}, {"active", true}})) return false;
    const auto [cx, cy] = centers.at(3);
    desk.Click(main->front(), cx, cy);
    if (!WaitItem(transcript, {{"item", 2}, {"active", true}})) return false;
    std::this_thread::sleep_for(300ms);
    if (!Shot(x, desk, main->front(), out + "/window-dark.png")) return false;
    // This run is not taken to its end, so it is stopped with SIGTERM and then reaped.
    run.Signal(SIGTERM);
    run.Exit();
  }
  {
    // A firmware path that is not in the folder, given in place of --bundle; it brings the stop
    // alert. The alert carries the same title as the main window.
    wintest::Program run({program, bundle.Folder() + "/gone.dat", "--simulate=" + scenario,
                          "--virtual-clock", "--ui", "gtk"},
                         x.Environment(), bundle.Folder());
    const auto alert = desk.WaitWindows(title, 1);
    if (!alert) return Fail("no stop alert came: " + run.Errors());
    std::this_thread::sleep_for(300ms);
    if (!Shot(x, desk, alert->front(), out + "/window-stop-alert.png")) return false;
    desk.Key(alert->front(), "Return");
    // Return dismisses the alert, which must end the program with status 1.
    if (run.Exit() != 1) return Fail("the stop alert did not end with status 1");
  }
  return true;
}

// In order: measure the buttons, start the program, then shoot the ready, running, bars, alert and
// finished states, then hand over to CaptureMore.
bool Capture(const std::string& program, const std::string& out) {
  wintest::XServer x;
  if (!x.Up()) return Fail("Xvfb did not start");
  // Keys are item numbers, as click(3) and click(2) use; each value is that item's centre.
  const auto centers = wintest::MeasureButtons(x);
  if (centers.size() != 4) return Fail("the dialog could not be laid out");
  wintest::Bundle bundle{{"GT-100", "GT-200"}, "4.20"};
  const std::string transcript = bundle.Folder() + "/window.jsonl";
  const std::string scenario = bundle.Write(
      "scenario.json", R"({"printers":[{"model":"GT-200","version":"0.42"}]})");
  wintest::Program run({program, "--bundle", bundle.Program(), "--simulate=" + scenario,
                        "--virtual-clock", "--ui", "gtk", "--transcript", transcript},
                       x.Environment(), bundle.Folder());
  wintest::Desk desk(x);
  // One title serves the main window and the completion alert, so WaitWindows(title, 2) sees both.
  const std::string title = wintest::Text(-1000, 6);
  const auto main = desk.WaitWindows(title, 1);
  if (!main) return Fail("no window came: " + run.Errors());
  const std::string w = main->front();
  const auto [width, height] = desk.Size(w);
  // The crop is computed once from the main window, so the alert shot keeps the main window's
  // size.
  const std::string crop = std::to_string(width) + "x" + std::to_string(height) + "+0+0";
  // The alert opens over the window's corner: shots are of the screen, cut to the window.
  auto shot = [&](const std::string& name) {
    return spawn::Run({"import", "-display", x.Display(), "-window", "root", "-crop", crop,
                       "+repage", "-colors", "64", "PNG8:" + out + "/" + name}) == 0 ||
           Fail("import failed for " + name);
  };
  auto click = [&](int item) {
    const auto [cx, cy] = centers.at(item);
    desk.Click(w, cx, cy);
  };
  if (!WaitItem(transcript, {{"item", 4}, {"active", true}})) return false;
  std::this_thread::sleep_for(300ms);
  if (!shot("window-ready.png")) return false;
  click(3);
  if (!WaitItem(transcript, {{"item", 2}, {"active", true}})) return false;
  std::this_thread::sleep_for(300ms);
  if (!shot("window-running.png")) return false;
  click(2);
  // Shot without a pause, while bar 20 is past 5 but below 100, so the bars are caught mid-run.
  if (!WaitItem(transcript, {{"item", 20}, {"value", 5}})) return false;
  if (!shot("window-bars.png")) return false;
  const auto both = desk.WaitWindows(title, 2, 60s);
  if (!both) return Fail("the completion alert never came");
  std::this_thread::sleep_for(300ms);
  if (!shot("window-alert.png")) return false;
  // Return goes to the last window listed, taken as the completion alert.
  desk.Key(both->back(), "Return");
  // Item 6 active marks the finished state.
  if (!WaitItem(transcript, {{"item", 6}, {"active", true}})) return false;
  std::this_thread::sleep_for(300ms);
  if (!shot("window-finished.png")) return false;
  // Clicking item 1 must end the program with status 0 before the extra states are shot.
  click(1);
  const auto status = run.Exit();
  if (status != 0) return Fail("the program did not end with status 0");
  return CaptureMore(program, out, x, centers);
}

// READY in one language: the instructions, the fixed texts, the state markers and the
// buttons, all in it.
bool CaptureLanguage(const std::string& program, const std::string& language, const std::string& out) {
  ::setenv("LANGUAGE", language.c_str(), 1);
  ::setenv("LC_ALL", "C.UTF-8", 1);
  // The empty locale takes LC_ALL and LANGUAGE as just set, so this process's Text translates the
  // title as the program will.
  std::setlocale(LC_ALL, "");
  // The program lies in bin/, and its catalogues are in ../share/locale.
  const auto catalogues = std::filesystem::path(program).parent_path().parent_path() / "share" / "locale";
  plat::text::BindCatalogues(catalogues.string());
  const std::string title = wintest::Text(-1000, 6);
  // If the English title comes back for another language, no catalogue was found for it.
  if (language != "en" && title == "Printer Firmware Update")
    return Fail("no " + language + " catalogue in " + catalogues.string());
  wintest::XServer x;
  if (!x.Up()) return Fail("Xvfb did not start");
  wintest::Bundle bundle{{"GT-100", "GT-200"}, "4.20"};
  const std::string transcript = bundle.Folder() + "/window.jsonl";
  const std::string scenario = bundle.Write(
      "scenario.json", R"({"printers":[{"model":"GT-200","version":"0.42"}]})");
  auto env = x.Environment();
  // The child gets the same language through its own environment.
  env["LANGUAGE"] = language;
  env["LC_ALL"] = "C.UTF-8";
  wintest::Program run({program, "--bundle", bundle.Program(), "--simulate=" + scenario,
                        "--virtual-clock", "--ui", "gtk", "--transcript", transcript},
                       env, bundle.Folder());
  wintest::Desk desk(x);
  const auto main = desk.WaitWindows(title, 1);
  if (!main) return Fail("no window titled \"" + title + "\" came: " + run.Errors());
  if (!WaitItem(transcript, {{"item", 4}, {"active", true}})) return false;
  std::this_thread::sleep_for(300ms);
  if (!Shot(x, desk, main->front(), out + "/window-ready.png")) return false;
  // Only READY is shot, so the run is stopped with SIGTERM and reaped.
  run.Signal(SIGTERM);
  run.Exit();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Three or four arguments; anything else prints usage and exits with status 2.
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: capture_window_screens FLUSHUTIL OUTPUT_FOLDER [LANGUAGE]\n");
    return 2;
  }
  // CaptureLanguage takes the program, the language, then the folder, so argv[3] comes before
  // argv[2].
  const bool done = argc == 4 ? CaptureLanguage(argv[1], argv[3], argv[2]) : Capture(argv[1], argv[2]);
  return done ? 0 : 1;
}

// The program in a desktop window on a virtual display, driven with xdotool: a whole update,
// the quit question through the window's close button, a stop alert, Return on the default
// button and inactive buttons that do not react. Each run's transcript shows the same item
// and alert events as the headless run of the same scenario.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>

#include "platform/sha256.h"
#include "tests/platform/ui/gtk/window_session.h"
#include "tests/spawn.h"
#include "ui/dialog_items.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using wintest::Desk;
using wintest::Program;

// One X server for the test program, and where the window shows the buttons, measured by
// laying the dialog out on it once, as the program does.
struct Display {
  std::unique_ptr<wintest::XServer> x;
  std::map<int, std::pair<int, int>> centers;  // item -> (x, y) in the window; 0: close button
};

Display& Shared() {
  static Display d;
  return d;
}

class WindowRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Display& d = Shared();
    if (d.x) return;
    d.x = std::make_unique<wintest::XServer>();
    if (!d.x->Up()) return;
    d.centers = wintest::MeasureButtons(*d.x);
  }

  void SetUp() override {
    ASSERT_TRUE(Shared().x->Up()) << "Xvfb did not start";
    ASSERT_EQ(Shared().centers.size(), 4u);
    desk_ = std::make_unique<Desk>(*Shared().x);
    title_ = wintest::Text(-1000, 6);
  }

  std::vector<std::string> Args(const std::string& scenario, const std::string& ui,
                                const std::string& transcript) {
    return {FLUSHUTIL_BINARY, "--bundle", bundle_.Program(), "--simulate=" + bundle_.Write("scenario.json", scenario),
            "--virtual-clock", "--ui", ui, "--transcript", transcript};
  }

  // The headless run of the same scenario, with the script that does what the window test
  // does by hand; its exit status and transcript.
  std::pair<int, std::vector<json>> Headless(const std::string& scenario, const std::string& script) {
    const std::string transcript = bundle_.Folder() + "/headless.jsonl";
    auto args = Args(scenario, "headless", transcript);
    args.push_back("--script");
    args.push_back(bundle_.Write("script.txt", script));
    const int status = spawn::Run(args);
    return {status, wintest::ReadTranscript(transcript)};
  }

  // Starts the program in its window; the window's id.
  std::string Start(const std::string& scenario) {
    transcript_ = bundle_.Folder() + "/window.jsonl";
    std::map<std::string, std::string> env = Shared().x->Environment();
    env["LSAN_OPTIONS"] = "suppressions=" FLUSHUTIL_LSAN_SUPPRESSIONS;
    program_ = std::make_unique<Program>(Args(scenario, "gtk", transcript_), env, bundle_.Folder());
    const auto windows = desk_->WaitWindows(title_, 1);
    EXPECT_TRUE(windows) << "no window came; stderr:\n" << program_->Errors();
    return windows ? windows->front() : std::string();
  }

  // Starts the program in its window with these arguments (the virtual clock, the window
  // and a transcript added), without waiting for a window.
  void StartWith(std::vector<std::string> args) {
    transcript_ = bundle_.Folder() + "/window.jsonl";
    std::filesystem::remove(transcript_);
    std::map<std::string, std::string> env = Shared().x->Environment();
    env["LSAN_OPTIONS"] = "suppressions=" FLUSHUTIL_LSAN_SUPPRESSIONS;
    args.insert(args.begin(), FLUSHUTIL_BINARY);
    for (const char* a : {"--virtual-clock", "--ui", "gtk", "--transcript"}) args.push_back(a);
    args.push_back(transcript_);
    program_ = std::make_unique<Program>(args, env, bundle_.Folder());
  }

  // Waits until the transcript holds an item event with these fields.
  void ExpectItem(const json& fields, const char* what) {
    const auto end = std::chrono::steady_clock::now() + 30s;
    for (;;) {
      for (const json& e : wintest::ReadTranscript(transcript_)) {
        if (e.value("event", "") != "item") continue;
        bool all = true;
        for (const auto& [k, v] : fields.items()) all = all && e.contains(k) && e[k] == v;
        if (all) return;
      }
      if (std::chrono::steady_clock::now() >= end) {
        ADD_FAILURE() << "never saw " << what << "; stderr:\n" << program_->Errors();
        return;
      }
      std::this_thread::sleep_for(10ms);
    }
  }

  // The alert window that came over `main`.
  std::string ExpectAlert() {
    const auto windows = desk_->WaitWindows(title_, 2);
    EXPECT_TRUE(windows) << "no alert came";
    return windows ? windows->back() : std::string();
  }

  void ExpectAlertGone() { EXPECT_TRUE(desk_->WaitWindows(title_, 1)) << "the alert stayed"; }

  void Click(const std::string& window, int item) {
    const auto [x, y] = Shared().centers.at(item);
    desk_->Click(window, x, y);
  }

  void ExpectEnded(int status, const std::vector<json>& headless) {
    const auto ended = program_->Exit();
    ASSERT_TRUE(ended) << "the program still runs";
    EXPECT_EQ(*ended, status) << program_->Errors();
    EXPECT_EQ(wintest::SeenEvents(wintest::ReadTranscript(transcript_)), wintest::SeenEvents(headless));
  }

  wintest::Bundle bundle_{{"GT-100", "GT-200"}, "4.20"};
  std::unique_ptr<Desk> desk_;
  std::unique_ptr<Program> program_;
  std::string title_;
  std::string transcript_;
};

constexpr const char* kChooserTitle = "Choose the firmware file";
constexpr const char* kOnePrinter = R"({"printers":[{"model":"GT-200","version":"0.42"}]})";

TEST_F(WindowRun, WholeUpdateWithInactiveButtonsInert) {
  const auto [status, headless] = Headless(kOnePrinter,
                                           "click 3\nwait active 2\nclick 2\nalert ok\n"
                                           "wait active 6\nclick 1\n");
  ASSERT_EQ(status, 0);
  const std::string w = Start(kOnePrinter);
  ASSERT_FALSE(w.empty());
  ExpectItem({{"item", 4}, {"active", true}}, "the READY layout");
  // Update is hidden and so inert in READY: a click where it will be does nothing.
  Click(w, ui::kItemUpdate);
  Click(w, ui::kItemStart);
  ExpectItem({{"item", 2}, {"active", true}}, "the confirmation asked");
  Click(w, ui::kItemUpdate);
  const std::string done = ExpectAlert();
  desk_->Key(done, "Return");
  ExpectAlertGone();
  ExpectItem({{"item", 6}, {"active", true}}, "the FINISHED layout");

  // Update and Back are shown but inactive once finished: clicks on them change nothing.
  const std::size_t before = wintest::ReadTranscript(transcript_).size();
  Click(w, ui::kItemUpdate);
  Click(w, ui::kItemStart);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(wintest::ReadTranscript(transcript_).size(), before);
  EXPECT_FALSE(program_->Exit(0ms));

  Click(w, ui::kItemQuit);
  ExpectEnded(0, headless);
  const json exit = wintest::ReadTranscript(transcript_).back();
  ASSERT_EQ(exit["event"], "exit");
  EXPECT_EQ(exit["printers"][0]["received"], bundle_.Data().size());
  EXPECT_EQ(exit["printers"][0]["sha256"], plat::Sha256Hex(bundle_.Data().data(), bundle_.Data().size()));
}

TEST_F(WindowRun, CloseButtonAsksToQuitCancelThenOk) {
  const auto [status, headless] = Headless(kOnePrinter, "close\nalert cancel\nclose\nalert ok\n");
  ASSERT_EQ(status, 4);
  const std::string w = Start(kOnePrinter);
  ASSERT_FALSE(w.empty());
  ExpectItem({{"item", 4}, {"active", true}}, "the READY layout");
  Click(w, 0);
  std::string question = ExpectAlert();
  desk_->Key(question, "Escape");
  ExpectAlertGone();
  EXPECT_FALSE(program_->Exit(200ms)) << "Cancel ended the program";
  Click(w, 0);
  question = ExpectAlert();
  desk_->Key(question, "Return");
  ExpectEnded(4, headless);
}

// SIGTERM, SIGHUP and SIGINT act as the close button with the quit question answered OK,
// also when the question is already shown: the run ends on the quit path, as the headless
// run that closes and answers OK, with the exit event and the signal named on stderr.
TEST_F(WindowRun, SignalsTakeTheQuitPath) {
  const auto [status, headless] = Headless(kOnePrinter, "close\nalert ok\n");
  ASSERT_EQ(status, 4);
  struct Case {
    int signal;
    bool whileAsking;  // sent while the quit question is shown
  } cases[] = {{SIGTERM, false}, {SIGHUP, false}, {SIGINT, false}, {SIGTERM, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(::strsignal(c.signal)) + (c.whileAsking ? ", while asking" : ""));
    const std::string w = Start(kOnePrinter);
    ASSERT_FALSE(w.empty());
    ExpectItem({{"item", 4}, {"active", true}}, "the READY layout");
    if (c.whileAsking) {
      Click(w, 0);
      ExpectAlert();
    }
    ASSERT_TRUE(program_->Signal(c.signal));
    ExpectEnded(128 + c.signal, headless);
    const std::vector<json> events = wintest::ReadTranscript(transcript_);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().value("event", ""), "exit");
    EXPECT_EQ(events.back().value("outcome", ""), "quit");
    EXPECT_NE(program_->Errors().find("flushutil: stopped by a signal; the printer was not left in update mode"),
              std::string::npos)
        << program_->Errors();
  }
}

TEST_F(WindowRun, StopAlertWhenNoPrinterEndsWithStatus1) {
  constexpr const char* kNone = R"({"printers":[]})";
  const auto [status, headless] = Headless(kNone, "click 3\nalert ok\nclose\nalert ok\n");
  ASSERT_EQ(status, 1);
  const std::string w = Start(kNone);
  ASSERT_FALSE(w.empty());
  ExpectItem({{"item", 4}, {"active", true}}, "the READY layout");
  Click(w, ui::kItemStart);
  const std::string stop = ExpectAlert();
  desk_->Key(stop, "Escape");  // a stop alert has no Cancel: Esc leaves it up
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(desk_->Windows(title_).size(), 2u);
  desk_->Key(stop, "Return");
  ExpectAlertGone();
  Click(w, 0);
  desk_->Key(ExpectAlert(), "Return");
  ExpectEnded(1, headless);
}

// Started without a firmware file (none beside the program, none named), the window asks
// for one with the desktop's file chooser before its dialog opens. A file typed into the
// chooser's location entry, named as a download is, is the one the update sends.
TEST_F(WindowRun, ChooserAsksForTheFileTheUpdateSendsIt) {
  const std::string empty = bundle_.Folder() + "/empty";
  ASSERT_TRUE(std::filesystem::create_directory(empty));
  const std::string chosen = bundle_.Folder() + "/download (1).bin";
  std::filesystem::copy_file(bundle_.Folder() + "/update.dat", chosen);
  const auto [status, headless] = Headless(kOnePrinter, "click 3\nwait active 2\nclick 2\nalert ok\n"
                                                        "wait active 6\nclick 1\n");
  ASSERT_EQ(status, 0);
  StartWith({"--bundle", empty + "/flushutil", "--simulate=" + bundle_.Write("scenario.json", kOnePrinter)});
  const auto chooser = desk_->WaitWindows(kChooserTitle, 1);
  ASSERT_TRUE(chooser) << "no file chooser came; stderr:\n" << program_->Errors();
  EXPECT_TRUE(desk_->Windows(title_).empty()) << "the dialog came before a file was chosen";
  const std::string c = chooser->front();
  // The chooser takes keys once it has laid out its folder; its location entry opens
  // with Ctrl+L and completes as it is typed into.
  std::this_thread::sleep_for(1s);
  desk_->Key(c, "ctrl+l");
  std::this_thread::sleep_for(300ms);
  desk_->Type(c, chosen);
  std::this_thread::sleep_for(500ms);
  desk_->Key(c, "Return");
  const auto main = desk_->WaitWindows(title_, 1);
  ASSERT_TRUE(main) << "no dialog after the choice; stderr:\n" << program_->Errors();
  const std::string w = main->front();
  ExpectItem({{"item", 4}, {"active", true}}, "the READY layout");
  Click(w, ui::kItemStart);
  ExpectItem({{"item", 2}, {"active", true}}, "the confirmation asked");
  Click(w, ui::kItemUpdate);
  desk_->Key(ExpectAlert(), "Return");
  ExpectAlertGone();
  ExpectItem({{"item", 6}, {"active", true}}, "the FINISHED layout");
  Click(w, ui::kItemQuit);
  ExpectEnded(0, headless);
  const json exit = wintest::ReadTranscript(transcript_).back();
  EXPECT_EQ(exit["printers"][0]["received"], bundle_.Data().size());
  EXPECT_EQ(exit["printers"][0]["sha256"], plat::Sha256Hex(bundle_.Data().data(), bundle_.Data().size()));
}

// Cancel in the chooser is the person's quit: status 4, nothing shown, nothing sent.
TEST_F(WindowRun, ChooserCancelQuits) {
  const std::string empty = bundle_.Folder() + "/empty";
  ASSERT_TRUE(std::filesystem::create_directory(empty));
  StartWith({"--bundle", empty + "/", "--simulate=" + bundle_.Write("scenario.json", kOnePrinter)});
  const auto chooser = desk_->WaitWindows(kChooserTitle, 1);
  ASSERT_TRUE(chooser) << "no file chooser came; stderr:\n" << program_->Errors();
  desk_->Key(chooser->front(), "Escape");
  const auto ended = program_->Exit();
  ASSERT_TRUE(ended) << "the program still runs";
  EXPECT_EQ(*ended, 4) << program_->Errors();
  const std::vector<json> events = wintest::ReadTranscript(transcript_);
  ASSERT_FALSE(events.empty());
  for (const json& e : events) EXPECT_NE(e.value("event", ""), "alert") << e;
  EXPECT_EQ(events.back().value("event", ""), "exit");
  EXPECT_EQ(events.back().value("status", -1), 4);
  EXPECT_EQ(events.back().value("outcome", ""), "quit");
  EXPECT_EQ(events.back().value("updateMode", true), false);
}

// What refuses a window run is shown in a window as a stop alert: a file that cannot be
// read (the system's own alert, with its cause and next step under it, and the same text
// in the transcript) and a command line that cannot be used (status 2).
TEST_F(WindowRun, RefusalsShowAsStopAlertsInTheWindow) {
  const std::string scenario = "--simulate=" + bundle_.Write("scenario.json", kOnePrinter);
  StartWith({bundle_.Folder() + "/gone.bin", scenario});
  const auto unread = desk_->WaitWindows(title_, 1);
  ASSERT_TRUE(unread) << "no alert for the missing file; stderr:\n" << program_->Errors();
  desk_->Key(unread->front(), "Return");
  auto ended = program_->Exit();
  ASSERT_TRUE(ended);
  EXPECT_EQ(*ended, 1) << program_->Errors();
  json alert;
  for (const json& e : wintest::ReadTranscript(transcript_))
    if (e.value("event", "") == "alert") alert = e;
  ASSERT_FALSE(alert.is_null()) << "no alert event";
  EXPECT_EQ(alert["type"], "stop");
  EXPECT_EQ(alert["list"], -2003);
  const std::string explanation = alert.value("explanation", "");
  EXPECT_NE(explanation.find("gone.bin"), std::string::npos) << explanation;  // the cause
  EXPECT_NE(explanation.find("Next: open the firmware file"), std::string::npos) << explanation;
  EXPECT_EQ(explanation.find("--"), std::string::npos) << "a command-line option: " << explanation;

  StartWith({"--bundle", bundle_.Program(), "--firmware", bundle_.Folder() + "/update.dat", scenario});
  const auto refused = desk_->WaitWindows(title_, 1);
  ASSERT_TRUE(refused) << "no alert for the command line; stderr:\n" << program_->Errors();
  EXPECT_FALSE(program_->Exit(200ms)) << "the refusal did not wait for the person";
  desk_->Key(refused->front(), "Return");
  ended = program_->Exit();
  ASSERT_TRUE(ended);
  EXPECT_EQ(*ended, 2);
  EXPECT_NE(program_->Errors().find("--firmware and --bundle exclude each other"), std::string::npos)
      << program_->Errors();
}

// The dialog's window has the class that the desktop entry's StartupWMClass names, so a
// desktop matches the window to its launcher.
TEST_F(WindowRun, WindowClassIsTheDesktopEntrys) {
  const std::string w = Start(kOnePrinter);
  ASSERT_FALSE(w.empty());
  const auto matching = desk_->WindowsOfClass("flushutil", "Flushutil");
  EXPECT_NE(std::find(matching.begin(), matching.end(), w), matching.end())
      << "the dialog's WM_CLASS is not flushutil";
  ASSERT_TRUE(program_->Signal(SIGTERM));
  EXPECT_TRUE(program_->Exit());
}

TEST_F(WindowRun, ReturnPressesTheDefaultButton) {
  const auto [status, headless] = Headless(kOnePrinter, "key return\nalert ok\n");
  ASSERT_EQ(status, 4);
  const std::string w = Start(kOnePrinter);
  ASSERT_FALSE(w.empty());
  ExpectItem({{"item", 4}, {"active", true}}, "the READY layout");
  desk_->Key(w, "Return");
  desk_->Key(ExpectAlert(), "Return");
  ExpectEnded(4, headless);
}

}  // namespace

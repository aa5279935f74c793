// The program's window laid out at the default font, at a large font and at scale 2, in
// every state a person meets on the way through a whole update: READY, the quit question,
// RUNNING with the versions shown, the bars moving, the completion note and FINISHED. In
// every layout the windows take, as GTK itself measures the real program's windows (the
// backend's layout report, FLUSHUTIL_GTK_LAYOUT): no two parts overlap, none is given less
// room than it needs or shows its text shortened, none sticks out of its window, and the
// window is no larger than its parts need: the size GTK measures for it, with no more room
// around the parts than the window's margin at the left.
//
// The large font is GTK's interface font, set in a settings.ini of a private
// XDG_CONFIG_HOME (the setting a desktop's font preference gives); scale 2 is GDK_SCALE.
// The translations are laid out at the default font, each in the language it is
// (LANGUAGE=<lang>), with the test's own texts read in the same language; the tests'
// pseudo-language (qaa: every text about 40 % longer, bracketed and accented) at both fonts,
// where the window grows to hold its texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/text/translate.h"
#include "tests/platform/ui/gtk/window_session.h"
#include "ui/dialog_items.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;

struct Box {
  int x = 0, y = 0, width = 0, height = 0;
  int Right() const { return x + width; }
  int Bottom() const { return y + height; }
  bool Holds(const Box& b) const {
    return b.x >= x && b.y >= y && b.Right() <= Right() && b.Bottom() <= Bottom();
  }
  bool Meets(const Box& b) const {
    return std::max(x, b.x) < std::min(Right(), b.Right()) &&
           std::max(y, b.y) < std::min(Bottom(), b.Bottom());
  }
};

std::ostream& operator<<(std::ostream& out, const Box& b) {
  return out << b.width << "x" << b.height << "+" << b.x << "+" << b.y;
}

struct Part {
  bool head = false;
  std::string name;
  Box box;
  int leastWidth = 0, leastHeight = 0;
  int shortened = 0;
  bool active = false;
};

// One layout that a window took, as the backend's report gives it.
struct Layout {
  int width = 0, height = 0, naturalWidth = 0, naturalHeight = 0, scale = 0;
  Box content;
  std::vector<Part> parts;
  std::string text;

  const Part* Find(const std::string& name) const {
    for (const Part& p : parts) {
      if (p.name == name) return &p;
    }
    return nullptr;
  }
  bool Shows(const std::string& name) const { return Find(name) != nullptr; }
  bool Active(const std::string& name) const { return Find(name) && Find(name)->active; }
};

// One layout of the report: its lines up to "end".
std::optional<Layout> ParseLayout(const std::string& text) {
  Layout l;
  l.text = text;
  std::istringstream lines(text);
  bool window = false;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream f(line);
    std::string kind;
    f >> kind;
    if (kind == "window") {
      f >> l.width >> l.height >> l.naturalWidth >> l.naturalHeight >> l.scale;
      window = bool(f);
    } else if (kind == "content") {
      f >> l.content.x >> l.content.y >> l.content.width >> l.content.height;
      if (!f) return std::nullopt;
    } else if (kind == "part") {
      Part p;
      std::string area;
      int active = 0;
      f >> area >> p.name >> p.box.x >> p.box.y >> p.box.width >> p.box.height >> p.leastWidth >>
          p.leastHeight >> p.shortened >> active;
      if (!f) return std::nullopt;
      p.head = area == "head";
      p.active = active != 0;
      l.parts.push_back(p);
    } else {
      return std::nullopt;
    }
  }
  if (!window) return std::nullopt;
  return l;
}

// A window's layout report: every layout it took, in order, and whether it is on the screen
// now (its last record is a layout, not "hidden"). A record still being written is left
// out; a malformed one fails the test.
struct Report {
  std::vector<Layout> layouts;
  bool shown = false;
  const Layout* Now() const { return shown ? &layouts.back() : nullptr; }
};

Report ReadReport(const std::string& path) {
  std::ifstream in(path);
  Report report;
  std::string record;
  for (std::string line; std::getline(in, line);) {
    if (line == "hidden") {
      report.shown = false;
    } else if (line == "end") {
      auto l = ParseLayout(record);
      EXPECT_TRUE(l) << "a malformed layout in " << path << ":\n" << record;
      if (l) report.layouts.push_back(std::move(*l));
      report.shown = bool(l);
      record.clear();
    } else {
      record += line + "\n";
    }
  }
  return report;
}

// What is wrong with a layout: parts that overlap, parts cut or sticking out, and a window
// larger than its parts need. Empty when nothing is.
std::vector<std::string> Faults(const Layout& l) {
  std::vector<std::string> faults;
  auto fault = [&](const std::string& what) { faults.push_back(what); };
  const Box window{0, 0, l.width, l.height};
  if (l.width != l.naturalWidth || l.height != l.naturalHeight) {
    fault("the window is " + std::to_string(l.width) + "x" + std::to_string(l.height) +
          " where GTK measures that it needs " + std::to_string(l.naturalWidth) + "x" +
          std::to_string(l.naturalHeight));
  }
  if (!window.Holds(l.content)) fault("the body sticks out of the window");
  std::optional<Box> body;
  for (const Part& p : l.parts) {
    std::ostringstream b;
    b << p.box;
    if (p.box.width < p.leastWidth || p.box.height < p.leastHeight) {
      fault(p.name + " is cut: " + b.str() + " where it needs " + std::to_string(p.leastWidth) +
            "x" + std::to_string(p.leastHeight));
    }
    if (p.shortened != 0) {
      fault(p.name + " has " + std::to_string(p.shortened) +
            " widget(s) short of room or with text shortened");
    }
    if (!(p.head ? window : l.content).Holds(p.box)) fault(p.name + " sticks out: " + b.str());
    if (p.head) continue;
    if (!body) body = p.box;
    const int left = std::min(body->x, p.box.x);
    const int top = std::min(body->y, p.box.y);
    body = Box{left, top, std::max(body->Right(), p.box.Right()) - left,
               std::max(body->Bottom(), p.box.Bottom()) - top};
  }
  for (std::size_t i = 0; i < l.parts.size(); ++i) {
    for (std::size_t j = i + 1; j < l.parts.size(); ++j) {
      if (l.parts[i].box.Meets(l.parts[j].box))
        fault(l.parts[i].name + " overlaps " + l.parts[j].name);
    }
  }
  if (!body) {
    fault("the body shows no part");
    return faults;
  }
  // The window's margin is the room left of its parts; no other side leaves more (one
  // pixel of rounding aside).
  const int margin = body->x - l.content.x;
  const std::map<std::string, int> sides = {{"right", l.content.Right() - body->Right()},
                                            {"top", body->y - l.content.y},
                                            {"bottom", l.content.Bottom() - body->Bottom()}};
  for (const auto& [side, room] : sides) {
    if (room > margin + 1) {
      fault("the window leaves " + std::to_string(room) + " pixels on the " + side +
            " of its parts, more than its margin of " + std::to_string(margin));
    }
  }
  return faults;
}

// A font or scale setting the window is laid out at.
struct Setting {
  const char* name;
  const char* font;      // GTK's interface font (gtk-font-name); null: GTK's default
  const char* gdkScale;  // GDK_SCALE; null: not set
  int scale;             // the device scale the window gets
  double spread;         // the body is at least this many times the template's size
  const char* language = nullptr;  // LANGUAGE; null: the environment's (English in the tests)
  double across = 1.0;  // the body's width is at least this many times more: longer texts
};

void PrintTo(const Setting& s, std::ostream* out) { *out << s.name; }

const Setting kSettings[] = {
    {"DefaultFont", nullptr, nullptr, 1, 1.0},
    {"LargeFont", "Sans 16", nullptr, 1, 1.5},
    {"Scale2", nullptr, "2", 2, 1.0},
    {"German", nullptr, nullptr, 1, 1.0, "de"},
    {"French", nullptr, nullptr, 1, 1.0, "fr"},
    {"Spanish", nullptr, nullptr, 1, 1.0, "es"},
    {"Japanese", nullptr, nullptr, 1, 1.0, "ja"},
#ifdef WITH_PSEUDO_LANGUAGE
    // Every text about 40 % longer: the window grows to hold them, at either font.
    {"PseudoLanguage", nullptr, nullptr, 1, 1.0, "qaa", 1.3},
    {"PseudoLanguageLargeFont", "Sans 16", nullptr, 1, 1.5, "qaa", 1.3},
#endif
};

class WindowLayout : public ::testing::TestWithParam<Setting> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x_.Up()) << "Xvfb did not start";
    desk_ = std::make_unique<wintest::Desk>(x_);
    if (GetParam().language) {
      // Binding the catalogues again also drops texts looked up in another language.
      ::setenv("LANGUAGE", GetParam().language, 1);
      ::setenv("LC_ALL", "C.UTF-8", 1);
      std::setlocale(LC_ALL, "");
      plat::text::BindCatalogues(LOCALE_DIR);
    }
    title_ = wintest::Text(ui::kListDialog, ui::kStrWindowTitle);
    if (GetParam().language) {
      ASSERT_NE(title_, "Printer Firmware Update")
          << "the test's string lists are not in " << GetParam().language;
    }
    reports_ = bundle_.Folder() + "/layout";
    transcript_ = bundle_.Folder() + "/window.jsonl";
    const std::string config = bundle_.Folder() + "/config";
    std::filesystem::create_directories(config + "/gtk-4.0");
    std::filesystem::create_directories(reports_);
    if (GetParam().font) {
      std::ofstream(config + "/gtk-4.0/settings.ini")
          << "[Settings]\ngtk-font-name=" << GetParam().font << "\n";
    }
    std::map<std::string, std::string> env = x_.Environment();
    env["XDG_CONFIG_HOME"] = config;  // GTK's settings: only this test's
    env["FLUSHUTIL_GTK_LAYOUT"] = reports_;
    env["LSAN_OPTIONS"] = "suppressions=" FLUSHUTIL_LSAN_SUPPRESSIONS;
    if (GetParam().gdkScale) env["GDK_SCALE"] = GetParam().gdkScale;
    if (GetParam().language) {
      env["LANGUAGE"] = GetParam().language;
      env["LC_ALL"] = "C.UTF-8";
    }
    const std::string scenario =
        bundle_.Write("scenario.json", R"({"printers":[{"model":"GT-200","version":"0.42"}]})");
    program_ = std::make_unique<wintest::Program>(
        std::vector<std::string>{FLUSHUTIL_BINARY, "--bundle", bundle_.Program(),
                                 "--simulate=" + scenario, "--virtual-clock", "--ui", "gtk",
                                 "--transcript", transcript_},
        env, bundle_.Folder());
  }

  std::string Dialog() const { return reports_ + "/dialog.txt"; }
  std::string Alert() const { return reports_ + "/alert.txt"; }

  // Polls a window's report until the layout it shows now satisfies `ready`; its index in
  // the report.
  std::optional<std::size_t> Await(const std::string& path,
                                   const std::function<bool(const Layout&)>& ready,
                                   const char* what) {
    const auto end = std::chrono::steady_clock::now() + 30s;
    for (;;) {
      const Report report = ReadReport(path);
      if (report.Now() && ready(*report.Now())) return report.layouts.size() - 1;
      if (std::chrono::steady_clock::now() >= end) {
        ADD_FAILURE() << "never saw " << what << "; stderr:\n" << program_->Errors();
        return std::nullopt;
      }
      std::this_thread::sleep_for(5ms);
    }
  }

  void AwaitAlertGone() {
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (ReadReport(Alert()).shown && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(5ms);
    }
    EXPECT_FALSE(ReadReport(Alert()).shown) << "the alert stayed";
  }

  // A click in the middle of a part of the window's layout now, in the X window's pixels.
  void Click(const std::string& window, const std::string& part) {
    const Report report = ReadReport(Dialog());
    ASSERT_TRUE(report.Now()) << "the window is not shown";
    const Layout& l = *report.Now();
    const Part* p = l.Find(part);
    ASSERT_TRUE(p) << part << " is not on the screen:\n" << l.text;
    desk_->Click(window, (p->box.x + p->box.width / 2) * l.scale,
                 (p->box.y + p->box.height / 2) * l.scale);
  }

  // Every layout that a window took.
  void ExpectAllSound(const Report& report, const char* window) {
    for (std::size_t i = 0; i < report.layouts.size(); ++i) {
      const Layout& l = report.layouts[i];
      EXPECT_EQ(l.scale, GetParam().scale) << window << " layout " << i;
      EXPECT_EQ(Faults(l), std::vector<std::string>{}) << window << " layout " << i << ":\n"
                                                       << l.text;
    }
  }

  // Wide enough for the widest window: the pseudo-language's at the large font.
  wintest::XServer x_{"1920x1080"};
  wintest::Bundle bundle_{{"GT-100", "GT-200"}, "4.20"};
  std::unique_ptr<wintest::Desk> desk_;
  std::unique_ptr<wintest::Program> program_;
  std::string title_, reports_, transcript_;
};

std::string Item(SInt16 item) { return "item" + std::to_string(item); }

TEST_P(WindowLayout, NothingOverlapsOrIsCutAndTheWindowIsNoLargerThanNeeded) {
  const auto windows = desk_->WaitWindows(title_, 1);
  ASSERT_TRUE(windows) << "no window came; stderr:\n" << program_->Errors();
  const std::string w = windows->front();

  const auto ready = Await(
      Dialog(),
      [](const Layout& l) {
        return l.Active(Item(ui::kItemMarkReady)) && l.Shows(Item(ui::kItemLongText));
      },
      "READY");
  ASSERT_TRUE(ready);
  {
    // The X window is the window's surface at its scale, and the body keeps at least the
    // template's size, spread by the font, and across by longer texts.
    const Layout l = ReadReport(Dialog()).layouts.at(*ready);
    EXPECT_EQ(desk_->Size(w),
              std::make_pair(l.width * GetParam().scale, l.height * GetParam().scale));
    const json shown = wintest::ReadTranscript(transcript_).front();
    ASSERT_EQ(shown["event"], "window");
    const int width = shown["bounds"][3].get<int>() - shown["bounds"][1].get<int>();
    const int height = shown["bounds"][2].get<int>() - shown["bounds"][0].get<int>();
    EXPECT_GE(l.content.width, GetParam().spread * GetParam().across * width) << l.text;
    EXPECT_GE(l.content.height, GetParam().spread * height) << l.text;
  }

  // The quit question (a note with Cancel), answered Cancel.
  Click(w, "close");
  ASSERT_TRUE(Await(
      Alert(), [](const Layout& l) { return l.Shows("cancel") && l.Shows("ok"); },
      "the quit question"));
  const auto asked = desk_->WaitWindows(title_, 2);
  ASSERT_TRUE(asked);
  desk_->Key(asked->back(), "Escape");
  AwaitAlertGone();

  Click(w, Item(ui::kItemStart));
  const auto confirm = Await(
      Dialog(),
      [](const Layout& l) {
        return l.Active(Item(ui::kItemUpdate)) && l.Shows(Item(ui::kItemNewVersion));
      },
      "RUNNING with the versions");
  ASSERT_TRUE(confirm);
  Click(w, Item(ui::kItemUpdate));
  ASSERT_TRUE(Await(
      Alert(), [](const Layout& l) { return l.Shows("ok") && !l.Shows("cancel"); },
      "the completion note"));
  const auto noted = desk_->WaitWindows(title_, 2);
  ASSERT_TRUE(noted);
  desk_->Key(noted->back(), "Return");
  AwaitAlertGone();
  ASSERT_TRUE(Await(
      Dialog(),
      [](const Layout& l) {
        return l.Active(Item(ui::kItemMarkFinished)) && l.Shows(Item(ui::kItemLongText));
      },
      "FINISHED"));
  Click(w, Item(ui::kItemQuit));
  const auto status = program_->Exit();
  ASSERT_TRUE(status) << "the program still runs";
  EXPECT_EQ(*status, 0) << program_->Errors();

  const Report dialog = ReadReport(Dialog());
  const Report alerts = ReadReport(Alert());
  EXPECT_FALSE(dialog.shown);
  // The update ran in the window: after the confirmation, a layout with Update shown but
  // inactive and the bars on the screen.
  EXPECT_TRUE(
      std::any_of(dialog.layouts.begin() + std::ptrdiff_t(*confirm) + 1, dialog.layouts.end(),
                  [](const Layout& l) {
                    return l.Shows(Item(ui::kItemUpdate)) && !l.Active(Item(ui::kItemUpdate)) &&
                           l.Shows(Item(ui::kItemSendBar)) && l.Shows(Item(ui::kItemFlushBar));
                  }))
      << "no layout while updating";
  ExpectAllSound(dialog, "the dialog");
  ExpectAllSound(alerts, "the alerts");
}

INSTANTIATE_TEST_SUITE_P(Settings, WindowLayout, ::testing::ValuesIn(kSettings),
                         [](const ::testing::TestParamInfo<Setting>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace

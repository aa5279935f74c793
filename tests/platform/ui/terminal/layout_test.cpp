// The terminal layout: texts and bars as a person reads them, and clicks on cells that
// reach the dialog as clicks on the items drawn there.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/ui/terminal/layout.h"
#include "platform/ui/ui.h"
#include "resources/resource_file.h"

namespace term = plat::ui::terminal;
using plat::ui::ItemKind;
using plat::ui::ItemState;

namespace {

// Builds a progress-bar state from only its kind, value and range; every other field keeps
// ItemState's defaults. The value is SInt16 while the ends are SInt32, so a case's value must fit
// in 16 bits.
ItemState Bar(SInt16 value, SInt32 minimum, SInt32 maximum) {
  ItemState s;
  s.kind = ItemKind::kProgressBar;
  s.value = value;
  s.minimum = minimum;
  s.maximum = maximum;
  return s;
}

// Each case pins Percent, the bar's length and its '#' count together. The percent is (value -
// minimum) / (maximum - minimum) held to 0..100: 15 in 10..20 gives 50, 130 gives 100, -5 gives 0,
// and the empty range 5..5 gives 0. At 30 cells 100% fills 25 and 50% fills 12, so a half cell
// rounds down; at 4 cells nothing fills, yet the text is still 4 long.
TEST(TerminalBar, ShowsItsShareOfTheRangeKeptWithinTheEnds) {
  struct Case {
    SInt16 value;
    SInt32 minimum, maximum;
    int width;
    int percent;
    int filled;  // '#' cells
  } cases[] = {
      {0, 0, 100, 30, 0, 0},      {50, 0, 100, 30, 50, 12},   {100, 0, 100, 30, 100, 25},
      {130, 0, 100, 30, 100, 25}, {-5, 0, 100, 30, 0, 0},     {7, 0, 100, 45, 7, 2},
      {15, 10, 20, 30, 50, 12},   {5, 5, 5, 30, 0, 0},        {40, 0, 100, 4, 40, 0},
  };
  for (const Case& c : cases) {
    // The table has no description field, so the trace names each case by its numbers, e.g. "50 in
    // 0..100, 30 cells".
    SCOPED_TRACE(std::to_string(c.value) + " in " + std::to_string(c.minimum) + ".." +
                 std::to_string(c.maximum) + ", " + std::to_string(c.width) + " cells");
    const ItemState bar = Bar(c.value, c.minimum, c.maximum);
    EXPECT_EQ(term::Percent(bar), c.percent);
    const std::string text = term::BarText(bar, c.width);
    // size() counts bytes, so this equality also requires every character of the bar text to be
    // one byte.
    EXPECT_EQ(int(text.size()), c.width);
    // The figure must appear even in the 4-cell case, where "40%" alone takes 3 of the 4 cells.
    EXPECT_NE(text.find(std::to_string(c.percent) + "%"), std::string::npos) << text;
    // Counting '#' over the whole text means no other part of the bar may use that character.
    EXPECT_EQ(int(std::count(text.begin(), text.end(), '#')), c.filled) << text;
  }
}

// The cases walk WrapText's rules in turn: '\r' ends a line and "\r\r" keeps an empty one; a wrap
// prefers the last space, so "alpha beta gamma" at 11 gives "alpha beta" then "gamma"; a longer
// word is cut into width-sized pieces; lines past maxLines are dropped; ESC, BEL and the lone byte
// 0x8F each show as '?', and the tab as a space.
TEST(TerminalText, BreaksAtCarriageReturnsAndSpacesWithinTheItem) {
  struct Case {
    const char* what;
    std::string text;
    int width, maxLines;
    std::vector<std::string> lines;
  } cases[] = {
      {"carriage returns, an empty line kept", "one\rtwo\r\rfour", 20, 9, {"one", "two", "", "four"}},
      {"words wrapped at the last space", "alpha beta gamma", 11, 9, {"alpha beta", "gamma"}},
      {"a word longer than the line is cut", "abcdefghij xy", 4, 9, {"abcd", "efgh", "ij", "xy"}},
      {"no more lines than the item has", "a\rb\rc\rd", 5, 2, {"a", "b"}},
      {"an empty text is one empty line", "", 5, 3, {""}},
      {"a space that ends the line leaves no empty line", "abc def", 3, 9, {"abc", "def"}},
      {"control bytes cannot reach the terminal", "A\x1b[2J\x07\tB\x8f", 20, 9, {"A?[2J? B?"}},
  };
  for (const Case& c : cases) {
    // The description names the failing case in gtest's output.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(term::WrapText(c.text, c.width, c.maxLines), c.lines);
  }
}

// Texts in the user's language: UTF-8, laid out by the columns each character takes in a
// UTF-8 locale (a Japanese character two), never by bytes.
class TerminalWideText : public ::testing::Test {
 protected:
  // If C.UTF-8 cannot be set the test stops here, instead of measuring under a locale without
  // UTF-8.
  void SetUp() override { ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr); }
  // TearDown sets "C", not whatever was set before, so later tests in the same process run under
  // the C locale.
  void TearDown() override { std::setlocale(LC_CTYPE, "C"); }
};

TEST_F(TerminalWideText, CountsColumnsNotBytes) {
  EXPECT_EQ(term::Columns("Update"), 6);
  EXPECT_EQ(term::Columns("Schlie\xC3\x9F" "en"), 9);          // ß: two bytes, one column
  EXPECT_EQ(term::Columns("\xE6\x9B\xB4\xE6\x96\xB0"), 4);  // 更新: two columns each
  // A default, active button adds "[[ " and " ]]", six columns, to the four of 更新, giving 10.
  EXPECT_EQ(term::Columns(term::ButtonText("\xE6\x9B\xB4\xE6\x96\xB0", true, true)), 10);
}

// A wide character never straddles a line's end: at width 3, "ab" takes two columns and 更 needs
// two more, so it starts the next line; at width 1, 更 still gets a line of its own and "x"
// follows.
TEST_F(TerminalWideText, BreaksLinesByColumns) {
  struct Case {
    const char* what;
    std::string text;
    int width;
    std::vector<std::string> lines;
  } cases[] = {
      {"a two-byte letter takes one column", "Schlie\xC3\x9F" "en Sie ihn", 9,
       {"Schlie\xC3\x9F" "en", "Sie ihn"}},
      // プリンターを更新 (8 characters, 16 columns) in 10 columns: five characters, then three.
      {"Japanese, without spaces, is cut between characters",
       "\xE3\x83\x97\xE3\x83\xAA\xE3\x83\xB3\xE3\x82\xBF\xE3\x83\xBC"
       "\xE3\x82\x92\xE6\x9B\xB4\xE6\x96\xB0",
       10,
       {"\xE3\x83\x97\xE3\x83\xAA\xE3\x83\xB3\xE3\x82\xBF\xE3\x83\xBC",
        "\xE3\x82\x92\xE6\x9B\xB4\xE6\x96\xB0"}},
      // 「開始」をクリック in 8 columns: not after 「 nor before 」.
      {"a Japanese line neither ends with an opening mark nor starts with a closing one",
       "\xE3\x80\x8C\xE9\x96\x8B\xE5\xA7\x8B\xE3\x80\x8D\xE3\x82\x92\xE3\x82\xAF"
       "\xE3\x83\xAA\xE3\x83\x83\xE3\x82\xAF",
       8,
       {"\xE3\x80\x8C\xE9\x96\x8B\xE5\xA7\x8B\xE3\x80\x8D",
        "\xE3\x82\x92\xE3\x82\xAF\xE3\x83\xAA\xE3\x83\x83", "\xE3\x82\xAF"}},
      // ab 機種と in 6 columns: the break between wide characters fills the line.
      {"Japanese breaks between its characters rather than at an earlier space",
       "ab \xE6\xA9\x9F\xE7\xA8\xAE\xE3\x81\xA8", 6,
       {"ab \xE6\xA9\x9F", "\xE7\xA8\xAE\xE3\x81\xA8"}},
      {"a wide character that would stick out goes to the next line",
       "ab\xE6\x9B\xB4\xE6\x96\xB0", 3, {"ab", "\xE6\x9B\xB4", "\xE6\x96\xB0"}},
      {"a wide character wider than the line still moves on", "\xE6\x9B\xB4x", 1,
       {"\xE6\x9B\xB4", "x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A limit of 9 lines is above every case's count, so only the breaking is tested, never the
    // cut.
    const auto lines = term::WrapText(c.text, c.width, 9);
    EXPECT_EQ(lines, c.lines);
  }
}

TEST_F(TerminalWideText, KeepsCharactersAndStopsWhatCouldChangeTheTerminal) {
  struct Case {
    const char* what;
    std::string text, shown;
  } cases[] = {
      {"accented letters and Japanese stay", "\xC3\xA9t\xC3\xA9 \xE6\x9B\xB4", "\xC3\xA9t\xC3\xA9 \xE6\x9B\xB4"},
      {"a C1 control (CSI) is stopped", "a\xC2\x9B" "2Jb", "a?2Jb"},
      {"a right-to-left override is stopped", "a\xE2\x80\xAE" "b", "a?b"},
      {"a sequence cut short", "a\xE6\x9B", "a??"},
      {"an overlong form of '/'", "\xC0\xAF", "??"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(term::Printable(c.text), c.shown);
  }
}

// SliceColumns(text, first, count) takes display columns [first, first + count); a wide character
// cut by either end is replaced by a space, so (0, 2) gives "a " and (2, 2) gives " b".
TEST_F(TerminalWideText, SlicesByColumnsAndBlanksAHalfCharacter) {
  const std::string text = "a\xE6\x9B\xB4" "b";  // a更b: columns a, 更, 更, b
  EXPECT_EQ(term::SliceColumns(text, 1, 2), "\xE6\x9B\xB4");
  EXPECT_EQ(term::SliceColumns(text, 0, 2), "a ");
  EXPECT_EQ(term::SliceColumns(text, 2, 2), " b");
  // A count past the end returns the text as it is, not padded to the count.
  EXPECT_EQ(term::SliceColumns(text, 0, 9), text);
  // Column 4 is one past b, so the slice is empty.
  EXPECT_EQ(term::SliceColumns(text, 4, 2), "");
}

// An active button is bracketed and the default one doubly, so the default shows in plain
// characters; an inactive one drops every bracket but keeps its title, and a marker shows "(*)"
// when lit and "( )" when not.
TEST(TerminalButtons, TellActiveDefaultAndInactiveApartInPlainCharacters) {
  EXPECT_EQ(term::ButtonText("Start", false, true), "[ Start ]");
  EXPECT_EQ(term::ButtonText("Quit", true, true), "[[ Quit ]]");
  const std::string inactive = term::ButtonText("Update", false, false);
  EXPECT_EQ(inactive.find_first_of("[]"), std::string::npos);
  EXPECT_NE(inactive.find("Update"), std::string::npos);
  EXPECT_EQ(term::MarkerText("Prepare", true), "(*) Prepare");
  EXPECT_EQ(term::MarkerText("Prepare", false), "( ) Prepare");
}

TEST(TerminalPlacement, CentresTheFrameAndKeepsADraggedOneOnTheScreen) {
  // The rectangle is top 80, left 100, bottom 400, right 560: 320 pixels high give 20 rows and 460
  // wide give 77 columns at the default spread, 460 / 6 = 76.7 rounded up.
  const term::Cells content = term::ContentCells(Rect{80, 100, 400, 560}, term::Spread{});
  EXPECT_EQ(content.Rows(), 20);
  EXPECT_EQ(content.Cols(), 77);
  // The cases fit a frame of 22 rows by 79 columns around the 20 by 77 content: in 30 by 100 it
  // centres at (30 - 22) / 2 = 4 and (100 - 79) / 2 = 10, in 24 by 80 at 1 and 0; a shift is added
  // and held within 0..8 rows and 0..21 columns; 21 rows or 78 columns are too few.
  struct Case {
    int rows, cols, shiftRows, shiftCols;
    bool fits;
    int top, left;
  } cases[] = {
      {24, 80, 0, 0, true, 1, 0},    {30, 100, 0, 0, true, 4, 10},  {30, 100, 2, -3, true, 6, 7},
      {30, 100, 50, 50, true, 8, 21}, {30, 100, -9, -90, true, 0, 0}, {21, 80, 0, 0, false, 0, 0},
      {24, 78, 0, 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows) + " shifted " +
                 std::to_string(c.shiftRows) + "," + std::to_string(c.shiftCols));
    term::Placement at;
    ASSERT_EQ(term::PlaceWindow(c.rows, c.cols, content, c.shiftRows, c.shiftCols, &at), c.fits);
    // `at` is read only when PlaceWindow reports a fit.
    if (!c.fits) continue;
    EXPECT_EQ(at.top, c.top);
    EXPECT_EQ(at.left, c.left);
  }
}

// The dialog spreads across by the smallest factor at which each text fits its cells.
class TerminalSpread : public TerminalWideText {
 protected:
  // Builds a visible, active item so that every case counts; static and edit texts carry their
  // words in text, every other kind in title.
  static ItemState Shown(ItemKind kind, Rect bounds, std::string words) {
    ItemState s;
    s.kind = kind;
    s.bounds = bounds;
    s.visible = true;
    s.active = true;
    (kind == ItemKind::kStaticText || kind == ItemKind::kEditText ? s.text : s.title) = std::move(words);
    return s;
  }
  // Whether every text fits its cells at `spread`, as DrawWindow shows it: within the
  // content and on one row.
  static bool AllFit(term::Spread spread, const Rect& content, const std::string& title,
                     const std::vector<ItemState>& items, int defaultItem) {
    const int cols = term::ContentCells(content, spread).Cols();
    // The title needs its columns plus two within the columns right of the close box; e.g. 71 't's
    // need 73.
    if (!title.empty() && term::Columns(title) + 2 > cols - term::kCloseBoxLeft - term::kCloseBoxCols)
      return false;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const ItemState& item = items[i];
      // An item of zero or negative width is skipped, as no spread can widen it.
      if (item.bounds.right <= item.bounds.left) continue;
      const term::Cells cells = term::ItemCells(item.kind, item.bounds, spread);
      // An item's cells are cut at the content's right edge, and ColumnsNeeded is told whether
      // this 1-based item is the default, whose face is wider.
      if (std::min(cells.right, cols) - cells.left < term::ColumnsNeeded(item, int(i) + 1 == defaultItem))
        return false;
    }
    return true;
  }
};

constexpr Rect kContent{0, 0, 320, 460};  // the main dialog's content
constexpr Rect kTextRow{40, 20, 56, 440};  // a fixed text: columns 3 to 73, 70 of them
const std::string kJapanese = "\xE6\x9B\xB4";  // 更, two columns

// SpreadFor returns the smallest step count at which every text fits, never less than 120:
// kSpreadUnit steps are a factor of 1, so 122 means 122/120.
TEST_F(TerminalSpread, GrowsJustEnoughForTheWidestText) {
  using K = ItemKind;
  struct Case {
    const char* what;
    std::string title;
    std::vector<ItemState> items;
    int defaultItem;
    int steps;  // the spread's factor times kSpreadUnit
  } cases[] = {
      {"nothing at all", "", {}, 0, 120},
      {"English as it is", "Printer Firmware Update",
       {Shown(K::kPushButton, {286, 350, 306, 440}, "Quit"), Shown(K::kStateMarker, {12, 20, 30, 150}, "Prepare"),
        Shown(K::kStaticText, kTextRow, "Keep the printer on and connected while it is being updated.")},
       1, 120},
      {"a line of 70 columns fills its 70 cells", "", {Shown(K::kStaticText, kTextRow, std::string(70, 'x'))}, 0, 120},
      // 71 columns: 440 and 20 pixels at 122/120 fall in columns 74 and 3.
      {"one column more", "", {Shown(K::kStaticText, kTextRow, std::string(71, 'x'))}, 0, 122},
      {"the longest of the lines a carriage return breaks", "",
       {Shown(K::kStaticText, kTextRow, std::string(60, 'x') + "\r" + std::string(71, 'y') + "\r")}, 0, 122},
      {"two lines of 70 where unbroken it would be 141", "",
       {Shown(K::kStaticText, kTextRow, std::string(70, 'x') + "\r" + std::string(70, 'y'))}, 0, 120},
      // 36 Japanese characters are 72 columns: at 123/120 the right edge is in column 75.
      {"a wide character takes two columns", "", {Shown(K::kStaticText, kTextRow, [] {
         std::string t;
         // 36 copies of 更 make 72 columns in 108 bytes, so a byte count would give the wrong
         // width.
         for (int i = 0; i < 36; ++i) t += kJapanese;
         return t;
       }())}, 0, 123},
      {"36 narrow characters fit", "", {Shown(K::kStaticText, kTextRow, std::string(36, 'x'))}, 0, 120},
      // The button's cells are columns 58 to 73 (15). "[[ Quit at once ]]" (18) needs 350
      // and 440 pixels 18 columns apart: columns 68 and 86 at 141/120 (at 140, 68 and 85).
      {"a default button's face", "", {Shown(K::kPushButton, {286, 350, 306, 440}, "Quit at once")}, 1, 141},
      // "[ Quit at once ]" (16): columns 59 and 75 at 123/120 (at 122, 59 and 74).
      {"a button's face", "", {Shown(K::kPushButton, {286, 350, 306, 440}, "Quit at once")}, 0, 123},
      {"a button's face that fits", "", {Shown(K::kPushButton, {286, 350, 306, 440}, "Quit now")}, 1, 120},
      // "( ) " and 20 columns: 20 and 150 pixels in columns 3 and 27 at 130/120.
      {"a marker's face", "", {Shown(K::kStateMarker, {12, 20, 30, 150}, std::string(20, 'x'))}, 0, 130},
      // A label widened to its narrow letters' pixels (60 for 14 columns): columns 4 and 18
      // at 162/120.
      {"a label of narrow letters", "", {Shown(K::kStaticText, {106, 20, 122, 80}, "lilt lilt lilt")}, 0, 162},
      {"the title between the close box and the corner", std::string(71, 't'), {}, 0, 120},
      {"a title one column longer: the content takes 78", std::string(72, 't'), {}, 0, 121},
      {"a hidden item does not count", "",
       {[] {
         ItemState s = Shown(K::kStaticText, kTextRow, std::string(200, 'x'));
         // The same 200-column text would need a large spread if shown; hidden, it leaves the
         // spread at 120.
         s.visible = false;
         return s;
       }()}, 0, 120},
      {"a field's outside text is shortened, not spread for", "",
       {Shown(K::kEditText, {104, 200, 124, 440}, std::string(200, 'x'))}, 0, 120},
      {"an empty text", "", {Shown(K::kStaticText, kTextRow, "")}, 0, 120},
      {"a rectangle without width cannot be widened", "",
       {Shown(K::kStaticText, {40, 20, 56, 20}, "words"), Shown(K::kStaticText, {40, 30, 56, 10}, "words")}, 0, 120},
      {"no spread fits: the widest there is", "", {Shown(K::kStaticText, {40, 20, 56, 26}, std::string(200, 'x'))}, 0,
       term::kMostSpread},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const term::Spread spread = term::SpreadFor(kContent, c.title, c.items, c.defaultItem);
    EXPECT_EQ(spread.steps, c.steps);
    // kMostSpread means that no spread fits, so neither check below applies.
    if (spread.steps == term::kMostSpread) continue;
    // It fits there, and at no smaller spread.
    EXPECT_TRUE(AllFit(spread, kContent, c.title, c.items, c.defaultItem));
    // Every step from kSpreadUnit up to the result must fail AllFit, which shows that the result
    // is the least.
    for (int steps = term::kSpreadUnit; steps < spread.steps; ++steps)
      EXPECT_FALSE(AllFit(term::Spread{steps}, kContent, c.title, c.items, c.defaultItem)) << steps;
  }
}

// Rows do not depend on the spread: the button stays on rows 18 to 19, while its columns move
// right and widen, 58..73 at 1.0, 81..102 at 1.4 and 116..146 at 2.0.
TEST(TerminalSpreadCells, StretchesColumnsAndKeepsRows) {
  struct Case {
    int steps;
    int contentCols;
    term::Cells button;  // the main dialog's Quit button, R(286, 350, 306, 440)
  } cases[] = {
      {120, 77, {18, 58, 19, 73}},
      {168, 108, {18, 81, 19, 102}},  // 1.4: 460 * 1.4 / 6 = 107.3
      {240, 154, {18, 116, 19, 146}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps);
    const term::Spread spread{c.steps};
    const term::Cells content = term::ContentCells(Rect{80, 100, 400, 560}, spread);
    EXPECT_EQ(content.Rows(), 20);
    EXPECT_EQ(content.Cols(), c.contentCols);
    const term::Cells b = term::ItemCells(ItemKind::kPushButton, Rect{286, 350, 306, 440}, spread);
    EXPECT_EQ(b.top, c.button.top);
    EXPECT_EQ(b.bottom, c.button.bottom);
    EXPECT_EQ(b.left, c.button.left);
    EXPECT_EQ(b.right, c.button.right);
    // Each column's middle pixel lies in that column, on both sides of the content's edge.
    for (int col = -3; col < content.Cols(); ++col) EXPECT_EQ(spread.Column(spread.Pixel(col)), col) << col;
  }
}

// The main dialog, shown, with every item visible and active, so that every item's cells
// can be clicked.
class TerminalClicks : public ::testing::Test {
 protected:
  // The resources are opened before the dialog is loaded from them.
  void SetUp() override {
    flushutil::resources::OpenApplicationFile();
    dialog_ = GetNewDialog(-17001, nullptr, kInFrontOfAllWindows);
    ASSERT_NE(dialog_, nullptr);
    ShowWindow(GetDialogWindow(dialog_));
    // Items count from 1; an item that is not a control fails GetDialogItemAsControl and is
    // skipped, and each control is set to kControlNoPart, so all are active.
    for (int i = 1; i <= plat::ui::ItemCount(GetDialogWindow(dialog_)); ++i) {
      ControlRef c = nullptr;
      if (GetDialogItemAsControl(dialog_, SInt16(i), &c) != noErr) continue;
      HiliteControl(c, kControlNoPart);
    }
  }
  void TearDown() override {
    // dialog_ stays null when SetUp stopped at its ASSERT, so it is disposed only once loaded.
    if (dialog_) DisposeDialog(dialog_);
  }

  // Shows or hides items, and returns the window as the backend sees it.
  term::WindowView View(const std::vector<int>& shown, const std::vector<int>& hidden) {
    // Showing runs before hiding, so an item listed in both ends up hidden.
    for (int i : shown) Control(i, true);
    for (int i : hidden) Control(i, false);
    term::WindowView v;
    WindowRef w = GetDialogWindow(dialog_);
    v.content = plat::ui::WindowContent(w);
    v.titleBar = plat::ui::WindowTitleBar(w);
    v.closeBox = plat::ui::WindowCloseBox(w);
    // Items go in index order, so view.items[i] is item i + 1.
    for (int i = 1; i <= plat::ui::ItemCount(w); ++i) v.items.push_back(plat::ui::Item(w, i));
    return v;
  }

  void Control(int item, bool show) {
    ControlRef c = nullptr;
    // An ASSERT in a void helper returns from the helper only; the calling test carries on after a
    // failure.
    ASSERT_EQ(GetDialogItemAsControl(dialog_, SInt16(item), &c), noErr);
    show ? ShowControl(c) : HideControl(c);
  }

  // What the standard filter reports for a click (press and release) at `where`.
  int ItemHit(Point where) {
    ModalFilterUPP standard = nullptr;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function returning void.
    EXPECT_EQ(GetStdFilterProc(&standard), noErr);
    EventRecord e{mouseDown, 0, 0, where, 0};
    DialogItemIndex hit = 0;
    // The filter's result says whether it took the event as an item hit; if not, 0 is returned,
    // which no item has since items count from 1.
    return InvokeModalFilterUPP(dialog_, &e, &hit, standard) ? hit : 0;
  }

  DialogRef dialog_ = nullptr;
};

// The two layouts show either item 10 or items 11 to 23 and hide the other group, at spreads 1.0,
// a fractional 151/120 and 2.0. Every cell of every visible item, offset by placement {2, 5}, must
// become a point in the window's content that lies in that item's rectangle; push buttons are also
// clicked through the standard filter.
TEST_F(TerminalClicks, EveryCellOfADrawnItemClicksThatItem) {
  const std::vector<int> running = {11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23};
  struct Layout {
    const char* what;
    std::vector<int> shown, hidden;
  } layouts[] = {
      {"instruction text shown", {10}, running},
      {"running items shown", running, {10}},
  };
  const term::Placement at{2, 5};
  for (const Layout& l : layouts)
  for (const int steps : {term::kSpreadUnit, 151, 2 * term::kSpreadUnit}) {
    SCOPED_TRACE(std::string(l.what) + ", spread " + std::to_string(steps));
    term::WindowView view = View(l.shown, l.hidden);
    // The spread is set by hand, not by SpreadFor, so the same items are tried at each factor.
    view.spread = term::Spread{steps};
    for (std::size_t i = 0; i < view.items.size(); ++i) {
      const ItemState& item = view.items[i];
      if (!item.visible) continue;
      const term::Cells cells = term::ItemCells(item.kind, item.bounds, view.spread);
      for (int r = cells.top; r < cells.bottom; ++r) {
        for (int c = cells.left; c < cells.right; ++c) {
          SCOPED_TRACE("item " + std::to_string(i + 1) + " cell " + std::to_string(r) + "," +
                       std::to_string(c));
          Point p{};
          // The cell is given in terminal coordinates: the placement's content origin plus the
          // item's row and column.
          ASSERT_TRUE(term::PointForCell(view, at, at.ContentTop() + r, at.ContentLeft() + c, &p));
          WindowRef hitWindow = nullptr;
          ASSERT_EQ(FindWindow(p, &hitWindow), inContent);
          if (item.kind == ItemKind::kPushButton) {
            EXPECT_EQ(ItemHit(p), int(i + 1));
          }
          const Rect& b = item.bounds;
          // Bounds are relative to the content, so they are moved by its top-left corner before
          // the global point is compared; right and bottom are exclusive.
          EXPECT_TRUE(p.v >= view.content.top + b.top && p.v < view.content.top + b.bottom &&
                      p.h >= view.content.left + b.left && p.h < view.content.left + b.right);
        }
      }
    }
  }
}

// On the title row, at placement {0, 0}, each column from 1 to the content's width must map to a
// point that FindWindow reports as the close box within [kCloseBoxLeft, kCloseBoxLeft +
// kCloseBoxCols) and as the drag region elsewhere, at a unit and a fractional spread.
TEST_F(TerminalClicks, TitleBarCellsAreTheCloseBoxOrTheDragRegion) {
  for (const int steps : {term::kSpreadUnit, 151}) {
  term::WindowView view = View({}, {});
  view.spread = term::Spread{steps};
  const term::Placement at{0, 0};
  const int cols = term::ContentCells(view.content, view.spread).Cols();
  for (int col = 1; col <= cols; ++col) {
    SCOPED_TRACE("spread " + std::to_string(steps) + ", column " + std::to_string(col));
    Point p{};
    ASSERT_TRUE(term::PointForCell(view, at, 0, col, &p));
    WindowRef w = nullptr;
    const bool closeBox = col >= term::kCloseBoxLeft && col < term::kCloseBoxLeft + term::kCloseBoxCols;
    EXPECT_EQ(FindWindow(p, &w), closeBox ? inGoAway : inDrag);
  }
  Point p{};
  // A cell right of the frame or below the content has no point, so PointForCell returns false.
  EXPECT_FALSE(term::PointForCell(view, at, 0, cols + 5, &p));
  EXPECT_FALSE(term::PointForCell(view, at, term::ContentCells(view.content, view.spread).Rows() + 3, 4, &p));
  }
}

}  // namespace

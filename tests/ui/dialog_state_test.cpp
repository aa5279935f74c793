// The main dialog as it opens and its layout in each state.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <ostream>
#include <string>
#include <vector>

#include "platform/ui/ui.h"
#include "tests/ui/dialog_test_support.h"
#include "ui/dialog_state.h"

namespace {

using namespace dialog_test;
using namespace ui;

// The items whose activity the dialog code sets; the others keep the template's setting.
const std::vector<SInt16> kSwitchedItems = {1, 2, 3, 4, 5, 6, 10, 12, 14, 16, 23};

// Concatenates without separators; each part carries its own carriage returns.
std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line;
  return text;
}

// Item 10 in READY, from the program's own list -1500.
std::string InstructionsFromList(UInt8 pdFlag) {
  std::vector<std::string> parts;
  for (SInt16 i = 1; i <= 7; ++i) parts.push_back(ListString(kListInstructions, i) + "\r");
  if (pdFlag == 1) parts.push_back(ListString(kListInstructions, 8) + "\r");
  parts.push_back("\r");  // appended, not `"\r" + ...`: GCC 12 in Release warns (-Wrestrict)
  parts.back() += ListString(kListInstructions, 9);
  return Join(parts);
}

// Item 10 in FINISHED, from the program's own list -1501.
std::string CompletionFromList() {
  std::vector<std::string> parts;
  for (SInt16 i = 1; i <= 4; ++i) parts.push_back(ListString(kListCompletion, i) + "\r");
  parts.push_back("\r" + ListString(kListCompletion, 5));
  return Join(parts);
}

using MainDialogOpens = MainDialogTest;

TEST_F(MainDialogOpens, WithTitleDefaultItemTextsAndReadyLayout) {
  // Bounds are read before initialisation so that the resized labels can be compared with the
  // template; index 0 is unused.
  std::vector<Rect> templateBounds(24);
  for (SInt16 item = 1; item <= 23; ++item) templateBounds[item] = Bounds(item);

  EXPECT_EQ(Flush_Util_UI_Init(&rec_, dialog_), 0u);

  Str255 title;
  GetWTitle(GetDialogWindow(dialog_), title);
  EXPECT_EQ(FromPascal(title), ListString(kListDialog, kStrWindowTitle));
  EXPECT_EQ(plat::ui::DefaultItem(GetDialogWindow(dialog_)), kItemQuit);

  for (SInt16 item = 1; item <= 23; ++item) {
    // Items 1 and 3 to 10 are shown; item 2 and items 11 to 23 are hidden.
    const bool hidden = item == 2 || item >= 11;
    EXPECT_EQ(Visible(item), !hidden) << "item " << item;
  }
  const std::set<SInt16> active = {1, 3, 4};
  for (SInt16 item : kSwitchedItems) {
    EXPECT_EQ(Active(item), active.count(item) == 1) << "item " << item;
  }

  const struct {
    SInt16 item;
    SInt16 index;
  } kTitles[] = {{1, 2}, {2, 1}, {3, 4}, {4, 12}, {5, 13}, {6, 14}};
  for (const auto& t : kTitles) {
    EXPECT_EQ(Title(t.item), ListString(kListDialog, t.index)) << "item " << t.item;
  }
  // Items 7 to 9 take entries 15 to 17 of the list.
  for (SInt16 item = 7; item <= 9; ++item) {
    EXPECT_EQ(Text(item), ListString(kListDialog, SInt16(item + 8))) << "item " << item;
  }
  // Uses whatever PDflag the record holds after initialisation.
  EXPECT_EQ(Text(kItemLongText), InstructionsFromList(rec_.PDflag));

  // Labels carry their texts and are fitted to them, left and top edges kept.
  const struct {
    SInt16 item;
    SInt16 index;
  } kLabels[] = {{11, 7}, {13, 8}, {15, 9}, {17, 10}, {19, 11}, {21, 18}, {22, 19}};
  for (const auto& l : kLabels) {
    Str255 text;
    GetIndString(text, kListDialog, l.index);
    // The font and size are set before every measurement, because the expected width is taken in
    // the system font at size 0; four is added to the string width.
    TextFont(systemFont);
    TextSize(0);
    const SInt16 width = SInt16(StringWidth(text) + 4);
    const Rect now = Bounds(l.item);
    const Rect before = templateBounds[l.item];
    EXPECT_EQ(Text(l.item), FromPascal(text)) << "item " << l.item;
    EXPECT_EQ(now.right - now.left, width) << "item " << l.item;
    EXPECT_EQ(now.left, before.left) << "item " << l.item;
    EXPECT_EQ(now.top, before.top) << "item " << l.item;
    EXPECT_EQ(now.bottom, before.bottom) << "item " << l.item;
  }
}

// Initialisation must end in the application font, even though the labels are measured in the
// system font.
TEST_F(MainDialogOpens, LeavesThePortInTheApplicationFont) {
  Flush_Util_UI_Init(&rec_, dialog_);
  EXPECT_EQ(GetPortTextFont(Port()), applFont);
}

// --- Layouts ----------------------------------------------------------------------------

enum class LongText { kInstructions, kCompletion };

struct LayoutCase {
  const char* name;
  // Each state is applied in turn with SetItembySTEP, and the checks look only at the layout after
  // the last one.
  std::vector<UInt16> states;  // set one after the other after initialisation
  std::set<SInt16> hidden;
  std::set<SInt16> active;  // among kSwitchedItems
  SInt16 quitTitle;         // list -1000 indexes of the titles of items 1 and 3
  SInt16 startTitle;
  LongText longText;
  friend void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }
};

// Items 11 to 23.
std::set<SInt16> ValueItems() {
  std::set<SInt16> items;
  for (SInt16 i = 11; i <= 23; ++i) items.insert(i);
  return items;
}

// Takes the set by value, so the set passed in is not changed.
std::set<SInt16> With(std::set<SInt16> items, std::initializer_list<SInt16> more) {
  items.insert(more);
  return items;
}

class MainDialogLayout : public MainDialogTest,
                         public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(MainDialogLayout, ShowsActivatesAndTitlesItsItems) {
  const LayoutCase& c = GetParam();
  rec_.PDflag = 1;
  Flush_Util_UI_Init(&rec_, dialog_);
  // The step is set once before the states; SetItembySTEP must change neither the state nor the
  // step.
  rec_.step = STEP_CONFIRM;
  for (UInt16 state : c.states) {
    rec_.state = state;
    SetItembySTEP(&rec_, dialog_);
    EXPECT_EQ(rec_.state, state);
    EXPECT_EQ(rec_.step, STEP_CONFIRM);
  }

  for (SInt16 item = 1; item <= 23; ++item) {
    EXPECT_EQ(Visible(item), c.hidden.count(item) == 0) << "item " << item;
  }
  for (SInt16 item : kSwitchedItems) {
    EXPECT_EQ(Active(item), c.active.count(item) == 1) << "item " << item;
  }
  EXPECT_EQ(Title(kItemQuit), ListString(kListDialog, c.quitTitle));
  EXPECT_EQ(Title(kItemStart), ListString(kListDialog, c.startTitle));
  EXPECT_EQ(Title(kItemUpdate), ListString(kListDialog, kStrUpdateTitle));
  EXPECT_EQ(Text(kItemLongText), c.longText == LongText::kInstructions
                                     ? InstructionsFromList(rec_.PDflag)
                                     : CompletionFromList());
}

INSTANTIATE_TEST_SUITE_P(
    States, MainDialogLayout,
    ::testing::Values(
        LayoutCase{"Ready", {}, With(ValueItems(), {2}), {1, 3, 4}, 2, 4,
                   LongText::kInstructions},
        // Buttons stay inactive until the step machine waits for the confirmation.
        LayoutCase{"Running", {STATE_RUNNING}, {10}, {5}, 2, 5, LongText::kInstructions},
        // Items 2 and 3 as RUNNING left them; item 1 is not activated here.
        LayoutCase{"Finished",
                   {STATE_RUNNING, STATE_FINISHED},
                   ValueItems(),
                   {6},
                   3,
                   5,
                   LongText::kCompletion},
        LayoutCase{"BackToReady",
                   {STATE_RUNNING, STATE_READY},
                   With(ValueItems(), {2}),
                   {1, 3, 4},
                   2,
                   4,
                   LongText::kInstructions}),
    [](const auto& info) { return std::string(info.param.name); });

// A snapshot of everything a user could see of the items.
struct ItemsSnapshot {
  std::vector<plat::ui::ItemState> items;
  // Compares visibility, activity, title, text, value and all four bounds edges of each item, in
  // order; only these fields count.
  bool operator==(const ItemsSnapshot& o) const {
    if (items.size() != o.items.size()) return false;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const auto& a = items[i];
      const auto& b = o.items[i];
      if (a.visible != b.visible || a.active != b.active || a.title != b.title ||
          a.text != b.text || a.value != b.value || a.bounds.left != b.bounds.left ||
          a.bounds.right != b.bounds.right || a.bounds.top != b.bounds.top ||
          a.bounds.bottom != b.bounds.bottom) {
        return false;
      }
    }
    return true;
  }
};

// Items 1 to 23, in item order.
ItemsSnapshot Snapshot(DialogRef dialog) {
  ItemsSnapshot s;
  for (int item = 1; item <= 23; ++item) {
    s.items.push_back(plat::ui::Item(GetDialogWindow(dialog), item));
  }
  return s;
}

TEST_F(MainDialogTest, StatesWithoutALayoutChangeNothing) {
  Flush_Util_UI_Init(&rec_, dialog_);
  // States 0, 4 and 0xFFFF: the items must match the snapshot taken just before each call.
  for (UInt16 state : {UInt16(0), UInt16(4), UInt16(0xFFFF)}) {
    const ItemsSnapshot before = Snapshot(dialog_);
    rec_.state = state;
    SetItembySTEP(&rec_, dialog_);
    EXPECT_TRUE(Snapshot(dialog_) == before) << "state " << state;
  }
}

// --- Item 10 byte for byte --------------------------------------------------------------

struct LongTextCase {
  const char* name;
  std::vector<std::string> instructions;  // list -1500
  std::vector<std::string> completion;    // list -1501
  UInt8 pdFlag;
  UInt16 state;  // READY or FINISHED (reached through RUNNING)
  std::string expected;
  friend void PrintTo(const LongTextCase& c, std::ostream* os) { *os << c.name; }
};

class LongTextAssembly : public MainDialogTest,
                         public ::testing::WithParamInterface<LongTextCase> {};

TEST_P(LongTextAssembly, GivesItem10ExactlyTheJoinedLines) {
  const LongTextCase& c = GetParam();
  // Supplies the case's lines as lists -1500 and -1501, in place of the program's own lists.
  ScratchLists lists;
  lists.Add(kListInstructions, c.instructions);
  lists.Add(kListCompletion, c.completion);
  rec_.PDflag = c.pdFlag;
  Flush_Util_UI_Init(&rec_, dialog_);
  // FINISHED is reached through RUNNING, as in the layout cases.
  if (c.state == STATE_FINISHED) {
    rec_.state = STATE_RUNNING;
    SetItembySTEP(&rec_, dialog_);
    rec_.state = STATE_FINISHED;
    SetItembySTEP(&rec_, dialog_);
  }
  const std::string text = Text(kItemLongText);
  // The sizes are compared first, so that a length difference is reported on its own.
  EXPECT_EQ(text.size(), c.expected.size());
  EXPECT_EQ(text, c.expected);
  // The long text item stays inactive in every case.
  EXPECT_FALSE(Active(kItemLongText));
}

const std::vector<std::string> kNineLines = {"1", "2", "3", "4", "5", "6", "7", "8", "9"};
const std::vector<std::string> kFiveLines = {"a", "b", "c", "d", "e"};

std::vector<std::string> LongLines(int count) {
  std::vector<std::string> lines;
  // Line i is 255 copies of the i-th letter from 'A' on.
  for (int i = 0; i < count; ++i) lines.emplace_back(255, char('A' + i));
  return lines;
}

// The first four 255-character lines with their separators fill the 1023 bytes exactly.
std::string FirstFourLongLines() {
  // 4 × 255 + 3 returns = 1023, so the return after the 'D' line would be byte 1024 and is
  // dropped.
  return std::string(255, 'A') + "\r" + std::string(255, 'B') + "\r" + std::string(255, 'C') +
         "\r" + std::string(255, 'D');
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LongTextAssembly,
    ::testing::Values(
        LongTextCase{"PdFlag0", kNineLines, kFiveLines, 0, STATE_READY,
                     "1\r2\r3\r4\r5\r6\r7\r\r9"},
        LongTextCase{"PdFlag1", kNineLines, kFiveLines, 1, STATE_READY,
                     "1\r2\r3\r4\r5\r6\r7\r8\r\r9"},
        LongTextCase{"PdFlag2", kNineLines, kFiveLines, 2, STATE_READY,
                     "1\r2\r3\r4\r5\r6\r7\r\r9"},
        LongTextCase{"Completion", kNineLines, kFiveLines, 0, STATE_FINISHED, "a\rb\rc\rd\r\re"},
        // Missing lines read as empty; their carriage returns stay.
        LongTextCase{"MissingLines", {"1", "2", "3", "4", "5"}, {"a"}, 1, STATE_READY,
                     "1\r2\r3\r4\r5\r\r\r\r\r"},
        LongTextCase{"MissingCompletionLines", kNineLines, {"a"}, 0, STATE_FINISHED,
                     "a\r\r\r\r\r"},
        // Lists too long for the buffer: the text stops at 1023 bytes.
        LongTextCase{"InstructionsCutAtBuffer", LongLines(9), kFiveLines, 1, STATE_READY,
                     FirstFourLongLines()},
        LongTextCase{"CompletionCutAtBuffer", kNineLines, LongLines(5), 0, STATE_FINISHED,
                     FirstFourLongLines()}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// Dialog items by number: each helper on a small dialog of every item kind it serves.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/dialogs/templates.h"
#include "tests/ui/dialog_test_support.h"
#include "toolbox/dlg_util.h"

namespace {

using dialog_test::FromPascal;
using dialog_test::ToPascal;
using plat::ui::ItemKind;

// Resource id under which SetUpTestSuite registers the dialog template. kTestList is the id of the
// string list that SetStaticText_Move reads.
constexpr SInt16 kTestDialogID = 3100;
constexpr SInt16 kTestList = 3101;

enum : SInt16 {
  kRadioA = 1,
  kRadioB = 2,
  kRadioC = 3,
  kCheck = 4,
  kPopup = 5,
  kEdit = 6,
  kLabel = 7,
  kUserItem = 8,  // no control
  kBar = 9,
  kButton = 10,
  kMissing = 40,  // no such item
};

// Reference constants for the popup's three menu entries. A popup value of n maps to kRefCons[n -
// 1].
const std::vector<UInt32> kRefCons = {0x11, 0x22, 0x33};

// Builds one template item. value, minimum and maximum stay 0 for items without a range.
plat::dlg::ItemTemplate Item(ItemKind kind, Rect rect, SInt16 value = 0, SInt16 min = 0,
                             SInt16 max = 0) {
  plat::dlg::ItemTemplate item;
  item.kind = kind;
  item.rect = rect;
  item.value = value;
  item.minimum = min;
  item.maximum = max;
  return item;
}

class DialogItems : public ::testing::Test {
 protected:
  // Runs once for the whole suite and only registers the template. SetUp builds a fresh dialog
  // from it for each test, and TearDown disposes of it, so one test's changes never reach the
  // next.
  static void SetUpTestSuite() {
    plat::dlg::DialogTemplate t;
    t.bounds = {100, 100, 400, 500};
    t.title = "items";
    t.items = {
        Item(ItemKind::kRadioButton, {10, 10, 30, 100}, 0, 0, 1),
        Item(ItemKind::kRadioButton, {40, 10, 60, 100}, 0, 0, 1),
        Item(ItemKind::kRadioButton, {70, 10, 90, 100}, 0, 0, 1),
        Item(ItemKind::kCheckBox, {100, 10, 120, 100}, 0, 0, 2),
        Item(ItemKind::kPopup, {130, 10, 150, 100}, 2, 1, 3),
        Item(ItemKind::kEditText, {160, 10, 176, 200}),
        Item(ItemKind::kStaticText, {190, 50, 206, 150}),
        Item(ItemKind::kUser, {220, 20, 240, 120}),
        Item(ItemKind::kProgressBar, {250, 10, 262, 200}, 0, 0, 100),
        Item(ItemKind::kPushButton, {270, 10, 290, 90}),
    };
    // Only the popup carries menu reference constants.
    t.items[kPopup - 1].menuRefCons = kRefCons;
    plat::dlg::AddTemplate(kTestDialogID, t);
  }

  void SetUp() override {
    dialog_ = GetNewDialog(kTestDialogID, nullptr, kInFrontOfAllWindows);
    ASSERT_NE(dialog_, nullptr);
    // Makes the dialog's port current. The text measurement and font calls in the move tests act
    // on this port.
    SetPort(GetDialogPort(dialog_));
  }
  void TearDown() override { DisposeDialog(dialog_); }

  // `control` starts as nullptr, so an item the call does not fill in yields nullptr.
  ControlRef Control(SInt16 item) const {
    ControlRef control = nullptr;
    GetDialogItemAsControl(dialog_, item, &control);
    return control;
  }
  Rect Bounds(SInt16 item) const {
    Rect r{};
    GetControlBounds(Control(item), &r);
    return r;
  }
  // Builds the string from the reported byte count rather than stopping at a NUL. The "a\0b" case
  // in the setter test relies on this.
  std::string Text(SInt16 item) const {
    char buffer[1024];
    Size actual = 0;
    GetControlData(Control(item), kControlEntireControl, kControlEditTextTextTag,
                   sizeof buffer, buffer, &actual);
    return std::string(buffer, std::size_t(actual));
  }

  DialogRef dialog_ = nullptr;
};

// --- Visibility, activity, titles, values -----------------------------------------------

TEST_F(DialogItems, EnableControlActivatesOnAnyNonZeroFlag) {
  // A flag of 0 must leave the button inactive (hilite kControlInactivePart). Any non-zero flag,
  // even 255, must clear the hilite to 0.
  const struct {
    UInt8 flag;
    UInt16 hilite;
  } kCases[] = {{0, kControlInactivePart}, {1, 0}, {2, 0}, {255, 0}};
  for (const auto& c : kCases) {
    // Start from the opposite state, so that the call has to change it.
    HiliteControl(Control(kButton), c.hilite == 0 ? kControlInactivePart : 0);
    CDlgUtl::EnableControl(dialog_, kButton, c.flag);
    EXPECT_EQ(GetControlHilite(Control(kButton)), c.hilite) << "flag " << int(c.flag);
  }
}

TEST_F(DialogItems, ShowHideControlShowsOnAnyNonZeroFlag) {
  // The cases alternate hidden and shown, so each non-zero flag (1, 7) must show a hidden button
  // and each 0 must hide a shown one.
  const struct {
    UInt8 flag;
    bool visible;
  } kCases[] = {{0, false}, {1, true}, {0, false}, {7, true}};
  for (const auto& c : kCases) {
    CDlgUtl::ShowHideControl(dialog_, kButton, c.flag);
    EXPECT_EQ(bool(IsControlVisible(Control(kButton))), c.visible) << "flag " << int(c.flag);
  }
}

TEST_F(DialogItems, TitleAndValueReachTheControl) {
  Str255 title;
  ToPascal("Go on", title);
  CDlgUtl::SetControlTitleText(dialog_, kButton, title);
  Str255 read;
  GetControlTitle(Control(kButton), read);
  EXPECT_EQ(FromPascal(read), "Go on");

  // 0 and 100 are the bar's template minimum and maximum, and 42 lies between them. Each value is
  // read both from the control and through GetDlgControlValue.
  for (SInt16 value : {SInt16(0), SInt16(42), SInt16(100)}) {
    CDlgUtl::SetDlgControlValue(dialog_, kBar, value);
    EXPECT_EQ(GetControlValue(Control(kBar)), value);
    EXPECT_EQ(CDlgUtl::GetDlgControlValue(dialog_, kBar), value);
  }
}

// --- Texts ------------------------------------------------------------------------------

TEST_F(DialogItems, TextSettersHandOverTheCharactersAndRedraw) {
  using Setter = void (*)(DialogRef, SInt16, ConstStr255Param);
  // Both setters share one signature, so one loop drives each on its own item.
  const struct {
    const char* name;
    Setter set;
    SInt16 item;
  } kSetters[] = {{"static", &CDlgUtl::SetStaticTextText, kLabel},
                  {"edit", &CDlgUtl::SetEditTextText, kEdit}};
  // The texts are a short one, the full 255-character Pascal maximum, one with an embedded NUL to
  // show the copy follows the length byte, and an empty one.
  const std::string kTexts[] = {"abc", std::string(255, 'x'), std::string("a\0b", 3), ""};
  for (const auto& s : kSetters) {
    for (const auto& text : kTexts) {
      Str255 p;
      ToPascal(text, p);
      // Each set must redraw the control exactly once.
      const int draws = plat::controls::DrawCount(Control(s.item));
      s.set(dialog_, s.item, p);
      EXPECT_EQ(Text(s.item), text) << s.name << " " << text.size();
      EXPECT_EQ(plat::controls::DrawCount(Control(s.item)), draws + 1) << s.name;
    }
  }
}

TEST_F(DialogItems, GetEditTextTextReadsAtMost255Characters) {
  const struct {
    std::string stored;
    std::string read;
  } kCases[] = {
      {"", ""},
      {"model X", "model X"},
      {std::string(255, 'q'), std::string(255, 'q')},
      {std::string(255, 'r') + "tail", std::string(255, 'r')},
      // The low 8 bits of 256 would make this text look empty.
      {std::string(256, 's'), std::string(255, 's')},
  };
  for (const auto& c : kCases) {
    // Stores the text directly on the control, bypassing CDlgUtl, so only the reader is under
    // test. The 255+"tail" case shows longer text is cut to 255 characters.
    ASSERT_EQ(SetControlData(Control(kEdit), kControlEntireControl, kControlEditTextTextTag,
                             Size(c.stored.size()), c.stored.data()),
              noErr);
    Str255 text;
    CDlgUtl::GetEditTextText(dialog_, kEdit, text);
    EXPECT_EQ(FromPascal(text), c.read) << c.stored.size();
  }
}

TEST_F(DialogItems, EditTextNumbersRoundTrip) {
  // Includes both SInt32 extremes. The minimum is written as -2147483647 - 1 because the literal
  // 2147483648 does not fit an int.
  for (SInt32 n : {SInt32(0), SInt32(-1), SInt32(1234567), SInt32(2147483647),
                   SInt32(-2147483647 - 1)}) {
    CDlgUtl::SetEditTextInt(dialog_, kEdit, n);
    EXPECT_EQ(Text(kEdit), std::to_string(n));
    // `read` starts different from n (99 when n is 0, otherwise 0), so the check fails if
    // GetEditTextInt writes nothing.
    SInt32 read = n == 0 ? 99 : 0;
    CDlgUtl::GetEditTextInt(dialog_, kEdit, &read);
    EXPECT_EQ(read, n);
  }
}

TEST_F(DialogItems, EditTextSelectionFilterAndFocus) {
  Str255 text;
  ToPascal("0123456789", text);
  CDlgUtl::SetEditTextText(dialog_, kEdit, text);

  const int draws = plat::controls::DrawCount(Control(kEdit));
  // Selects characters 3 to 7 of "0123456789". Changing the selection must also redraw the field
  // once.
  EXPECT_EQ(CDlgUtl::SetEditTextSelection(dialog_, kEdit, 3, 7), noErr);
  EXPECT_EQ(plat::controls::DrawCount(Control(kEdit)), draws + 1);
  SInt16 start = -1, end = -1;
  EXPECT_EQ(CDlgUtl::GetEditTextSelection(dialog_, kEdit, &start, &end), noErr);
  EXPECT_EQ(start, 3);
  EXPECT_EQ(end, 7);

  // A static text keeps no selection: the Control Manager's refusal comes back unchanged.
  EXPECT_EQ(CDlgUtl::SetEditTextSelection(dialog_, kLabel, 1, 2), errDataNotSupported);

  // A capture-free lambda converts to the plain function pointer type ControlKeyFilterUPP.
  ControlKeyFilterUPP filter = [](ControlRef, SInt16*, SInt16*, UInt16*) -> SInt16 {
    return kControlKeyFilterPassKey;
  };
  EXPECT_EQ(CDlgUtl::SetEditTextKeyFilter(dialog_, kEdit, filter), noErr);
  ControlKeyFilterUPP installed = nullptr;
  Size actual = 0;
  // Reads the key-filter tag back from the control itself to compare against the exact pointer
  // that was passed.
  EXPECT_EQ(GetControlData(Control(kEdit), kControlEntireControl, kControlEditTextKeyFilterTag,
                           sizeof installed, &installed, &actual),
            noErr);
  EXPECT_EQ(installed, filter);

  ShowWindow(GetDialogWindow(dialog_));
  EXPECT_EQ(CDlgUtl::SetEditTextFocus(dialog_, kEdit), noErr);
  EXPECT_EQ(plat::controls::Focus(GetDialogWindow(dialog_)), Control(kEdit));
}

// Each result is computed while the array is initialised, with one pointer null. `value` staying 5
// shows that the other, non-null output is not written either.
TEST_F(DialogItems, NullPointersAreRefusedBeforeTheDialogIsAsked) {
  SInt16 value = 5;
  const struct {
    const char* name;
    OSErr result;
  } kCases[] = {
      {"filter", CDlgUtl::SetEditTextKeyFilter(dialog_, kEdit, nullptr)},
      {"start", CDlgUtl::GetEditTextSelection(dialog_, kEdit, nullptr, &value)},
      {"end", CDlgUtl::GetEditTextSelection(dialog_, kEdit, &value, nullptr)},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.result, paramErr) << c.name;
  EXPECT_EQ(value, 5);
}

// --- Sizes and positions ----------------------------------------------------------------

TEST_F(DialogItems, WSizeControlKeepsLeftTopAndHeight) {
  // After the resize, only the right edge moves: the width of 37 becomes right minus left.
  const Rect before = Bounds(kLabel);
  CDlgUtl::WSizeControl(dialog_, kLabel, 37);
  const Rect after = Bounds(kLabel);
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.top, before.top);
  EXPECT_EQ(after.bottom, before.bottom);
  EXPECT_EQ(after.right, before.left + 37);
}

// Modes 0, 1 and 2 keep the left edge, right edge and centre. The last case shows another mode (3)
// leaves the left edge in place.
struct MoveCase {
  const char* name;
  SInt16 mode;
  std::string text;
  SInt16 textWidth;  // what the text measures in the system font
  SInt16 width;      // afterwards
  SInt16 moved;      // left edge, relative to the template's
  friend void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }
};

class StaticTextMove : public DialogItems, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(StaticTextMove, FitsTheLabelToItsText) {
  const MoveCase& c = GetParam();
  dialog_test::ScratchLists lists;
  lists.Add(kTestList, {"unused", c.text});
  // The label starts 100 pixels wide at left 50.
  const Rect before = Bounds(kLabel);
  ASSERT_EQ(before.right - before.left, 100);
  Str255 p;
  ToPascal(c.text, p);
  // First confirms, in the system font at size 0, the width the case assumes. It then switches the
  // port to a different font and size, so the final check shows the helper leaves the port at
  // applFont whatever it was before.
  TextFont(systemFont);
  TextSize(0);
  ASSERT_EQ(StringWidth(p), c.textWidth) << "the test text does not measure as intended";
  TextFont(3);
  TextSize(9);

  // Takes string 2 of list kTestList, which is c.text, because "unused" is string 1.
  CDlgUtl::SetStaticText_Move(dialog_, c.mode, kLabel, kTestList, 2);

  const Rect after = Bounds(kLabel);
  // In every case the new width is the text width plus 4, e.g. 60 becomes 64 and 0 becomes 4.
  EXPECT_EQ(after.right - after.left, c.width);
  EXPECT_EQ(after.left - before.left, c.moved);
  EXPECT_EQ(after.top, before.top);
  EXPECT_EQ(after.bottom, before.bottom);
  EXPECT_EQ(Text(kLabel), c.text);
  EXPECT_EQ(GetPortTextFont(GetDialogPort(dialog_)), applFont);
}

// Worked numbers: at width 64 the label shrinks by 36. Right mode then moves the left edge by +36
// and centre mode by +18. Width 65 is 35 narrower, so centre moves 17. Width 135 is 35 wider, so
// centre moves -17 and right moves -35.
INSTANTIATE_TEST_SUITE_P(
    Modes, StaticTextMove,
    ::testing::Values(
        // "aaaa aaaa": eight characters of 7 pixels and a space of 4.
        MoveCase{"LeftEdgeStays", 0, "aaaa aaaa", 60, 64, 0},
        MoveCase{"RightEdgeStays", 1, "aaaa aaaa", 60, 64, 36},
        MoveCase{"CentreStays", 2, "aaaa aaaa", 60, 64, 18},
        // 35 pixels narrower, then 35 wider: the half is truncated toward zero.
        MoveCase{"CentreOddShrink", 2, "mmmaaaa", 61, 65, 17},
        MoveCase{"CentreOddGrow", 2, "mmmmmmmmmmma.", 131, 135, -17},
        MoveCase{"RightEdgeGrow", 1, "mmmmmmmmmmma.", 131, 135, -35},
        MoveCase{"LeftEdgeGrow", 0, "mmmmmmmmmmma.", 131, 135, 0},
        MoveCase{"EmptyText", 0, "", 0, 4, 0},
        MoveCase{"OtherModeDoesNotMove", 3, "aaaa aaaa", 60, 64, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The template rectangle {220, 20, 240, 120} is in top, left, bottom, right order, as the checks
// below confirm.
TEST_F(DialogItems, ItemRectTypeAndDoubleLine) {
  DialogItemType type = 0;
  Handle handle = nullptr;
  Rect box{};
  GetDialogItem(dialog_, kUserItem, &type, &handle, &box);

  Rect rect{};
  CDlgUtl::GetDIRect(dialog_, kUserItem, rect);
  EXPECT_EQ(rect.top, 220);
  EXPECT_EQ(rect.left, 20);
  EXPECT_EQ(rect.bottom, 240);
  EXPECT_EQ(rect.right, 120);
  EXPECT_EQ(CDlgUtl::GetDIType(dialog_, kUserItem), type);
  EXPECT_NE(CDlgUtl::GetDIType(dialog_, kButton), type);

  // Counts the lines drawn so far, so only the two new ones are checked. They run from left 20 to
  // right - 1 (119), at top 220 and at bottom - 1 (239), which keeps both inside the item's
  // rectangle.
  const std::size_t drawn = plat::qd::Lines(GetDialogPort(dialog_)).size();
  CDlgUtl::DrawDoubleLine(dialog_, kUserItem);
  const auto& lines = plat::qd::Lines(GetDialogPort(dialog_));
  ASSERT_EQ(lines.size(), drawn + 2);
  const struct {
    SInt16 fromH, fromV, toH, toV;
  } kExpected[] = {{20, 220, 119, 220}, {20, 239, 119, 239}};
  for (std::size_t i = 0; i < 2; ++i) {
    const auto& line = lines[drawn + i];
    EXPECT_EQ(line.from.h, kExpected[i].fromH) << i;
    EXPECT_EQ(line.from.v, kExpected[i].fromV) << i;
    EXPECT_EQ(line.to.h, kExpected[i].toH) << i;
    EXPECT_EQ(line.to.v, kExpected[i].toV) << i;
  }
}

// Drawing procedure that draws nothing, installed as the user item's procedure.
void DrawNothing(DialogRef, DialogItemIndex) {}

TEST_F(DialogItems, SetUserItemKeepsTypeAndRectangle) {
  DialogItemType typeBefore = 0;
  Handle handleBefore = nullptr;
  Rect boxBefore{};
  GetDialogItem(dialog_, kUserItem, &typeBefore, &handleBefore, &boxBefore);

  CDlgUtl::SetUserItem(dialog_, kUserItem, &DrawNothing);

  DialogItemType type = 0;
  Handle handle = nullptr;
  Rect box{};
  GetDialogItem(dialog_, kUserItem, &type, &handle, &box);
  EXPECT_EQ(type, typeBefore);
  // The procedure's address is stored as the item's handle. The type and rectangle must not
  // change.
  EXPECT_EQ(handle, reinterpret_cast<Handle>(&DrawNothing));
  EXPECT_EQ(box.left, boxBefore.left);
  EXPECT_EQ(box.top, boxBefore.top);
  EXPECT_EQ(box.right, boxBefore.right);
  EXPECT_EQ(box.bottom, boxBefore.bottom);
}

// --- Radio buttons, check box, popup ----------------------------------------------------

TEST_F(DialogItems, RadioButtonsSelectAndReport) {
  // "select outside the range" picks kButton with the range 1 to 3, which clears all three buttons
  // and reports 0. When several are set, the lowest-numbered one is reported.
  const struct {
    const char* name;
    std::vector<SInt16> before;  // values of items 1 to 3
    SInt16 select;               // 0: no SelectRadioButton call
    std::vector<SInt16> after;
    SInt16 reported;
  } kCases[] = {
      {"select middle", {1, 0, 1}, kRadioB, {0, 1, 0}, kRadioB},
      {"select outside the range", {1, 1, 0}, kButton, {0, 0, 0}, 0},
      {"several set: lowest wins", {0, 1, 1}, 0, {0, 1, 1}, kRadioB},
      {"none set", {0, 0, 0}, 0, {0, 0, 0}, 0},
  };
  for (const auto& c : kCases) {
    for (SInt16 i = 0; i < 3; ++i) SetControlValue(Control(SInt16(kRadioA + i)), c.before[i]);
    if (c.select != 0) CDlgUtl::SelectRadioButton(dialog_, c.select, kRadioA, kRadioC);
    for (SInt16 i = 0; i < 3; ++i) {
      EXPECT_EQ(GetControlValue(Control(SInt16(kRadioA + i))), c.after[i]) << c.name;
    }
    EXPECT_EQ(CDlgUtl::GetSelectedRadioButton(dialog_, kRadioA, kRadioC), c.reported) << c.name;
  }
  // A range through items without controls skips them.
  CDlgUtl::SelectRadioButton(dialog_, kRadioC, kRadioA, kMissing);
  EXPECT_EQ(CDlgUtl::GetSelectedRadioButton(dialog_, kRadioA, kMissing), kRadioC);
}

// 2 counts as on, so a toggle from it turns the check box off rather than to 3.
TEST_F(DialogItems, ToggleCheckButtonTurnsAnyValueButZeroOff) {
  const struct {
    SInt16 before, after;
  } kCases[] = {{0, 1}, {1, 0}, {2, 0}};
  for (const auto& c : kCases) {
    SetControlValue(Control(kCheck), c.before);
    CDlgUtl::ToggleCheckButton(dialog_, kCheck);
    EXPECT_EQ(GetControlValue(Control(kCheck)), c.after) << "from " << c.before;
  }
}

TEST_F(DialogItems, PopupRefConFollowsTheChosenItem) {
  // The helper must return the same menu the Control Manager reports for the popup.
  EXPECT_EQ(CDlgUtl::GetPopupMenuHandle(dialog_, kPopup),
            GetControlPopupMenuHandle(Control(kPopup)));
  EXPECT_NE(CDlgUtl::GetPopupMenuHandle(dialog_, kPopup), nullptr);
  // 1 to 3 is the popup's template range (minimum 1, maximum 3).
  for (SInt16 chosen = 1; chosen <= 3; ++chosen) {
    SetControlValue(Control(kPopup), chosen);
    EXPECT_EQ(CDlgUtl::GetPopupMenuItemRefCon(dialog_, kPopup), kRefCons[chosen - 1]);
  }
  // A control without a menu answers 0.
  EXPECT_EQ(CDlgUtl::GetPopupMenuHandle(dialog_, kButton), nullptr);
  EXPECT_EQ(CDlgUtl::GetPopupMenuItemRefCon(dialog_, kButton), 0u);
}

// --- Items without a control ------------------------------------------------------------

TEST_F(DialogItems, ItemsWithoutAControlChangeNothing) {
  Str255 text;
  ToPascal("ignored", text);
  const WindowRef window = GetDialogWindow(dialog_);
  std::vector<plat::ui::ItemState> before;
  // Snapshot of items 1 to 10, so the end of the test can show that no real item changed.
  for (int i = 1; i <= 10; ++i) before.push_back(plat::ui::Item(window, i));

  // A user item without a control, a number past the last item, and 0.
  for (SInt16 item : {SInt16(kUserItem), SInt16(kMissing), SInt16(0)}) {
    EXPECT_EQ(CDlgUtl::GetDIHandle(dialog_, item), nullptr) << item;
    CDlgUtl::EnableControl(dialog_, item, 0);
    CDlgUtl::ShowHideControl(dialog_, item, 0);
    CDlgUtl::SetControlTitleText(dialog_, item, text);
    CDlgUtl::SetStaticTextText(dialog_, item, text);
    CDlgUtl::SetEditTextText(dialog_, item, text);
    CDlgUtl::SetDlgControlValue(dialog_, item, 1);
    CDlgUtl::WSizeControl(dialog_, item, 5);
    CDlgUtl::ToggleCheckButton(dialog_, item);
    CDlgUtl::SetEditTextInt(dialog_, item, 12);
    EXPECT_EQ(CDlgUtl::GetDlgControlValue(dialog_, item), 0) << item;
    EXPECT_EQ(CDlgUtl::GetPopupMenuHandle(dialog_, item), nullptr) << item;
    EXPECT_EQ(CDlgUtl::GetPopupMenuItemRefCon(dialog_, item), 0u) << item;
    Str255 read;
    ToPascal("stale", read);
    CDlgUtl::GetEditTextText(dialog_, item, read);
    // read[0] is the Pascal length byte. 0 shows the helper emptied the buffer that held "stale".
    EXPECT_EQ(read[0], 0) << item;
    SInt32 number = 77;
    CDlgUtl::GetEditTextInt(dialog_, item, &number);
    // Unlike GetEditTextText, GetEditTextInt leaves its output untouched for these items.
    EXPECT_EQ(number, 77) << item;
    SInt16 start = 8, end = 9;
    EXPECT_EQ(CDlgUtl::SetEditTextSelection(dialog_, item, 1, 2), paramErr) << item;
    EXPECT_EQ(CDlgUtl::GetEditTextSelection(dialog_, item, &start, &end), paramErr) << item;
    // start keeps 8, so the refused call wrote no output.
    EXPECT_EQ(start, 8);
    EXPECT_EQ(CDlgUtl::SetEditTextFocus(dialog_, item), paramErr) << item;
    ControlKeyFilterUPP filter = [](ControlRef, SInt16*, SInt16*, UInt16*) -> SInt16 {
      return 0;
    };
    EXPECT_EQ(CDlgUtl::SetEditTextKeyFilter(dialog_, item, filter), paramErr) << item;
  }
  // Compares each field of the snapshot, including the right edge that WSizeControl would move.
  for (int i = 1; i <= 10; ++i) {
    const auto now = plat::ui::Item(window, i);
    EXPECT_EQ(now.visible, before[i - 1].visible) << i;
    EXPECT_EQ(now.active, before[i - 1].active) << i;
    EXPECT_EQ(now.title, before[i - 1].title) << i;
    EXPECT_EQ(now.text, before[i - 1].text) << i;
    EXPECT_EQ(now.value, before[i - 1].value) << i;
    EXPECT_EQ(now.bounds.right, before[i - 1].bounds.right) << i;
  }
}

}  // namespace

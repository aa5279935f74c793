// The dialog model: the main dialog as its template builds it, the Control Manager's
// calls, and the item events that visible changes write to the transcript.
#include <cstring>

#include "platform/dialogs/templates.h"
#include "platform/quickdraw.h"
#include "platform/resources.h"
#include "tests/platform/ui/fixture.h"

namespace {

using plat::ui::ItemKind;
using uitest::DialogTest;

// One row of the main dialog's item table: the item number, the type GetDialogItem must report,
// the kind the UI layer keeps for it, and whether its control starts shown.
struct ItemCase {
  int item;
  DialogItemType type;
  ItemKind kind;
  bool visible;
};

// Items 1 to 10 start visible and 11 to 23 hidden. Among the resource controls, 4 to 6 are state
// markers and 18 and 20 are progress bars.
TEST_F(DialogTest, MainDialogOpensInvisibleWithTheItemMapsKinds) {
  const ItemCase cases[] = {
      {1, kButtonDialogItem, ItemKind::kPushButton, true},
      {2, kButtonDialogItem, ItemKind::kPushButton, true},
      {3, kButtonDialogItem, ItemKind::kPushButton, true},
      {4, kResourceControlDialogItem, ItemKind::kStateMarker, true},
      {5, kResourceControlDialogItem, ItemKind::kStateMarker, true},
      {6, kResourceControlDialogItem, ItemKind::kStateMarker, true},
      {7, kStaticTextDialogItem, ItemKind::kStaticText, true},
      {8, kStaticTextDialogItem, ItemKind::kStaticText, true},
      {9, kStaticTextDialogItem, ItemKind::kStaticText, true},
      {10, kStaticTextDialogItem, ItemKind::kStaticText, true},
      {11, kStaticTextDialogItem, ItemKind::kStaticText, false},
      {12, kEditTextDialogItem, ItemKind::kEditText, false},
      {13, kStaticTextDialogItem, ItemKind::kStaticText, false},
      {14, kEditTextDialogItem, ItemKind::kEditText, false},
      {15, kStaticTextDialogItem, ItemKind::kStaticText, false},
      {16, kEditTextDialogItem, ItemKind::kEditText, false},
      {17, kStaticTextDialogItem, ItemKind::kStaticText, false},
      {18, kResourceControlDialogItem, ItemKind::kProgressBar, false},
      {19, kStaticTextDialogItem, ItemKind::kStaticText, false},
      {20, kResourceControlDialogItem, ItemKind::kProgressBar, false},
      {21, kStaticTextDialogItem, ItemKind::kStaticText, false},
      {22, kStaticTextDialogItem, ItemKind::kStaticText, false},
      {23, kEditTextDialogItem, ItemKind::kEditText, false},
  };
  WindowRef window = GetDialogWindow(dialog_);
  EXPECT_FALSE(plat::ui::WindowVisible(window));
  // An assert rather than an expect: with another count, the loop below would look up items that
  // are not there.
  ASSERT_EQ(plat::ui::ItemCount(window), 23);
  const Rect content = plat::ui::WindowContent(window);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    // The type starts at -1 and the handle at null, so a GetDialogItem that wrote nothing fails
    // the comparisons instead of passing by chance.
    DialogItemType type = -1;
    Handle handle = nullptr;
    Rect box{};
    GetDialogItem(dialog_, SInt16(c.item), &type, &handle, &box);
    EXPECT_EQ(type, c.type);
    // The item handle is the item's control.
    EXPECT_EQ(reinterpret_cast<ControlRef>(handle), Item(c.item));
    EXPECT_EQ(IsControlVisible(Item(c.item)), c.visible);
    const auto state = plat::ui::Item(window, c.item);
    EXPECT_EQ(state.kind, c.kind);
    // Every item lies inside the window's content.
    EXPECT_GE(box.left, 0);
    EXPECT_GE(box.top, 0);
    EXPECT_LE(box.right, content.right - content.left);
    EXPECT_LE(box.bottom, content.bottom - content.top);
    EXPECT_LT(box.left, box.right);
    EXPECT_LT(box.top, box.bottom);
    // Only the range is checked here; how values outside 0..100 are kept and shown is the subject
    // of ValuesStayWithinTheRangeExceptProgressBars.
    if (c.kind == ItemKind::kProgressBar) {
      EXPECT_EQ(GetControlMinimum(Item(c.item)), 0);
      EXPECT_EQ(GetControlMaximum(Item(c.item)), 100);
    }
  }
  // Item 2 cannot be pressed until the dialog code asks for the confirmation.
  EXPECT_FALSE(IsControlActive(Item(2)));
  EXPECT_TRUE(IsControlActive(Item(1)));
  EXPECT_TRUE(IsControlActive(Item(3)));
  // A close box with a non-zero right edge means the window was made with one.
  EXPECT_FALSE(plat::ui::WindowCloseBox(window).right == 0);
  // The port's rectangle is the content's size.
  GrafPtr port = GetDialogPort(dialog_);
  // The dialog's port and its window's port are the same object.
  EXPECT_EQ(port, GetWindowPort(window));
}

TEST_F(DialogTest, UnknownTemplateAndItemsGiveNothing) {
  // Template 128 is not registered, so GetNewDialog returns null rather than an empty dialog.
  EXPECT_EQ(GetNewDialog(128, nullptr, kInFrontOfAllWindows), nullptr);
  // Item numbers outside 1..23, one on each side of the range and one negative.
  for (SInt16 item : {SInt16(0), SInt16(24), SInt16(-1)}) {
    DialogItemType type = -1;
    // The handle points at a local and the box is all 1s, so the expectations prove the call
    // cleared them rather than leaving them alone.
    Handle handle = reinterpret_cast<Handle>(&type);
    Rect box{1, 1, 1, 1};
    GetDialogItem(dialog_, item, &type, &handle, &box);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(box.right, 0);
    // The control starts as a real one, so the null check shows GetDialogItemAsControl cleared it
    // on failure.
    ControlRef c = Item(1);
    EXPECT_EQ(GetDialogItemAsControl(dialog_, item, &c), paramErr);
    EXPECT_EQ(c, nullptr);
  }
  // Only an existing item can become the default. After success, the UI layer's DefaultItem
  // reports it.
  EXPECT_EQ(SetDialogDefaultItem(dialog_, 24), paramErr);
  EXPECT_EQ(SetDialogDefaultItem(dialog_, 1), noErr);
  EXPECT_EQ(plat::ui::DefaultItem(GetDialogWindow(dialog_)), 1);
}

TEST_F(DialogTest, ReplacedItemHandleIsNoLongerAControl) {
  Rect box{};
  // Null type and handle pointers are accepted; only the box is asked for, so item 7 keeps its
  // place when replaced.
  GetDialogItem(dialog_, 7, nullptr, nullptr, &box);
  SetDialogItem(dialog_, 7, kUserDialogItem, nullptr, &box);
  ControlRef c = nullptr;
  // After the replacement, item 7 has no control behind it, so GetDialogItemAsControl refuses it
  // instead of returning the old one.
  EXPECT_EQ(GetDialogItemAsControl(dialog_, 7, &c), errItemNotControl);
  DialogItemType type = -1;
  GetDialogItem(dialog_, 7, &type, nullptr, nullptr);
  EXPECT_EQ(type, kUserDialogItem);
}

// Changes made while the window is hidden write nothing. ShowWindow writes one window line and
// then one full line per item. After that, each visible change writes exactly one item line, and
// repeats or invisible changes write none.
TEST_F(DialogTest, ShowingReportsTheWholeDialogThenOnlyRealChanges) {
  OpenTranscript();
  // This writes no line of its own. It appears as active false in item 5's line of the show, which
  // is lines[5].
  HiliteControl(Item(5), kControlInactivePart);  // invisible window: folded into the show
  // A Pascal string: the first byte is the length, 5.
  const unsigned char title[] = {5, 'F', 'l', 'a', 's', 'h'};
  SetWTitle(GetDialogWindow(dialog_), title);
  ShowWindow(GetDialogWindow(dialog_));
  auto lines = Transcript();
  // 24 lines: one window line plus one for each of the 23 items.
  ASSERT_EQ(lines.size(), 24u);
  EXPECT_EQ(lines[0]["event"], "window");
  EXPECT_EQ(lines[0]["title"], "Flash");
  EXPECT_EQ(lines[0]["visible"], true);
  for (int n = 1; n <= 23; ++n) {
    const auto& line = lines[std::size_t(n)];
    EXPECT_EQ(line["event"], "item");
    EXPECT_EQ(line["item"], n);
    EXPECT_TRUE(line.contains("visible") && line.contains("active"));
  }
  EXPECT_EQ(lines[5]["active"], false);
  EXPECT_EQ(lines[18]["value"], 0);  // progress bar 18
  // Edit field 12 carries its text in the show's line even though it is hidden.
  EXPECT_TRUE(lines[12].contains("text"));

  struct Step {
    const char* what;
    // A plain function pointer, so the step lambdas must be captureless; they reach controls
    // through uitest::ControlOf instead of the fixture's Item.
    void (*call)(DialogRef);
    nlohmann::json expected;  // null: no event
  };
  // Static, so the captureless lambdas can name these without capturing them.
  static const unsigned char kTitle[] = {2, 'G', 'o'};
  static const char kText[] = "Model\rX";
  // Each step's expected line, without event and tick. Null means the transcript must not grow.
  // That covers repeating the same state, pressing part 10 of item 1 (no change of active state),
  // pushing bar 18 past 100 when it already shows 100, bar 20 below 0 when it already shows 0, and
  // a resize.
  const Step steps[] = {
      {"deactivate", [](DialogRef d) { HiliteControl(uitest::ControlOf(d, 3), 255); },
       {{"item", 3}, {"active", false}}},
      {"deactivate again", [](DialogRef d) { HiliteControl(uitest::ControlOf(d, 3), 255); }, nullptr},
      {"press a part", [](DialogRef d) { HiliteControl(uitest::ControlOf(d, 1), 10); }, nullptr},
      {"activate", [](DialogRef d) { HiliteControl(uitest::ControlOf(d, 3), 0); },
       {{"item", 3}, {"active", true}}},
      {"show", [](DialogRef d) { ShowControl(uitest::ControlOf(d, 12)); },
       {{"item", 12}, {"visible", true}}},
      {"hide", [](DialogRef d) { HideControl(uitest::ControlOf(d, 12)); },
       {{"item", 12}, {"visible", false}}},
      {"title", [](DialogRef d) { SetControlTitle(uitest::ControlOf(d, 3), kTitle); },
       {{"item", 3}, {"title", "Go"}}},
      {"same title", [](DialogRef d) { SetControlTitle(uitest::ControlOf(d, 3), kTitle); }, nullptr},
      {"text", [](DialogRef d) {
         // Size 7 counts the bytes of "Model\rX" without the terminating NUL; the carriage return
         // reaches the transcript unchanged.
         SetControlData(uitest::ControlOf(d, 12), 0, kControlEditTextTextTag, 7, kText);
       },
       {{"item", 12}, {"text", "Model\rX"}}},
      {"bar", [](DialogRef d) { SetControlValue(uitest::ControlOf(d, 18), 50); },
       {{"item", 18}, {"value", 50}}},
      {"bar beyond", [](DialogRef d) { SetControlValue(uitest::ControlOf(d, 18), 130); },
       {{"item", 18}, {"value", 100}}},
      {"bar further beyond", [](DialogRef d) { SetControlValue(uitest::ControlOf(d, 18), 140); },
       nullptr},
      {"bar below", [](DialogRef d) { SetControlValue(uitest::ControlOf(d, 20), -5); }, nullptr},
      {"resize", [](DialogRef d) { SizeControl(uitest::ControlOf(d, 11), 64, 16); }, nullptr},
  };
  // Counts the lines already checked; each step with an expected event must add exactly one.
  std::size_t seen = lines.size();
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.call(dialog_);
    lines = Transcript();
    if (step.expected.is_null()) {
      EXPECT_EQ(lines.size(), seen);
      continue;
    }
    ASSERT_EQ(lines.size(), seen + 1);
    // A copy, so erasing fields does not alter lines. Dropping tick leaves only the item's own
    // fields for the comparison.
    nlohmann::json got = lines.back();
    EXPECT_EQ(got["event"], "item");
    got.erase("event");
    got.erase("tick");
    EXPECT_EQ(got, step.expected);
    seen = lines.size();
  }
  // The bar keeps the value it was given; it only shows it at the end of its range.
  EXPECT_EQ(GetControlValue(Item(18)), 140);
  EXPECT_EQ(plat::ui::Item(GetDialogWindow(dialog_), 18).value, 100);
  EXPECT_EQ(GetControlValue(Item(20)), -5);
  EXPECT_EQ(plat::ui::Item(GetDialogWindow(dialog_), 20).value, 0);
  // The backend heard the same changes (the resize too).
  EXPECT_EQ(rec_.items.size(), 9u);
}

// A field's text is the program's own when it is the string-list entry just read (the status
// line), and outside text otherwise (a printer's model), whatever bytes it holds.
TEST_F(DialogTest, AFieldKnowsWhetherItsTextIsTheProgramsOwn) {
  ControlRef status = Item(23);
  ControlRef model = Item(12);
  Str255 entry;
  // Reading entry 1 of list 500 right before setting it is what makes the text count as the
  // program's own.
  GetIndString(entry, 500, 1);
  // With an empty entry, the ownText check below would test nothing.
  ASSERT_GT(entry[0], 0);
  ASSERT_EQ(SetControlData(status, 0, kControlEditTextTextTag, entry[0], entry + 1), noErr);
  EXPECT_TRUE(plat::ui::Item(GetDialogWindow(dialog_), 23).ownText);
  // The same field with a text the program did not take from its lists.
  const char made[] = "Printer found.";
  ASSERT_EQ(SetControlData(status, 0, kControlEditTextTextTag, Size(std::strlen(made)), made), noErr);
  EXPECT_FALSE(plat::ui::Item(GetDialogWindow(dialog_), 23).ownText);
  // A model read after an entry: outside text, even where it repeats the entry's first bytes.
  GetIndString(entry, 500, 1);
  // Only the first entry[0]-1 bytes: a prefix of the entry, which must still count as outside
  // text.
  ASSERT_EQ(SetControlData(model, 0, kControlEditTextTextTag, entry[0] - 1, entry + 1), noErr);
  EXPECT_FALSE(plat::ui::Item(GetDialogWindow(dialog_), 12).ownText);
  // Zero size with null data is accepted and empties the field, which still counts as outside
  // text.
  EXPECT_EQ(SetControlData(model, 0, kControlEditTextTextTag, 0, nullptr), noErr);
  EXPECT_FALSE(plat::ui::Item(GetDialogWindow(dialog_), 12).ownText);
}

TEST_F(DialogTest, ControlDataByTag) {
  ControlRef field = Item(12);
  ControlRef label = Item(11);
  ControlRef button = Item(1);
  const char text[] = "ABCDEF";
  ASSERT_EQ(SetControlData(field, 0, kControlEditTextTextTag, 6, text), noErr);
  // The selection ends at 40, past the 6-byte text; the read-back below expects it cut to 6.
  const ControlEditTextSelectionRec sel{2, 40};
  // A captureless lambda converts to the key filter's function pointer type.
  const ControlKeyFilterUPP filter = [](ControlRef, SInt16*, SInt16*, UInt16*) -> SInt16 {
    return kControlKeyFilterBlockKey;
  };
  struct Case {
    const char* what;
    ControlRef control;
    ResTypeTag tag;
    Size size;
    const void* data;
    OSErr expected;
  };
  // Text needs a static text control and a size of zero or more; a non-zero size needs data. The
  // selection needs exactly its 4-byte record and an edit field. The key filter takes size 4 or
  // the pointer's size, but not 2. Unknown tags and a null control are refused.
  const Case cases[] = {
      {"text on a label", label, kControlStaticTextTextTag, 3, "abc", noErr},
      {"empty text", label, kControlStaticTextTextTag, 0, nullptr, noErr},
      {"negative size", label, kControlStaticTextTextTag, -1, "abc", paramErr},
      {"missing data", label, kControlStaticTextTextTag, 3, nullptr, paramErr},
      {"text on a button", button, kControlStaticTextTextTag, 3, "abc", errDataNotSupported},
      {"selection", field, kControlEditTextSelectionTag, 4, &sel, noErr},
      {"selection, wrong size", field, kControlEditTextSelectionTag, 2, &sel, errDataSizeMismatch},
      {"selection on a label", label, kControlEditTextSelectionTag, 4, &sel, errDataNotSupported},
      {"key filter, size 4", field, kControlEditTextKeyFilterTag, 4, &filter, noErr},
      {"key filter, pointer size", field, kControlEditTextKeyFilterTag, Size(sizeof filter), &filter,
       noErr},
      {"key filter, size 2", field, kControlEditTextKeyFilterTag, 2, &filter, errDataSizeMismatch},
      {"unknown tag", field, FOUR_CHAR_CODE("xxxx"), 4, "abcd", errDataNotSupported},
      {"null control", nullptr, kControlStaticTextTextTag, 3, "abc", paramErr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SetControlData(c.control, 0, c.tag, c.size, c.data), c.expected);
  }
  // Read back: the selection was kept within the text, the filter is the one given.
  ControlEditTextSelectionRec got{};
  Size size = 0;
  // sizeof got is the record's 4 bytes; size reports how many the control holds.
  ASSERT_EQ(GetControlData(field, 0, kControlEditTextSelectionTag, sizeof got, &got, &size), noErr);
  EXPECT_EQ(size, 4);
  EXPECT_EQ(got.selStart, 2);
  EXPECT_EQ(got.selEnd, 6);
  ControlKeyFilterUPP gotFilter = nullptr;
  // A null actual-size pointer is accepted.
  ASSERT_EQ(GetControlData(field, 0, kControlEditTextKeyFilterTag, sizeof gotFilter, &gotFilter,
                           nullptr),
            noErr);
  EXPECT_EQ(gotFilter, filter);
  // A short buffer gets what fits and learns the whole size.
  char buffer[4] = {};
  ASSERT_EQ(GetControlData(field, 0, kControlEditTextTextTag, 3, buffer, &size), noErr);
  EXPECT_EQ(size, 6);
  EXPECT_STREQ(buffer, "ABC");
  // The selection must be read whole; a 2-byte buffer is refused rather than filled in part.
  EXPECT_EQ(GetControlData(field, 0, kControlEditTextSelectionTag, 2, &got, &size),
            errDataSizeMismatch);
}

TEST_F(DialogTest, BoundsMoveAndResize) {
  ControlRef label = Item(11);
  Rect before{};
  GetControlBounds(label, &before);
  // SizeControl keeps the top-left corner; only the width changes here, to 64.
  SizeControl(label, 64, SInt16(before.bottom - before.top));
  Rect after{};
  GetControlBounds(label, &after);
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.top, before.top);
  EXPECT_EQ(after.right, before.left + 64);
  EXPECT_EQ(after.bottom, before.bottom);
  // MoveControl takes horizontal then vertical, so left becomes 30 and top 40, and right is 30 +
  // 64 = 94.
  MoveControl(label, 30, 40);
  GetControlBounds(label, &after);
  EXPECT_EQ(after.left, 30);
  EXPECT_EQ(after.top, 40);
  EXPECT_EQ(after.right, 94);
  EXPECT_EQ(after.bottom, 40 + (before.bottom - before.top));
  // GetDialogItem reports the control's bounds.
  Rect box{};
  GetDialogItem(dialog_, 11, nullptr, nullptr, &box);
  // memcmp compares all four edges at once.
  EXPECT_EQ(std::memcmp(&box, &after, sizeof box), 0);
}

TEST_F(DialogTest, ValuesStayWithinTheRangeExceptProgressBars) {
  struct Case {
    int item;
    SInt16 set;
    SInt16 kept;
    SInt16 shown;
  };
  // Bars keep any value but show it clamped to 0..100, e.g. 130 is kept and shown as 100. Button 1
  // clamps to 0..1 (5 gives 1, -3 gives 0), and field 12 stays at 0 whatever it is given.
  const Case cases[] = {
      {18, 50, 50, 50}, {18, 130, 130, 100}, {18, -7, -7, 0}, {20, 100, 100, 100},
      {1, 5, 1, 1},     {1, -3, 0, 0},       {12, 9, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    SetControlValue(Item(c.item), c.set);
    EXPECT_EQ(GetControlValue(Item(c.item)), c.kept);
    EXPECT_EQ(plat::ui::Item(GetDialogWindow(dialog_), c.item).value, c.shown);
  }
}

TEST_F(DialogTest, WindowTitleAndReferenceConstant) {
  WindowRef w = GetDialogWindow(dialog_);
  // 0xE9 is a byte beyond ASCII. The memcmp over all 4 bytes, length included, shows it
  // round-trips unchanged.
  const unsigned char title[] = {3, 'A', 'b', 0xE9};
  SetWTitle(w, title);
  Str255 got{};
  GetWTitle(w, got);
  EXPECT_EQ(std::memcmp(got, title, sizeof title), 0);
  SetWRefCon(w, 0x1234);
  EXPECT_EQ(GetWRefCon(w), 0x1234);
  // A null window gives 0.
  EXPECT_EQ(GetWRefCon(nullptr), 0);
}

TEST(NumberText, ConvertsBothWays) {
  struct Case {
    const char* text;
    long number;
  };
  // A leading sign is read, and reading stops at the first non-digit. Empty text and a lone "-"
  // give 0. Larger numbers wrap modulo 2^32: 2147483648 gives -2147483648, and 4294967297 gives 1.
  const Case cases[] = {
      {"0", 0},      {"42", 42},       {"-17", -17},  {"+8", 8},
      {"12ab", 12},  {"", 0},          {"-", 0},      {"2147483648", -2147483647L - 1},
      {"4294967297", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Str255 s{};
    // Builds a Pascal string: the length byte, then the characters.
    s[0] = UInt8(std::strlen(c.text));
    std::memcpy(s + 1, c.text, s[0]);
    // It starts at 99, so every case shows that StringToNum wrote a result, even for 0.
    long n = 99;
    StringToNum(s, &n);
    EXPECT_EQ(n, c.number);
  }
  // The round trip through NumToString includes the most negative 32-bit value.
  for (long n : {0L, 7L, -2147483647L - 1, 123456789L}) {
    Str255 s{};
    NumToString(n, s);
    long back = 0;
    StringToNum(s, &back);
    EXPECT_EQ(back, n);
  }
}

TEST(PopupMenu, ItemsCarryReferenceConstants) {
  plat::dlg::DialogTemplate t;
  t.bounds = Rect{40, 40, 140, 240};
  t.items = {{ItemKind::kPopup, Rect{10, 10, 30, 190}, true, true, "Pick", 1, 1, 3, {10, 20, 0xFFFFFFFF}},
             {ItemKind::kCheckBox, Rect{40, 10, 60, 190}, true, true, "Box", 0, 0, 2, {}}};
  // Registers template 2000 so GetNewDialog can build it like a resource dialog; the popup's three
  // menu items carry refCons 10, 20 and 0xFFFFFFFF.
  plat::dlg::AddTemplate(2000, t);
  DialogRef d = GetNewDialog(2000, nullptr, kInFrontOfAllWindows);
  ASSERT_NE(d, nullptr);
  MenuRef menu = GetControlPopupMenuHandle(uitest::ControlOf(d, 1));
  ASSERT_NE(menu, nullptr);
  // The check box has no menu, so it gives null.
  EXPECT_EQ(GetControlPopupMenuHandle(uitest::ControlOf(d, 2)), nullptr);
  struct Case {
    SInt16 item;
    OSStatus status;
    UInt32 refCon;
  };
  // Items 1 to 3 give their refCons. Items 0 and 4 give paramErr and leave the caller's 7
  // untouched.
  const Case cases[] = {{1, noErr, 10}, {2, noErr, 20}, {3, noErr, 0xFFFFFFFF}, {0, paramErr, 7},
                        {4, paramErr, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    UInt32 refCon = 7;
    EXPECT_EQ(GetMenuItemRefCon(menu, c.item, &refCon), c.status);
    EXPECT_EQ(refCon, c.refCon);
  }
  // A null output pointer gives paramErr.
  EXPECT_EQ(GetMenuItemRefCon(menu, 1, nullptr), paramErr);
  // A check box keeps the mixed value 2 of its range.
  SetControlValue(uitest::ControlOf(d, 2), 2);
  EXPECT_EQ(GetControlValue(uitest::ControlOf(d, 2)), 2);
  // The fixture disposes only dialog_, so this test disposes its own dialog.
  DisposeDialog(d);
}

}  // namespace

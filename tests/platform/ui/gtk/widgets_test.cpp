// The window's pure parts: how far a progress bar is filled for its value (values outside
// the bar's range at the nearest end, as the terminal shows them), the keys it takes and
// how it shows the program's texts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/gtk/widgets.h"
#include "platform/ui/terminal/layout.h"

namespace {

using plat::ui::ItemKind;
using plat::ui::ItemState;

TEST(GtkBar, FillsItsShareOfTheRangeWithValuesOutsideItAtTheNearestEnd) {
  struct Case {
    SInt16 value;
    SInt32 minimum, maximum;
    double fraction;
  } cases[] = {
      {0, 0, 100, 0.0},          {1, 0, 100, 0.01},        {50, 0, 100, 0.5},
      {99, 0, 100, 0.99},        {100, 0, 100, 1.0},       {101, 0, 100, 1.0},
      {32767, 0, 100, 1.0},      {-1, 0, 100, 0.0},        {-32768, 0, 100, 0.0},
      {15, 10, 20, 0.5},         {9, 10, 20, 0.0},         {21, 10, 20, 1.0},
      {0, -32768, 32767, 32768.0 / 65535.0},               {-32768, -32768, 32767, 0.0},
      {32767, -32768, 32767, 1.0},
      // A range with no room in it shows an empty bar, whatever the value.
      {5, 5, 5, 0.0},            {50, 100, 0, 0.0},        {-32768, 100, 0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " in " + std::to_string(c.minimum) + ".." +
                 std::to_string(c.maximum));
    ItemState bar;
    bar.kind = ItemKind::kProgressBar;
    bar.value = c.value;
    bar.minimum = c.minimum;
    bar.maximum = c.maximum;
    const double fraction = plat::ui::gtk::Fraction(bar);
    EXPECT_DOUBLE_EQ(fraction, c.fraction);
    // The terminal draws the same bar at the same share, in whole percent.
    EXPECT_EQ(plat::ui::terminal::Percent(bar), int(fraction * 100 + 1e-9));
  }
}

// The keys that the dialog and the alerts take before GTK: the same character codes for both.
TEST(GtkKeys, ReturnEnterEscAndPrintableCharactersGiveTheirCharacterCodes) {
  struct Case {
    const char* what;
    guint keyval;
    std::optional<UInt8> code;
  } cases[] = {
      {"Return", GDK_KEY_Return, kReturnCharCode},
      {"the ISO Enter", GDK_KEY_ISO_Enter, kReturnCharCode},
      {"the keypad's Enter", GDK_KEY_KP_Enter, kEnterCharCode},
      {"Esc", GDK_KEY_Escape, kEscapeCharCode},
      {"a letter", GDK_KEY_q, UInt8('q')},
      {"a capital", GDK_KEY_Q, UInt8('Q')},
      {"a digit", GDK_KEY_7, UInt8('7')},
      {"the last printable character", GDK_KEY_asciitilde, UInt8('~')},
      {"Space stays GTK's", GDK_KEY_space, std::nullopt},
      {"Tab stays GTK's", GDK_KEY_Tab, std::nullopt},
      {"an arrow stays GTK's", GDK_KEY_Left, std::nullopt},
      {"a letter outside ASCII", GDK_KEY_eacute, std::nullopt},
      {"a modifier alone", GDK_KEY_Shift_L, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(plat::ui::gtk::KeyCharCode(c.keyval), c.code);
  }
}

// A program text in a GTK label: Latin-1 bytes as UTF-8, CR as a line break, other control
// bytes as spaces.
TEST(GtkText, ProgramTextsAsValidUtf8WithLineBreaks) {
  struct Case {
    std::string bytes, shown;
  } cases[] = {
      {"Ready", "Ready"},
      {"one\rtwo", "one\ntwo"},
      {"tab\there\x7F", "tab here "},
      {std::string("a\0b", 3), "a b"},
      // UTF-8 as it is, Japanese included; a byte of no well-formed character as U+FFFD.
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"\xE6\x9B\xB4\xE6\x96\xB0", "\xE6\x9B\xB4\xE6\x96\xB0"},
      {"caf\xE9 \xFF", "caf\xEF\xBF\xBD \xEF\xBF\xBD"},
      {"cut \xE6\x9B", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(plat::ui::gtk::Utf8(c.bytes), c.shown);
  }
}

}  // namespace

namespace {

ItemState At(ItemKind kind, SInt16 top, SInt16 left, SInt16 bottom, SInt16 right) {
  ItemState s;
  s.kind = kind;
  s.bounds = Rect{top, left, bottom, right};
  return s;
}

TEST(GtkBar, ShowsItsFillAsARoundedPercentage) {
  const struct {
    double fraction;
    const char* text;
  } cases[] = {{0.0, "0 %"}, {0.004, "0 %"}, {0.005, "1 %"}, {0.5, "50 %"}, {0.996, "100 %"},
               {1.0, "100 %"}, {-0.2, "0 %"}, {1.7, "100 %"}};
  for (const auto& c : cases) EXPECT_EQ(plat::ui::gtk::Percent(c.fraction), c.text) << c.fraction;
}

// Each field and bar is labelled by the text on its row that ends before it, the nearest
// one; a text that runs over it (the long instructions) or stands on another row is not its
// caption. The rows are the main dialog's, with its labels fitted to their texts.
TEST(GtkRelations, ValuesAndBarsAreLabelledByTheCaptionOnTheirRow) {
  const std::vector<ItemState> items = {
      At(ItemKind::kStaticText, 100, 20, 276, 440),   // 1 instructions over the rows
      At(ItemKind::kStaticText, 106, 20, 122, 110),   // 2 caption of 3
      At(ItemKind::kEditText, 104, 200, 124, 440),    // 3 value
      At(ItemKind::kStaticText, 186, 20, 202, 140),   // 4 caption of 5
      At(ItemKind::kProgressBar, 186, 200, 200, 440), // 5 bar
      At(ItemKind::kStaticText, 232, 20, 248, 300),   // 6 a note on a row of its own
      At(ItemKind::kStaticText, 256, 20, 272, 70),    // 7 caption of 9 (nearer than 8)
      At(ItemKind::kStaticText, 256, 5, 272, 18),     // 8 farther left on the same row
      At(ItemKind::kEditText, 254, 80, 274, 440),     // 9 status line
      At(ItemKind::kEditText, 300, 80, 320, 440),     // 10 a field with no text beside it
      At(ItemKind::kPushButton, 300, 10, 320, 70),    // 11 a button is no caption
  };
  EXPECT_EQ(plat::ui::gtk::Captions(items), (std::vector<int>{0, 0, 2, 0, 4, 0, 0, 0, 7, 0, 0}));
}

// Tab follows the reading order, by row (items whose middles lie within a few pixels share
// a row) and then from left to right, not the item numbers:
// the main dialog's buttons (Quit 1, Update 2, Start 3 on one row) read Start, Update, Quit.
TEST(GtkFocus, ReadingOrderIsByRowThenLeftToRight) {
  const std::vector<ItemState> items = {
      At(ItemKind::kPushButton, 286, 350, 306, 440),  // 1 Quit
      At(ItemKind::kPushButton, 286, 240, 306, 330),  // 2 Update
      At(ItemKind::kPushButton, 286, 20, 306, 130),   // 3 Start
      At(ItemKind::kStateMarker, 12, 20, 30, 150),    // 4 first step, top row
      At(ItemKind::kStateMarker, 12, 165, 30, 295),   // 5
      At(ItemKind::kEditText, 104, 200, 124, 440),    // 6 a value
      At(ItemKind::kStaticText, 106, 20, 122, 110),   // 7 its caption, same row's middle
      At(ItemKind::kProgressBar, 186, 200, 200, 440), // 8 a bar, a little higher than...
      At(ItemKind::kStaticText, 186, 20, 202, 140),   // 9 ...its caption on the same row
      At(ItemKind::kStaticText, 212, 20, 228, 140),   // 10 the next row, 26 pixels down
  };
  EXPECT_EQ(plat::ui::gtk::ReadingOrder(items), (std::vector<int>{4, 5, 7, 6, 9, 8, 10, 3, 2, 1}));
}

// The dialog spreads across by the one factor at which its widest overflowing text fits: 1
// while every text fits, never less; an item given no width is no reason to spread.
TEST(GtkSpread, FactorIsTheWidestOverflowAndNeverBelowOne) {
  using plat::ui::gtk::TextFit;
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* what;
    std::vector<TextFit> texts;
    double factor;
  } cases[] = {
      {"no texts", {}, 1.0},
      {"every text fits", {{60, 100}, {100, 100}, {0, 40}}, 1.0},
      {"one text 40 % longer", {{60, 100}, {140, 100}}, 1.4},
      {"the widest overflow decides", {{120, 100}, {90, 50}, {200, 150}}, 1.8},
      {"texts narrower than their items never shrink it", {{10, 100}, {1, 400}}, 1.0},
      {"an empty rectangle is left out", {{50, 0}}, 1.0},
      {"beside an empty rectangle, the others decide", {{50, 0}, {130, 100}}, 1.3},
      {"an inverted rectangle is left out", {{50, -20}, {110, 100}}, 1.1},
      {"widths that are no numbers are left out", {{nan, 100}, {50, nan}, {inf, 100}, {50, inf}, {125, 100}},
       1.25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const double factor = plat::ui::gtk::SpreadFactor(c.texts);
    EXPECT_DOUBLE_EQ(factor, c.factor);
    // At that factor every text given room fits.
    for (const TextFit& t : c.texts) {
      if (t.given > 0 && std::isfinite(t.given) && std::isfinite(t.natural)) {
        EXPECT_LE(t.natural, t.given * factor) << t.natural << " in " << t.given;
      }
    }
  }
}

// A caption that the program widened past its field's column is laid out to where its field
// begins (the spread then makes room for its text); everything else keeps its rectangle.
TEST(GtkSpread, ACaptionRunningIntoItsFieldEndsWhereTheFieldBegins) {
  auto shown = [](ItemState s, bool visible = true) {
    s.visible = visible;
    return s;
  };
  const std::vector<ItemState> items = {
      shown(At(ItemKind::kStaticText, 106, 20, 122, 260)),   // 1 runs into 2: ends at 200
      shown(At(ItemKind::kEditText, 104, 200, 124, 440)),    // 2 its field
      shown(At(ItemKind::kStaticText, 132, 20, 148, 150)),   // 3 ends before its field: as it is
      shown(At(ItemKind::kEditText, 130, 200, 150, 440)),    // 4
      shown(At(ItemKind::kStaticText, 158, 20, 174, 260)),   // 5 its field hidden: as it is
      shown(At(ItemKind::kEditText, 156, 200, 176, 440), false),
      shown(At(ItemKind::kStaticText, 186, 20, 202, 260), false),  // 7 hidden: as it is
      shown(At(ItemKind::kProgressBar, 186, 200, 200, 440)),
      shown(At(ItemKind::kStaticText, 256, 20, 272, 120)),   // 9 runs into the status line
      shown(At(ItemKind::kEditText, 254, 80, 274, 440)),     // 10 the status line
      shown(At(ItemKind::kStaticText, 100, 20, 276, 440)),   // 11 a paragraph over the rows
      shown(At(ItemKind::kStaticText, 232, 20, 248, 300)),   // 12 a note on a row of its own
      shown(At(ItemKind::kPushButton, 286, 20, 306, 260)),   // 13 a button is no caption...
      shown(At(ItemKind::kPushButton, 286, 240, 306, 330)),  // 14 ...whatever it runs into
      shown(At(ItemKind::kStaticText, 320, 20, 320, 20)),    // 15 an empty rectangle
  };
  std::vector<Rect> expected;
  for (const ItemState& s : items) expected.push_back(s.bounds);
  expected[0].right = 200;
  expected[8].right = 80;
  const std::vector<Rect> rooms = plat::ui::gtk::Rooms(items);
  ASSERT_EQ(rooms.size(), expected.size());
  for (std::size_t i = 0; i < rooms.size(); ++i) {
    SCOPED_TRACE("item " + std::to_string(i + 1));
    EXPECT_EQ(rooms[i].top, expected[i].top);
    EXPECT_EQ(rooms[i].left, expected[i].left);
    EXPECT_EQ(rooms[i].bottom, expected[i].bottom);
    EXPECT_EQ(rooms[i].right, expected[i].right);
  }
  // The caption, laid out to its field, is its field's caption again.
  std::vector<ItemState> laidOut = items;
  for (std::size_t i = 0; i < laidOut.size(); ++i) laidOut[i].bounds = rooms[i];
  EXPECT_EQ(plat::ui::gtk::Captions(laidOut)[1], 1);
  EXPECT_EQ(plat::ui::gtk::Captions(items)[1], 0);
}

}  // namespace

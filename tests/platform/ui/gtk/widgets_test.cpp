// The window's pure parts: how far a progress bar is filled for its value (values outside
// the bar's range at the nearest end, as the terminal shows them), the keys it takes and
// how it shows the program's texts.
#include <gtest/gtest.h>

#include <optional>
#include <string>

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
TEST(GtkText, ProgramBytesAsUtf8WithLineBreaks) {
  struct Case {
    std::string bytes, shown;
  } cases[] = {
      {"Ready", "Ready"},
      {"one\rtwo", "one\ntwo"},
      {"tab\there\x7F", "tab here "},
      {std::string("a\0b", 3), "a b"},
      {"caf\xE9 \xFF", "caf\xC3\xA9 \xC3\xBF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(plat::ui::gtk::Utf8(c.bytes), c.shown);
  }
}

}  // namespace

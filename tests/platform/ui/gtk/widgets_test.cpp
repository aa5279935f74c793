// The window's progress bars: how far each is filled for its value, values outside the
// bar's range shown at the nearest end, as the terminal shows them.
#include <gtest/gtest.h>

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

}  // namespace

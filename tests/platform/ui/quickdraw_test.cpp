// QuickDraw: the documented text metrics, the current port's settings, pen strokes,
// buffer flushes, regions and offscreen worlds with their memory failure hooks.
#include <clocale>
#include <cstring>
#include <string>

#include "platform/quickdraw.h"
#include "tests/platform/ui/fixture.h"

namespace {

using uitest::DialogTest;

std::string Pascal(const char* text) {
  std::string s(1, char(std::strlen(text)));
  return s + text;
}

SInt16 Width(const char* text) {
  const std::string s = Pascal(text);
  return StringWidth(reinterpret_cast<const unsigned char*>(s.data()));
}

TEST_F(DialogTest, StringWidthFollowsTheDocumentedMetrics) {
  SetPort(GetDialogPort(dialog_));
  struct Case {
    SInt16 size;
    const char* text;
    SInt16 width;
  };
  const Case cases[] = {
      {0, "", 0},           {0, "A", 7},           {0, "il.,:;'!|j", 30}, {0, " ", 4},
      {0, "mwMW@", 55},     {0, "Model:", 38},     {0, "a\rb\x7f", 14},   {0, "\xe9", 7},
      {12, "Model:", 38},   {24, "Model:", 76},    {9, "AB", 10},         {0, "AAAAAAAA", 56},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TextSize(c.size);
    EXPECT_EQ(Width(c.text), c.width);
  }
  // Any width from 6 pixels on can be made of 3- and 7-pixel characters (as labels need).
  TextSize(0);
  EXPECT_EQ(Width("AAAAAAA..."), 58);
  EXPECT_EQ(Width("AAAAAAA.."), 55);
  EXPECT_EQ(StringWidth(nullptr), 0);
}

// The program's texts are UTF-8: a character is measured once, whatever its bytes, and a
// Japanese one as two columns (in a UTF-8 locale, as the program runs in one).
TEST_F(DialogTest, StringWidthMeasuresUtf8CharactersNotBytes) {
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  SetPort(GetDialogPort(dialog_));
  TextSize(0);
  struct Case {
    const char* text;
    SInt16 width;
  } cases[] = {
      {"caf\xc3\xa9", 28},                        // é: two bytes, one character
      {"\xe6\x9b\xb4\xe6\x96\xb0", 28},           // 更新: two wide characters
      {"Mod\xe6\x9b\xb4:", 11 + 7 + 7 + 14 + 3}, // mixed
      {"a\xe6\x9b", 7 + 7 + 7},                   // a sequence cut short: a byte each
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Width(c.text), c.width);
  }
  std::setlocale(LC_CTYPE, "C");
}

TEST_F(DialogTest, TextSettingsBelongToTheCurrentPort) {
  GrafPtr before = nullptr;
  GetPort(&before);
  CGrafPtr port = GetDialogPort(dialog_);
  SetPort(port);
  TextFont(systemFont);
  TextSize(0);
  EXPECT_EQ(GetPortTextFont(port), systemFont);
  EXPECT_EQ(GetPortTextSize(port), 0);
  TextFont(applFont);
  TextSize(10);
  EXPECT_EQ(GetPortTextFont(port), applFont);
  EXPECT_EQ(GetPortTextSize(port), 10);
  SetPort(before);
  TextSize(18);  // the desktop port's, not the dialog's
  EXPECT_EQ(GetPortTextSize(port), 10);
  GrafPtr now = nullptr;
  GetPort(&now);
  EXPECT_EQ(now, before);
}

TEST_F(DialogTest, PenStrokesAndFlushesAreRecordedPerPort) {
  CGrafPtr port = GetDialogPort(dialog_);
  SetPort(port);
  MoveTo(10, 20);
  LineTo(99, 20);
  MoveTo(10, 39);
  LineTo(99, 39);
  const auto& lines = plat::qd::Lines(port);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].from.h, 10);
  EXPECT_EQ(lines[0].from.v, 20);
  EXPECT_EQ(lines[0].to.h, 99);
  EXPECT_EQ(lines[1].from.v, 39);
  EXPECT_EQ(lines[1].to.v, 39);

  EXPECT_TRUE(QDIsPortBuffered(port));
  const long regions = plat::qd::LiveRegions();
  QDFlushPortBuffer(port, nullptr);
  RgnHandle rgn = NewRgn();
  GetPortVisibleRegion(port, rgn);
  QDFlushPortBuffer(port, rgn);
  EXPECT_EQ(plat::qd::LiveRegions(), regions + 1);
  DisposeRgn(rgn);
  EXPECT_EQ(plat::qd::LiveRegions(), regions);
  EXPECT_EQ(plat::qd::FlushCount(port), 2);
  SetPort(nullptr);
}

TEST(OffscreenWorld, MemoryFailuresFollowTheHooks) {
  struct Case {
    bool failTemporary;
    bool failApplication;
    GWorldFlags flags;
    QDErr result;
  };
  const Case cases[] = {
      {false, false, useTempMem, noErr}, {true, false, useTempMem, memFullErr},
      {true, false, 0, noErr},           {false, true, 0, memFullErr},
      {false, true, useTempMem, noErr},  {true, true, 0, memFullErr},
  };
  const Rect bounds{0, 0, 32, 64};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.failTemporary << c.failApplication << c.flags);
    plat::qd::FailGWorldMemory(c.failTemporary, c.failApplication);
    int marker = 0;
    GWorldPtr world = reinterpret_cast<GWorldPtr>(&marker);  // must be overwritten
    EXPECT_EQ(NewGWorld(&world, 32, &bounds, nullptr, nullptr, c.flags), c.result);
    if (c.result == noErr) {
      ASSERT_NE(world, nullptr);
      EXPECT_EQ(plat::qd::IsTemporaryMemory(world), c.flags == useTempMem);
      DisposeGWorld(world);
    } else {
      EXPECT_EQ(world, nullptr);
    }
  }
  plat::qd::FailGWorldMemory(false, false);
}

}  // namespace

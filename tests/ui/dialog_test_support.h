// What the dialog tests share: the main dialog opened from its template, readers that look
// at its items through the Toolbox API, and string lists a test installs for itself.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/ut_rec.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/memory.h"
#include "platform/quickdraw.h"
#include "platform/resources.h"
#include "ui/dialog_items.h"
#include "resources/resource_file.h"

namespace dialog_test {

inline std::string FromPascal(const unsigned char* s) {
  return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

inline void ToPascal(const std::string& text, Str255 out) {
  out[0] = UInt8(text.size());
  std::memcpy(out + 1, text.data(), out[0]);
}

// Entry `index` of string list `list`, as the program's resources hold it.
inline std::string ListString(SInt16 list, SInt16 index) {
  flushutil::resources::OpenApplicationFile();
  Str255 s;
  GetIndString(s, list, index);
  return FromPascal(s);
}

// String lists of a resource file opened on top of the program's own, so that they hide
// the program's lists of the same IDs while the object lives.
class ScratchLists {
 public:
  ScratchLists() : file_(plat::resources::OpenScratchFile()) {}
  ~ScratchLists() { CloseResFile(file_); }
  ScratchLists(const ScratchLists&) = delete;
  ScratchLists& operator=(const ScratchLists&) = delete;

  void Add(SInt16 id, const std::vector<std::string>& entries) {
    std::vector<std::vector<unsigned char>> items;
    for (const auto& e : entries) items.emplace_back(e.begin(), e.end());
    const auto data = plat::resources::PackStringList(items);
    Handle h = NewHandleClear(Size(data.size()));
    ASSERT_NE(h, nullptr);
    std::memcpy(*h, data.data(), data.size());
    const SInt16 previous = CurResFile();
    UseResFile(file_);
    const unsigned char noName[1] = {0};
    AddResource(h, kStringListType, id, noName);
    ASSERT_EQ(ResError(), noErr);
    UseResFile(previous);
  }

 private:
  SInt16 file_;
};

// The main dialog, fresh from template -17001, with its port current and a record that
// names it. The window stays invisible unless a test shows it.
class MainDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    flushutil::resources::OpenApplicationFile();
    dialog_ = GetNewDialog(ui::kMainDialogID, nullptr, kInFrontOfAllWindows);
    ASSERT_NE(dialog_, nullptr);
    SetPort(GetDialogPort(dialog_));
    rec_.dialog = dialog_;
    rec_.state = STATE_READY;
  }
  void TearDown() override {
    if (dialog_) DisposeDialog(dialog_);
  }

  ControlRef Control(SInt16 item) const {
    ControlRef control = nullptr;
    GetDialogItemAsControl(dialog_, item, &control);
    return control;
  }
  bool Visible(SInt16 item) const { return IsControlVisible(Control(item)); }
  bool Active(SInt16 item) const { return GetControlHilite(Control(item)) == kControlNoPart; }
  std::string Title(SInt16 item) const {
    Str255 title;
    GetControlTitle(Control(item), title);
    return FromPascal(title);
  }
  std::string Text(SInt16 item) const {
    std::vector<char> buffer(4096);
    Size actual = 0;
    EXPECT_EQ(GetControlData(Control(item), kControlEntireControl, kControlStaticTextTextTag,
                             Size(buffer.size()), buffer.data(), &actual),
              noErr);
    return std::string(buffer.data(), std::size_t(actual));
  }
  Rect Bounds(SInt16 item) const {
    Rect r{};
    GetControlBounds(Control(item), &r);
    return r;
  }
  CGrafPtr Port() const { return GetDialogPort(dialog_); }

  DialogRef dialog_ = nullptr;
  UT_REC rec_{};
};

}  // namespace dialog_test

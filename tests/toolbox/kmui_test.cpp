// The kMui_ wrappers hand their arguments to the platform call in its own order; doubles of
// those calls record what they received.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/quickdraw.h"
#include "toolbox/endian.h"
#include "toolbox/kmui.h"

namespace {

// Order of calls into the doubles and into Filter; tests compare the whole list, so each one
// clears it first.
std::vector<std::string> calls;
// Sentinel handles that are compared but never dereferenced; a double handed any other value logs
// its name with a trailing "?", and that breaks the expected call list.
auto* const kDialog = reinterpret_cast<DialogRef>(std::intptr_t{0x100});
auto* const kWindow = reinterpret_cast<WindowRef>(std::intptr_t{0x200});
auto* const kPort = reinterpret_cast<CGrafPtr>(std::intptr_t{0x300});
auto* const kRegion = reinterpret_cast<RgnHandle>(std::intptr_t{0x400});
auto* const kControl = reinterpret_cast<ControlRef>(std::intptr_t{0x500});
// The region GetPortVisibleRegion filled and the region UpdateDialog received, used to check that
// one region passes through both calls.
RgnHandle filled = nullptr;
RgnHandle updated = nullptr;
UInt16 hilite = 0;
// Backing store for the control-bounds doubles; it starts as {1, 2, 3, 4}, so right reads 4 until
// SetControlBounds replaces it.
Rect bounds{1, 2, 3, 4};

// Sets the hit item to 7 and returns true only for keyDown, so both the result and the
// out-parameter can be seen coming back through the wrapper.
Boolean Filter(DialogRef dialog, EventRecord* event, DialogItemIndex* item) {
  calls.push_back("filter");
  EXPECT_EQ(dialog, kDialog);
  *item = 7;
  return event->what == keyDown;
}

}  // namespace

// Hands back the proc pointer itself, so InvokeModalFilterUPP can call the UPP directly as the
// filter.
ModalFilterUPP NewModalFilterUPP(ModalFilterProcPtr proc) { return proc; }
Boolean InvokeModalFilterUPP(DialogRef dialog, EventRecord* event, DialogItemIndex* itemHit,
                             ModalFilterUPP upp) {
  calls.push_back("invoke");
  return upp(dialog, event, itemHit);
}
RgnHandle NewRgn() {
  calls.push_back("NewRgn");
  return kRegion;
}
void DisposeRgn(RgnHandle rgn) { calls.push_back(rgn == kRegion ? "DisposeRgn" : "DisposeRgn?"); }
WindowRef GetDialogWindow(DialogRef dialog) { return dialog == kDialog ? kWindow : nullptr; }
CGrafPtr GetWindowPort(WindowRef window) { return window == kWindow ? kPort : nullptr; }
RgnHandle GetPortVisibleRegion(CGrafPtr port, RgnHandle rgn) {
  calls.push_back(port == kPort ? "GetPortVisibleRegion" : "GetPortVisibleRegion?");
  filled = rgn;
  return rgn;
}
void UpdateDialog(DialogRef dialog, RgnHandle rgn) {
  calls.push_back(dialog == kDialog ? "UpdateDialog" : "UpdateDialog?");
  updated = rgn;
}
// Copies the shared bounds into r and returns r, as the platform call does.
Rect* GetControlBounds(ControlRef, Rect* r) {
  *r = bounds;
  return r;
}
void SetControlBounds(ControlRef, const Rect* r) { bounds = *r; }
UInt16 GetControlHilite(ControlRef) { return hilite; }

namespace {

TEST(Kmui, FilterIsCreatedAndInvokedWithItsArguments) {
  calls.clear();
  ModalFilterUPP upp = kMui_GetNewModalFilter(Filter);
  EventRecord key{};
  key.what = keyDown;
  DialogItemIndex item = 0;
  // keyDown gives true and item 7; the zeroed idle record has a what that is not keyDown, so it
  // gives false. Each call logs "invoke" before "filter", which shows the wrapper goes through
  // InvokeModalFilterUPP.
  EXPECT_TRUE(kMui_CallInvokeModalFilter(upp, kDialog, &key, &item));
  EXPECT_EQ(item, 7);
  EventRecord idle{};
  EXPECT_FALSE(kMui_CallInvokeModalFilter(upp, kDialog, &idle, &item));
  EXPECT_EQ(calls, (std::vector<std::string>{"invoke", "filter", "invoke", "filter"}));
}

TEST(Kmui, UpdateDialogRedrawsTheVisibleRegionAndFreesIt) {
  calls.clear();
  kMui_UpdateDialog(kDialog);
  // kMui_UpdateDialog must allocate a region, fill it from the visible region of the dialog
  // window's port, redraw with it, and dispose of it, in that order; any other port, dialog or
  // region adds a "?" entry.
  EXPECT_EQ(calls, (std::vector<std::string>{"NewRgn", "GetPortVisibleRegion", "UpdateDialog",
                                             "DisposeRgn"}));
  EXPECT_EQ(filled, kRegion);
  EXPECT_EQ(updated, kRegion);
}

TEST(Kmui, BoundsAndHilite) {
  Rect r{};
  kMui_GetControlBounds(kControl, &r);
  EXPECT_EQ(r.right, 4);
  // Rect{10, 20, 30, 40} is top, left, bottom, right, so left reads back as 20 only if the set
  // bounds reached the store.
  const Rect moved{10, 20, 30, 40};
  kMui_SetControlBounds(kControl, &moved);
  kMui_GetControlBounds(kControl, &r);
  EXPECT_EQ(r.left, 20);
  // 0, 1 and 255 must come back as the same values after conversion to SInt16.
  for (UInt16 h : {UInt16(0), UInt16(1), UInt16(255)}) {
    hilite = h;
    EXPECT_EQ(kMui_GetControllHilite(kControl), SInt16(h));
  }
}

TEST(Endian, SwapsReverseTheBytes) {
  struct Case16 {
    UInt16 in, out;
  };
  // Each byte pair swaps, 0x1234 to 0x3412 and 0x00FF to 0xFF00; zero stays zero.
  for (const Case16 c : {Case16{0x1234, 0x3412}, Case16{0x00FF, 0xFF00}, Case16{0, 0}})
    EXPECT_EQ(SwapEndian_W(c.in), c.out);
  struct Case32 {
    UInt32 in, out;
  };
  // 0x80000001 becomes 0x01000080: the high byte moves to the low end whole, with no sign bits
  // carried along.
  for (const Case32 c : {Case32{0x12345678, 0x78563412}, Case32{0x000000FF, 0xFF000000},
                         Case32{0x80000001, 0x01000080}})
    EXPECT_EQ(SwapEndian_DW(c.in), c.out);
}

}  // namespace

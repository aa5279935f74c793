// Control Manager: the state of each dialog item's control, its data by tag, its value and
// bounds; every change a user could see is reported once, and only when it is real.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/dialogs/model.h"
#include "platform/resources.h"
#include "platform/text.h"

namespace plat::dlg {
namespace {

// Only fields whose values differ are set, each to its value after the change; bounds are compared
// byte for byte. Kind, ownText and the range are not compared, so a change to them alone reports
// nothing.
ui::ItemChange Diff(const ui::ItemState& a, const ui::ItemState& b) {
  ui::ItemChange change;
  if (a.visible != b.visible) change.visible = b.visible;
  if (a.active != b.active) change.active = b.active;
  if (a.title != b.title) change.title = b.title;
  if (a.text != b.text) change.text = b.text;
  if (a.value != b.value) change.value = b.value;
  if (std::memcmp(&a.bounds, &b.bounds, sizeof(Rect)) != 0) change.bounds = b.bounds;
  return change;
}

// Runs `mutate` on the control and reports what changed for a user.
template <class F>
void Change(Control& c, F mutate) {
  // State is taken before and after, so a call that leaves every reported field as it was, such as
  // showing a visible control, reports nothing; selection, key filter and draw count lie outside
  // State and are never reported.
  const ui::ItemState before = c.State();
  mutate();
  const ui::ItemChange change = Diff(before, c.State());
  if (!change.Empty()) ReportItem(c, change);
}

bool KeepsText(const Control& c) {
  return c.kind == ui::ItemKind::kStaticText || c.kind == ui::ItemKind::kEditText;
}

// Whether `text` is the entry of a string list the program has just read: the program's own
// text, not outside text (the status line in a field).
bool IsStringListEntry(const std::string& text) {
  // Empty text, or text over 255 bytes that no Pascal string can hold, is never taken as a list
  // entry.
  if (text.empty() || text.size() > 255) return false;
  Str255 pascal;
  pascal[0] = UInt8(text.size());
  std::memcpy(pascal + 1, text.data(), text.size());
  return plat::resources::SourceOf(pascal).list != 0;
}

void ClampSelection(Control& c) {
  // Lengths over 32767 are capped to fit SInt16. Start is kept within 0..len and end within
  // start..len: with text "abc" and a selection of 5 to 1, start becomes 3 and end 3.
  const auto len = SInt16(std::min<std::size_t>(c.text.size(), 32767));
  c.selection.selStart = std::clamp<SInt16>(c.selection.selStart, 0, len);
  c.selection.selEnd = std::clamp<SInt16>(c.selection.selEnd, c.selection.selStart, len);
}

}  // namespace

// A progress bar keeps its raw value and only the shown value is clamped: with range 0 to 100, a
// value of 150 shows as 100, so a move from 150 to 200 reports no change.
SInt16 Control::ShownValue() const {
  if (kind == ui::ItemKind::kProgressBar) return std::clamp(value, minimum, maximum);
  return value;
}

ui::ItemState Control::State() const {
  ui::ItemState s;
  s.kind = kind;
  s.bounds = bounds;
  s.visible = visible;
  s.active = hilite != kControlInactivePart;
  s.title = title;
  s.text = text;
  s.ownText = ownText;
  s.value = ShownValue();
  s.minimum = minimum;
  s.maximum = maximum;
  return s;
}

}  // namespace plat::dlg

using namespace plat::dlg;

void HiliteControl(ControlRef control, ControlPartCode hiliteState) {
  if (!control) return;
  // Only the low byte of the part code is kept, so 255 stays the inactive mark and 0 activates.
  Change(*control, [&] { control->hilite = UInt16(UInt8(hiliteState)); });
}

UInt16 GetControlHilite(ControlRef control) { return control ? control->hilite : 0; }

void ShowControl(ControlRef control) {
  if (control) Change(*control, [&] { control->visible = true; });
}

void HideControl(ControlRef control) {
  if (control) Change(*control, [&] { control->visible = false; });
}

Boolean IsControlVisible(ControlRef control) { return control && control->visible; }

Boolean IsControlActive(ControlRef control) {
  return control && control->hilite != kControlInactivePart;
}

void SetControlTitle(ControlRef control, ConstStr255Param title) {
  if (control) Change(*control, [&] { control->title = plat::text::FromPascal(title); });
}

void GetControlTitle(ControlRef control, Str255 title) {
  if (!title) return;
  title[0] = 0;
  if (!control) return;
  // Titles longer than 255 bytes are cut to fit the length byte.
  const std::size_t n = std::min<std::size_t>(control->title.size(), 255);
  title[0] = UInt8(n);
  std::memcpy(title + 1, control->title.data(), n);
}

OSErr SetControlData(ControlRef control, ControlPartCode /*part*/, ResTypeTag tag, Size size,
                     const void* data) {
  // A size of 0 needs no data pointer; for text it clears the text.
  if (!control || size < 0 || (size > 0 && !data)) return paramErr;
  Control& c = *control;
  if (tag == kControlEditTextTextTag && KeepsText(c)) {
    Change(c, [&] {
      if (size > 0) {
        c.text.assign(static_cast<const char*>(data), std::size_t(size));
      } else {
        c.text.clear();
      }
      // ownText says whether the new text is a string-list entry just read; the caret then goes to
      // the text's end, capped at 32767 like the selection.
      c.ownText = IsStringListEntry(c.text);
      c.selection = {SInt16(std::min<std::size_t>(c.text.size(), 32767)),
                     SInt16(std::min<std::size_t>(c.text.size(), 32767))};
    });
    return noErr;
  }
  // Selection and key filter are kept only by edit texts, so a static text gets
  // errDataNotSupported for them rather than a size error.
  if (c.kind != plat::ui::ItemKind::kEditText) return errDataNotSupported;
  if (tag == kControlEditTextSelectionTag) {
    if (size != Size(sizeof(ControlEditTextSelectionRec))) return errDataSizeMismatch;
    std::memcpy(&c.selection, data, sizeof(ControlEditTextSelectionRec));
    ClampSelection(c);
    return noErr;
  }
  if (tag == kControlEditTextKeyFilterTag) {
    if (size != 4 && size != Size(sizeof(ControlKeyFilterUPP))) return errDataSizeMismatch;
    std::memcpy(&c.keyFilter, data, sizeof(ControlKeyFilterUPP));
    return noErr;
  }
  return errDataNotSupported;
}

OSErr GetControlData(ControlRef control, ControlPartCode /*part*/, ResTypeTag tag, Size bufferSize,
                     void* buffer, Size* actualSize) {
  if (!control || bufferSize < 0) return paramErr;
  const Control& c = *control;
  if (tag == kControlEditTextTextTag && KeepsText(c)) {
    // Text is copied cut to the buffer without error while actualSize gets the full length, so a
    // caller can ask with a null buffer first and call again.
    if (buffer) std::memcpy(buffer, c.text.data(), std::min(std::size_t(bufferSize), c.text.size()));
    if (actualSize) *actualSize = Size(c.text.size());
    return noErr;
  }
  if (c.kind != plat::ui::ItemKind::kEditText) return errDataNotSupported;
  // A null buffer only reports the size; a buffer shorter than the whole record fails rather than
  // receiving part of it.
  auto give = [&](const void* what, std::size_t n) -> OSErr {
    if (actualSize) *actualSize = Size(n);
    if (!buffer) return noErr;
    if (std::size_t(bufferSize) < n) return errDataSizeMismatch;
    std::memcpy(buffer, what, n);
    return noErr;
  };
  if (tag == kControlEditTextSelectionTag) return give(&c.selection, sizeof c.selection);
  if (tag == kControlEditTextKeyFilterTag) return give(&c.keyFilter, sizeof c.keyFilter);
  return errDataNotSupported;
}

void SetControlValue(ControlRef control, SInt16 value) {
  if (!control) return;
  Control& c = *control;
  Change(c, [&] {
    // Other controls are clamped into their range: with 0 to 10, setting 15 keeps 10.
    c.value = c.kind == plat::ui::ItemKind::kProgressBar ? value
                                                         : std::clamp(value, c.minimum, c.maximum);
  });
}

SInt16 GetControlValue(ControlRef control) { return control ? control->value : 0; }
SInt32 GetControlMinimum(ControlRef control) { return control ? control->minimum : 0; }
SInt32 GetControlMaximum(ControlRef control) { return control ? control->maximum : 0; }

Rect* GetControlBounds(ControlRef control, Rect* bounds) {
  if (bounds) *bounds = control ? control->bounds : Rect{};
  return bounds;
}

void SetControlBounds(ControlRef control, const Rect* bounds) {
  if (control && bounds) Change(*control, [&] { control->bounds = *bounds; });
}

void SizeControl(ControlRef control, SInt16 w, SInt16 h) {
  if (!control) return;
  Change(*control, [&] {
    // Width and height are measured from the current top-left corner, which stays put; the sums
    // wrap to SInt16.
    control->bounds.right = SInt16(control->bounds.left + w);
    control->bounds.bottom = SInt16(control->bounds.top + h);
  });
}

void MoveControl(ControlRef control, SInt16 h, SInt16 v) {
  if (!control) return;
  Change(*control, [&] {
    Rect& r = control->bounds;
    // The top-left corner moves to (h, v) and the size is kept: top 10, left 20, bottom 30, right
    // 60 moved with h 5, v 7 become 7, 5, 27, 45.
    r = Rect{v, h, SInt16(v + (r.bottom - r.top)), SInt16(h + (r.right - r.left))};
  });
}

void Draw1Control(ControlRef control) {
  // Drawing is only counted for DrawCount; it changes no state and reports nothing.
  if (control) ++control->draws;
}

void SetControlAction(ControlRef control, ControlActionUPP action) {
  if (control) control->action = action;
}

MenuRef GetControlPopupMenuHandle(ControlRef control) {
  return control ? control->menu.get() : nullptr;
}

OSErr SetKeyboardFocus(WindowRef window, ControlRef control, ControlPartCode /*part*/) {
  if (!window) return paramErr;
  Window* w = FromRef(window);
  if (!control) {
    w->focus = nullptr;
    return noErr;
  }
  // A control of another window is checked before its kind, so paramErr wins over
  // errCouldntSetFocus.
  if (control->owner != w) return paramErr;
  if (control->kind != plat::ui::ItemKind::kEditText || !control->visible ||
      control->hilite == kControlInactivePart) {
    return errCouldntSetFocus;
  }
  w->focus = control;
  return noErr;
}

OSStatus GetMenuItemRefCon(MenuRef menu, SInt16 item, UInt32* refCon) {
  // Menu items are numbered from 1, so item 1 reads the first reference constant; 0 or past the
  // end is paramErr.
  if (!menu || !refCon || item < 1 || std::size_t(item) > menu->refCons.size()) return paramErr;
  *refCon = menu->refCons[std::size_t(item - 1)];
  return noErr;
}

void NumToString(long theNum, Str255 theString) {
  if (!theString) return;
  char digits[32];
  // Any long prints in under 32 characters, and the count written becomes the length byte.
  const int n = std::snprintf(digits, sizeof digits, "%ld", theNum);
  theString[0] = UInt8(n);
  std::memcpy(theString + 1, digits, std::size_t(n));
}

void StringToNum(ConstStr255Param theString, long* theNum) {
  if (!theNum) return;
  // Digits accumulate in UInt32 so that overflow wraps instead of being undefined; a null string,
  // a lone sign or a leading non-digit gives 0.
  UInt32 value = 0;
  bool negative = false;
  if (theString) {
    std::size_t i = 1;
    const std::size_t end = std::size_t(theString[0]) + 1;
    if (i < end && (theString[i] == '-' || theString[i] == '+')) negative = theString[i++] == '-';
    for (; i < end && theString[i] >= '0' && theString[i] <= '9'; ++i) {
      value = value * 10u + UInt32(theString[i] - '0');
    }
  }
  // Negation is done unsigned and the result read as SInt32: for "-5", value 5 becomes 4294967291,
  // which reads as -5.
  if (negative) value = 0u - value;
  *theNum = long(SInt32(value));
}

namespace plat::controls {

int DrawCount(ControlRef control) { return control ? control->draws : 0; }

ControlRef Focus(WindowRef window) {
  return window && window->focus ? dlg::ToRef(window->focus) : nullptr;
}

}  // namespace plat::controls

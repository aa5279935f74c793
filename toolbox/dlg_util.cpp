#include "toolbox/dlg_util.h"

#include "platform/quickdraw.h"
#include "platform/resources.h"
#include "toolbox/kmui.h"

namespace {

// The item's control, or null when the item has none (or there is no dialog to ask).
// The dialog uses embedded controls, so a control item's handle is its ControlRef.
ControlRef ControlOf(DialogRef dialog, SInt16 item) {
  return reinterpret_cast<ControlRef>(CDlgUtl::GetDIHandle(dialog, item));
}

struct ItemRecord {
  DialogItemType type = 0;
  Handle handle = nullptr;
  Rect box{};
};

// The item as GetDialogItem describes it; an empty record when there is no dialog.
ItemRecord ItemOf(DialogRef dialog, SInt16 item) {
  ItemRecord record;
  if (dialog) GetDialogItem(dialog, item, &record.type, &record.handle, &record.box);
  return record;
}

// Texts go to the Control Manager as their characters, sized by the length byte.
void SetTextData(ControlRef control, ConstStr255Param text) {
  SetControlData(control, kControlEntireControl, kControlStaticTextTextTag, Size(text[0]),
                 text + 1);
  Draw1Control(control);
}

}  // namespace

// --- Members used by the dialog ---------------------------------------------------------

Handle CDlgUtl::GetDIHandle(DialogRef dialog, SInt16 item) { return ItemOf(dialog, item).handle; }

void CDlgUtl::EnableControl(DialogRef dialog, SInt16 item, UInt8 enable) {
  if (ControlRef control = ControlOf(dialog, item)) {
    HiliteControl(control, enable != 0 ? kControlNoPart : kControlInactivePart);
  }
}

void CDlgUtl::ShowHideControl(DialogRef dialog, SInt16 item, UInt8 show) {
  if (ControlRef control = ControlOf(dialog, item)) {
    if (show != 0) {
      ShowControl(control);
    } else {
      HideControl(control);
    }
  }
}

void CDlgUtl::SetControlTitleText(DialogRef dialog, SInt16 item, ConstStr255Param title) {
  if (ControlRef control = ControlOf(dialog, item)) SetControlTitle(control, title);
}

void CDlgUtl::SetStaticTextText(DialogRef dialog, SInt16 item, ConstStr255Param text) {
  if (ControlRef control = ControlOf(dialog, item)) SetTextData(control, text);
}

// Static and edit texts share the 'text' tag, so both setters are the same call.
void CDlgUtl::SetEditTextText(DialogRef dialog, SInt16 item, ConstStr255Param text) {
  if (ControlRef control = ControlOf(dialog, item)) SetTextData(control, text);
}

void CDlgUtl::SetDlgControlValue(DialogRef dialog, SInt16 item, SInt16 value) {
  if (ControlRef control = ControlOf(dialog, item)) SetControlValue(control, value);
}

void CDlgUtl::WSizeControl(DialogRef dialog, SInt16 item, SInt16 width) {
  if (ControlRef control = ControlOf(dialog, item)) {
    Rect bounds{};
    kMui_GetControlBounds(control, &bounds);
    SizeControl(control, width, SInt16(bounds.bottom - bounds.top));
  }
}

void CDlgUtl::SetStaticText_Move(DialogRef dialog, SInt16 mode, SInt16 item, SInt16 listID,
                                 SInt16 index) {
  GrafPtr savedPort = nullptr;
  GetPort(&savedPort);
  // Labels are measured in the system font at its default size.
  TextFont(systemFont);
  TextSize(0);

  Str255 text;
  GetIndString(text, listID, index);

  ControlRef control = nullptr;
  if (dialog) GetDialogItemAsControl(dialog, item, &control);
  // A label item always has a control; without one there is nothing to fit.
  if (control) {
    Rect bounds{};
    kMui_GetControlBounds(control, &bounds);
    const SInt16 oldRight = bounds.right;

    WSizeControl(dialog, item, SInt16(StringWidth(text) + 4));

    if (mode != 0) {
      GetDialogItemAsControl(dialog, item, &control);
      kMui_GetControlBounds(control, &bounds);
      const SInt16 change = SInt16(oldRight - bounds.right);
      if (mode == 1) {
        // The right edge stays where the template put it.
        MoveControl(control, SInt16(bounds.left + change), bounds.top);
      } else if (mode == 2) {
        // The centre stays; an odd change moves by the half truncated toward zero.
        MoveControl(control, SInt16(bounds.left + change / 2), bounds.top);
      }
    }
    SetStaticTextText(dialog, item, text);
  }

  TextFont(applFont);
  TextSize(GetPortTextSize(savedPort));
}

// --- The rest of the class --------------------------------------------------------------

void CDlgUtl::SetControlAction(DialogRef dialog, SInt16 item, ControlActionUPP action) {
  if (ControlRef control = ControlOf(dialog, item)) ::SetControlAction(control, action);
}

SInt16 CDlgUtl::GetDlgControlValue(DialogRef dialog, SInt16 item) {
  ControlRef control = ControlOf(dialog, item);
  return control ? GetControlValue(control) : SInt16(0);
}

void CDlgUtl::GetDIRect(DialogRef dialog, SInt16 item, Rect& rect) {
  rect = ItemOf(dialog, item).box;
}

SInt16 CDlgUtl::GetDIType(DialogRef dialog, SInt16 item) { return ItemOf(dialog, item).type; }

void CDlgUtl::SetUserItem(DialogRef dialog, SInt16 item, UserItemUPP proc) {
  if (!dialog) return;
  const ItemRecord record = ItemOf(dialog, item);
  // The Dialog Manager keeps a user item's procedure in the item's handle.
  SetDialogItem(dialog, item, record.type, reinterpret_cast<Handle>(proc), &record.box);
}

void CDlgUtl::DrawDoubleLine(DialogRef dialog, SInt16 item) {
  const Rect box = ItemOf(dialog, item).box;
  MoveTo(box.left, box.top);
  LineTo(SInt16(box.right - 1), box.top);
  MoveTo(box.left, SInt16(box.bottom - 1));
  LineTo(SInt16(box.right - 1), SInt16(box.bottom - 1));
}

void CDlgUtl::SelectRadioButton(DialogRef dialog, SInt16 selected, SInt16 first, SInt16 last) {
  // An int counter, so that a range ending at the largest item number still ends.
  for (int item = first; item <= last; ++item) {
    if (ControlRef control = ControlOf(dialog, SInt16(item))) {
      SetControlValue(control, item == selected ? 1 : 0);
    }
  }
}

SInt16 CDlgUtl::GetSelectedRadioButton(DialogRef dialog, SInt16 first, SInt16 last) {
  for (int item = first; item <= last; ++item) {
    ControlRef control = ControlOf(dialog, SInt16(item));
    if (control && GetControlValue(control) == 1) return SInt16(item);
  }
  return 0;
}

void CDlgUtl::ToggleCheckButton(DialogRef dialog, SInt16 item) {
  if (ControlRef control = ControlOf(dialog, item)) {
    SetControlValue(control, GetControlValue(control) == 0 ? 1 : 0);
  }
}

MenuRef CDlgUtl::GetPopupMenuHandle(DialogRef dialog, SInt16 item) {
  ControlRef control = ControlOf(dialog, item);
  return control ? GetControlPopupMenuHandle(control) : nullptr;
}

UInt32 CDlgUtl::GetPopupMenuItemRefCon(DialogRef dialog, SInt16 item) {
  ControlRef control = ControlOf(dialog, item);
  if (!control) return 0;
  MenuRef menu = GetControlPopupMenuHandle(control);
  if (!menu) return 0;
  UInt32 refCon = 0;
  if (GetMenuItemRefCon(menu, GetControlValue(control), &refCon) != noErr) return 0;
  return refCon;
}

void CDlgUtl::GetEditTextText(DialogRef dialog, SInt16 item, Str255 text) {
  // The caller always gets a string it can read: empty when there is nothing to read.
  text[0] = 0;
  ControlRef control = ControlOf(dialog, item);
  if (!control) return;
  Size actual = 0;
  if (GetControlData(control, kControlEntireControl, kControlEditTextTextTag, 255, text + 1,
                     &actual) != noErr) {
    return;
  }
  // A longer text arrives cut at the buffer's 255 characters; its length says so too.
  text[0] = UInt8(actual < 0 ? 0 : actual > 255 ? 255 : actual);
}

void CDlgUtl::SetEditTextInt(DialogRef dialog, SInt16 item, SInt32 number) {
  Str255 text;
  NumToString(number, text);
  SetEditTextText(dialog, item, text);
}

void CDlgUtl::GetEditTextInt(DialogRef dialog, SInt16 item, SInt32* number) {
  if (!number || !ControlOf(dialog, item)) return;
  Str255 text;
  GetEditTextText(dialog, item, text);
  long value = 0;
  StringToNum(text, &value);
  *number = SInt32(value);
}

OSErr CDlgUtl::SetEditTextKeyFilter(DialogRef dialog, SInt16 item, ControlKeyFilterUPP filter) {
  if (!filter) return paramErr;
  ControlRef control = ControlOf(dialog, item);
  if (!control) return paramErr;
  // The data is the procedure pointer itself, as wide as a pointer is here.
  return SetControlData(control, kControlEntireControl, kControlEditTextKeyFilterTag,
                        Size(sizeof filter), &filter);
}

OSErr CDlgUtl::SetEditTextSelection(DialogRef dialog, SInt16 item, SInt16 start, SInt16 end) {
  ControlRef control = ControlOf(dialog, item);
  if (!control) return paramErr;
  const ControlEditTextSelectionRec selection{start, end};
  const OSErr err = SetControlData(control, kControlEntireControl, kControlEditTextSelectionTag,
                                   Size(sizeof selection), &selection);
  if (err == noErr) Draw1Control(control);
  return err;
}

OSErr CDlgUtl::GetEditTextSelection(DialogRef dialog, SInt16 item, SInt16* start, SInt16* end) {
  if (!start || !end) return paramErr;
  ControlRef control = ControlOf(dialog, item);
  if (!control) return paramErr;
  ControlEditTextSelectionRec selection{};
  Size actual = 0;
  const OSErr err = GetControlData(control, kControlEntireControl, kControlEditTextSelectionTag,
                                   Size(sizeof selection), &selection, &actual);
  if (err == noErr) {
    *start = selection.selStart;
    *end = selection.selEnd;
  }
  return err;
}

OSErr CDlgUtl::SetEditTextFocus(DialogRef dialog, SInt16 item) {
  ControlRef control = ControlOf(dialog, item);
  if (!control) return paramErr;
  return SetKeyboardFocus(GetDialogWindow(dialog), control, kControlFocusNextPart);
}

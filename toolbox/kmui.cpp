/*
 * Forwards each dialog helper to a single platform call, except the redraw, which also builds a
 * temporary region.
 */
#include "toolbox/kmui.h"

#include "platform/quickdraw.h"

ModalFilterUPP kMui_GetNewModalFilter(ModalFilterProcPtr proc) { return NewModalFilterUPP(proc); }

Boolean kMui_CallInvokeModalFilter(ModalFilterUPP upp, DialogRef dialog, EventRecord* event,
                                   DialogItemIndex* itemHit) {
  // The UPP goes last in the platform call, though it comes first in this wrapper.
  return InvokeModalFilterUPP(dialog, event, itemHit, upp);
}

void kMui_UpdateDialog(DialogRef dialog) {
  // The region is created and disposed here and lives only for the one UpdateDialog call.
  RgnHandle region = NewRgn();
  GetPortVisibleRegion(GetWindowPort(GetDialogWindow(dialog)), region);
  UpdateDialog(dialog, region);
  DisposeRgn(region);
}

void kMui_GetControlBounds(ControlRef control, Rect* bounds) { GetControlBounds(control, bounds); }

void kMui_SetControlBounds(ControlRef control, const Rect* bounds) {
  SetControlBounds(control, bounds);
}

SInt16 kMui_GetControllHilite(ControlRef control) {
  // The platform's hilite value is narrowed to SInt16.
  return SInt16(GetControlHilite(control));
}

// Thin wrappers that give the dialog code one place for the platform calls on modal-filter
// procedures, dialog redraw and control bounds.
#pragma once

#include "platform/controls.h"
#include "platform/dialogs.h"

// A filter UPP for `proc`, valid for the rest of the run.
ModalFilterUPP kMui_GetNewModalFilter(ModalFilterProcPtr proc);
// Invokes the filter with the dialog, the event and the item pointer; its answer.
Boolean kMui_CallInvokeModalFilter(ModalFilterUPP upp, DialogRef dialog, EventRecord* event,
                                   DialogItemIndex* itemHit);
// Redraws the dialog over its window port's visible region.
void kMui_UpdateDialog(DialogRef dialog);
void kMui_GetControlBounds(ControlRef control, Rect* bounds);
// The two below are kept with the others; nothing in this program calls them.
void kMui_SetControlBounds(ControlRef control, const Rect* bounds);
// The control's hilite state (0 active, 255 inactive).
SInt16 kMui_GetControllHilite(ControlRef control);

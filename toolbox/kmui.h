// Thin wrappers that give the dialog code one place for the platform calls on modal-filter
// procedures, dialog redraw and control bounds.
#pragma once

#include "platform/controls.h"
#include "platform/dialogs.h"

ModalFilterUPP kMui_GetNewModalFilter(ModalFilterProcPtr proc);
// Invokes the filter with the dialog, the event and the item pointer; its answer.
Boolean kMui_CallInvokeModalFilter(ModalFilterUPP upp, DialogRef dialog, EventRecord* event,
                                   DialogItemIndex* itemHit);
// Redraws the dialog over its window port's visible region.
void kMui_UpdateDialog(DialogRef dialog);
void kMui_GetControlBounds(ControlRef control, Rect* bounds);
void kMui_SetControlBounds(ControlRef control, const Rect* bounds);
SInt16 kMui_GetControllHilite(ControlRef control);

/*
 * Shows stop, caution and note alerts, with a message taken either from an indexed string list or
 * passed in directly. Each list-based call goes through ShowFromList, which loads the string and
 * hands it to Show. Show builds the parameters, runs StandardAlert and restores the caller's port.
 * Only ShowCautionAlert2 and ShowNoteAlert offer Cancel and report the button pressed.
 */
#include "core/kalert.h"

#include "platform/dialogs.h"
#include "platform/quickdraw.h"
#include "platform/resources.h"

namespace {

AlertStdAlertParamRec Params(bool withCancel) {
  AlertStdAlertParamRec p{};
  p.movable = false;
  p.helpButton = false;
  p.filterProc = nullptr;
  p.defaultText = kAlertDefaultOKText;
  p.cancelText = withCancel ? kAlertDefaultCancelText : nullptr;
  p.otherText = nullptr;
  p.defaultButton = kAlertStdAlertOKButton;
  // Without Cancel, no button is tied to the cancel key.
  p.cancelButton = withCancel ? kAlertStdAlertCancelButton : 0;
  p.position = kWindowAlertPositionParentWindow;
  return p;
}

// Shows `message`; the answer goes to *itemHit when the caller wants it.
void Show(AlertType type, ConstStr255Param message, bool withCancel, SInt16* itemHit) {
  // StandardAlert may change the current port, so the caller's port is saved and set back
  // afterwards.
  GrafPtr saved = nullptr;
  GetPort(&saved);
  const AlertStdAlertParamRec params = Params(withCancel);
  // StandardAlert always writes an answer, so callers that ignore it get this local slot.
  SInt16 discarded = 0;
  StandardAlert(type, message, nullptr, &params, itemHit ? itemHit : &discarded);
  SetPort(saved);
}

void ShowFromList(AlertType type, SInt16 listID, SInt16 index, bool withCancel,
                  SInt16* itemHit) {
  Str255 message;
  // The length byte is cleared so the buffer holds a valid Pascal string before the lookup.
  message[0] = 0;
  GetIndString(message, listID, index);
  Show(type, message, withCancel, itemHit);
}

}  // namespace

void KAlert::ShowStopAlert(SInt16 listID, SInt16 index) {
  ShowFromList(kAlertStopAlert, listID, index, false, nullptr);
}

void KAlert::ShowStopAlertEx(ConstStr255Param message) {
  Show(kAlertStopAlert, message, false, nullptr);
}

void KAlert::ShowCautionAlert1(SInt16 listID, SInt16 index) {
  ShowFromList(kAlertCautionAlert, listID, index, false, nullptr);
}

void KAlert::ShowCautionAlert2(SInt16 listID, SInt16 index, SInt16* itemHit) {
  ShowFromList(kAlertCautionAlert, listID, index, true, itemHit);
}

void KAlert::ShowCautionAlertEx(ConstStr255Param message) {
  Show(kAlertCautionAlert, message, false, nullptr);
}

void KAlert::ShowNoteAlert(SInt16 listID, SInt16 index, SInt16* itemHit) {
  ShowFromList(kAlertNoteAlert, listID, index, true, itemHit);
}

void KAlert::ShowNoteAlert2(SInt16 listID, SInt16 index) {
  ShowFromList(kAlertNoteAlert, listID, index, false, nullptr);
}

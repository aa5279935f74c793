// The return to READY: a failed identification, a wait for update mode that failed, and
// item 3 at the confirmation step all give the user the dialog back this way.
#include "toolbox/dlg_util.h"
#include "ui/dialog_items.h"
#include "ui/dialog_state.h"
#include "update/step_machine.h"

namespace {

const unsigned char kEmpty[1] = {0};

}  // namespace

void ReturnToReady(UT_REC* rec) {
  rec->state = STATE_READY;
  rec->step = STEP_GET_PRINTERINFO;
  ShowMessage(rec->dialog, ui::kMessageNone);
  CDlgUtl::SetEditTextText(rec->dialog, ui::kItemModel, kEmpty);
  CDlgUtl::SetEditTextText(rec->dialog, ui::kItemCurrentVersion, kEmpty);
  CDlgUtl::SetEditTextText(rec->dialog, ui::kItemNewVersion, kEmpty);
  SetItembySTEP(rec, rec->dialog);
}

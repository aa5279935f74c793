// The main dialog's initialisation and its layout in each state: which items are shown
// and active, the titles that change, and the long text of item 10.
#include "ui/dialog_state.h"

#include <cstring>
#include <initializer_list>

#include "platform/controls.h"
#include "platform/resources.h"
#include "toolbox/dlg_util.h"
#include "toolbox/kstr.h"
#include "ui/dialog_items.h"

namespace {

using namespace ui;

constexpr char kCR = '\r';

// The instruction or completion text as it is assembled: lines of a string list joined
// with carriage returns. It never grows past its buffer: what does not fit is left out,
// so an over-long string list gives a cut text, never an overrun.
class LongText {
 public:
  static constexpr std::size_t kCapacity = 1024;  // bytes, the terminating NUL included

  // Appends line `index` of string list `listID`; a missing line appends nothing.
  void AppendLine(SInt16 listID, SInt16 index) {
    Str255 line;
    GetIndString(line, listID, index);
    char cLine[256];
    KStr::kPToCStr(cLine, line);
    // As a C string: a NUL inside the line ends it there.
    Append(cLine, std::strlen(cLine));
  }
  void AppendCR() { Append(&kCR, 1); }

  const char* Data() const { return text_; }
  std::size_t Length() const { return length_; }

 private:
  void Append(const char* bytes, std::size_t count) {
    const std::size_t room = kCapacity - 1 - length_;
    if (count > room) count = room;
    std::memcpy(text_ + length_, bytes, count);
    length_ += count;
    text_[length_] = '\0';
  }

  char text_[kCapacity] = {};
  std::size_t length_ = 0;
};

// Line 1, CR, ... line 7, CR, [line 8, CR,] CR, line 9. Line 8 belongs only to files
// whose PD flag is exactly 1.
void BuildInstructions(LongText& text, UInt8 pdFlag) {
  for (SInt16 line = 1; line <= kInstructionCommonLines; ++line) {
    text.AppendLine(kListInstructions, line);
    text.AppendCR();
  }
  if (pdFlag == 1) {
    text.AppendLine(kListInstructions, kInstructionPDLine);
    text.AppendCR();
  }
  text.AppendCR();
  text.AppendLine(kListInstructions, kInstructionLastLine);
}

// Line 1, CR, ... line 4, CR, CR, line 5.
void BuildCompletion(LongText& text) {
  for (SInt16 line = 1; line <= kCompletionBodyLines; ++line) {
    text.AppendLine(kListCompletion, line);
    text.AppendCR();
  }
  text.AppendCR();
  text.AppendLine(kListCompletion, kCompletionLastLine);
}

// Item 10 takes the text directly as control data: it may be longer than a Str255.
void SetLongText(DialogRef dialog, const LongText& text) {
  ControlRef control = reinterpret_cast<ControlRef>(CDlgUtl::GetDIHandle(dialog, kItemLongText));
  if (!control) return;
  SetControlData(control, kControlEntireControl, kControlStaticTextTextTag, Size(text.Length()),
                 text.Data());
  Draw1Control(control);
}

void SetTitleFromList(DialogRef dialog, SInt16 item, SInt16 index) {
  Str255 title;
  GetIndString(title, kListDialog, index);
  CDlgUtl::SetControlTitleText(dialog, item, title);
}

void Show(DialogRef dialog, SInt16 item, bool show) {
  CDlgUtl::ShowHideControl(dialog, item, show ? 1 : 0);
}

void Activate(DialogRef dialog, SInt16 item, bool active) {
  CDlgUtl::EnableControl(dialog, item, active ? 1 : 0);
}

void ShowValueItems(DialogRef dialog, bool show) {
  for (SInt16 item = kItemModelLabel; item <= kItemStatus; ++item) Show(dialog, item, show);
}

void LayOutReady(UT_REC* rec, DialogRef dialog) {
  Show(dialog, kItemLongText, true);
  LongText text;
  BuildInstructions(text, rec->PDflag);
  SetLongText(dialog, text);
  Activate(dialog, kItemLongText, false);
  Activate(dialog, kItemStart, true);
  Activate(dialog, kItemQuit, true);
  SetTitleFromList(dialog, kItemStart, kStrStartTitle);
  Show(dialog, kItemUpdate, false);
  ShowValueItems(dialog, false);
  Activate(dialog, kItemMarkReady, true);
  Activate(dialog, kItemMarkRunning, false);
  Activate(dialog, kItemMarkFinished, false);
}

// Buttons 1 to 3 stay inactive until the step machine waits for the user's confirmation.
void LayOutRunning(DialogRef dialog) {
  Show(dialog, kItemLongText, false);
  SetTitleFromList(dialog, kItemStart, kStrStartTitleRunning);
  Show(dialog, kItemUpdate, true);
  ShowValueItems(dialog, true);
  Activate(dialog, kItemUpdate, false);
  Activate(dialog, kItemQuit, false);
  Activate(dialog, kItemStart, false);
  Activate(dialog, kItemMarkReady, false);
  Activate(dialog, kItemMarkRunning, true);
  Activate(dialog, kItemMarkFinished, false);
}

// Items 2, 3 and 4 stay as RUNNING left them; the step machine activates item 1 itself.
void LayOutFinished(DialogRef dialog) {
  Show(dialog, kItemLongText, true);
  LongText text;
  BuildCompletion(text);
  SetLongText(dialog, text);
  Activate(dialog, kItemLongText, false);
  SetTitleFromList(dialog, kItemQuit, kStrQuitTitleFinished);
  ShowValueItems(dialog, false);
  Activate(dialog, kItemMarkRunning, false);
  Activate(dialog, kItemMarkFinished, true);
}

}  // namespace

UInt32 Flush_Util_UI_Init(UT_REC* rec, DialogRef dialog) {
  Str255 text;
  GetIndString(text, kListDialog, kStrWindowTitle);
  if (dialog) SetWTitle(GetDialogWindow(dialog), text);
  if (dialog) SetDialogDefaultItem(dialog, kItemQuit);

  SetTitleFromList(dialog, kItemQuit, kStrQuitTitle);
  SetTitleFromList(dialog, kItemUpdate, kStrUpdateTitle);
  SetTitleFromList(dialog, kItemStart, kStrStartTitle);

  SetTitleFromList(dialog, kItemMarkReady, kStrMarkReady);
  SetTitleFromList(dialog, kItemMarkRunning, kStrMarkRunning);
  SetTitleFromList(dialog, kItemMarkFinished, kStrMarkFinished);

  // Labels are fitted to their texts once, keeping their left edges.
  constexpr struct {
    SInt16 item;
    SInt16 index;
  } kLabels[] = {
      {kItemModelLabel, kStrFirstLabel},     {kItemCurrentLabel, kStrFirstLabel + 1},
      {kItemNewLabel, kStrFirstLabel + 2},   {kItemSendLabel, kStrFirstLabel + 3},
      {kItemFlushLabel, kStrFirstLabel + 4}, {kItemStatusLabel, kStrStatusLabel},
      {kItemRewriteNote, kStrRewriteNote},
  };
  for (const auto& label : kLabels) {
    CDlgUtl::SetStaticText_Move(dialog, 0, label.item, kListDialog, label.index);
  }

  for (SInt16 i = 0; i < 3; ++i) {
    GetIndString(text, kListDialog, SInt16(kStrFixedText1 + i));
    CDlgUtl::SetStaticTextText(dialog, SInt16(kItemFixedText1 + i), text);
  }

  // The value fields only display: deactivated once, never activated again.
  for (SInt16 item : {kItemModel, kItemCurrentVersion, kItemNewVersion, kItemStatus}) {
    CDlgUtl::EnableControl(dialog, item, 0);
  }

  SetItembySTEP(rec, dialog);
  return 0;
}

void SetItembySTEP(UT_REC* rec, DialogRef dialog) {
  if (!rec) return;
  switch (rec->state) {
    case STATE_READY:
      LayOutReady(rec, dialog);
      break;
    case STATE_RUNNING:
      LayOutRunning(dialog);
      break;
    case STATE_FINISHED:
      LayOutFinished(dialog);
      break;
    default:
      break;  // no other state has a layout
  }
}

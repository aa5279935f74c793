// Identification of the printer, the shift into its update mode, and the classification
// of its status value that every later step uses.
#include <iterator>

#include "core/result_codes.h"
#include "platform/events.h"
#include "toolbox/dlg_util.h"
#include "toolbox/kstr.h"
#include "ui/dialog_items.h"
#include "ui/dialog_state.h"
#include "update/steps.h"
#include "usb/usb.h"

namespace {

// Status values of the device ID's STA key, as Pascal strings, in the order of the
// ROMMODE_* values 1 to 5.
constexpr unsigned char kStatusValues[][3] = {
    {2, '1', '0'},  // normal mode
    {2, '8', '0'},  // update mode
    {2, '9', '0'},  // the update failed
    {2, 'A', '0'},
    {2, 'C', '0'},  // the rewrite is complete
};

// The printer language's command blocks are wrapped as ESC "[K", a parameter count of 2
// (low byte first) and the parameter bytes 0x00 0x1F, then lines between "QWZSTART" and
// "QWZEND", each ending in a line feed. No terminator follows.
#define QWZ_HEADER "\x1B[K\x02\x00\x00\x1F" "QWZSTART\n"

// Block 1 puts the printer under common control and stops it switching itself on or off
// while its firmware is replaced.
constexpr char kModeShiftBlock1[] = QWZ_HEADER
    "ControlMode=Common\n"
    "AutoPowerOn=Disable\n"
    "AutoPowerOff=Disable\n"
    "QWZEND\n";
// Block 2 makes the printer restart in its update mode.
constexpr char kModeShiftBlock2[] = QWZ_HEADER
    "@FromUpMode\n"
    "QWZEND\n";
#undef QWZ_HEADER

// Each block goes out as its own write of exactly its bytes (no terminating NUL).
constexpr SInt32 kModeShiftBlock1Size = sizeof(kModeShiftBlock1) - 1;
constexpr SInt32 kModeShiftBlock2Size = sizeof(kModeShiftBlock2) - 1;
static_assert(kModeShiftBlock1Size == 83);
static_assert(kModeShiftBlock2Size == 35);

}  // namespace

SInt32 CheckROMMode(UT_REC* rec) {
  const SInt32 count = SInt32(rec->devStatus[0]) + 1;
  for (SInt32 i = 0; i < SInt32(std::size(kStatusValues)); ++i) {
    // A status of another length already differs in its length byte; skipping it keeps
    // the comparison within the value's three bytes.
    if (count <= SInt32(sizeof kStatusValues[i]) &&
        KStr::StrComp(reinterpret_cast<const char*>(rec->devStatus),
                      reinterpret_cast<const char*>(kStatusValues[i]), count)) {
      return ROMMODE_NORMAL + i;
    }
  }
  return ROMMODE_OTHER;
}

UInt32 GET_PRINTERINFO(UT_REC* rec, DialogRef dialog) {
  ShowMessage(dialog, ui::kMessageNone);
  if (UInt32 err = FindUSBDevice(rec)) return err;
  if (OpenUSBPort(rec) != kErrNone) return kErrPrinterMode;
  rec->portOpen = true;
  if (GetPrinterInfo(rec) != kErrNone) {
    ClosePort(rec);
    return kErrNoPrinter;
  }
  ClosePort(rec);
  const SInt32 mode = CheckROMMode(rec);
  if (mode != ROMMODE_NORMAL && mode != ROMMODE_UPDATE) return kErrPrinterMode;
  CDlgUtl::SetEditTextText(dialog, ui::kItemModel, rec->devModel);
  CDlgUtl::SetEditTextText(dialog, ui::kItemCurrentVersion, rec->devVersion);
  CDlgUtl::SetEditTextText(dialog, ui::kItemNewVersion, rec->romVersion);
  ShowMessage(dialog, ui::kMessageIdentified);
  rec->step = STEP_CONFIRM;
  return kErrNone;
}

UInt32 MODE_SHIFT(UT_REC* rec, DialogRef dialog) {
  if (UInt32 err = FindUSBDevice(rec)) return err;
  if (OpenUSBPort(rec) != kErrNone) return kErrPrinterMode;
  rec->inUpdateMode = false;
  rec->portOpen = true;
  if (GetPrinterInfo(rec) != kErrNone) {
    ClosePort(rec);
    return kErrNoPrinter;
  }
  switch (CheckROMMode(rec)) {
    case ROMMODE_NORMAL:
      if (SendDataCommand(rec, kModeShiftBlock1, kModeShiftBlock1Size) != kErrNone) {
        ClosePort(rec);
        return kErrPrinterMode;
      }
      ShowMessage(dialog, ui::kMessageModeShift);
      if (SendDataCommand(rec, kModeShiftBlock2, kModeShiftBlock2Size) != kErrNone) {
        ClosePort(rec);
        return kErrPrinterMode;
      }
      break;
    case ROMMODE_UPDATE:
      rec->inUpdateMode = true;
      break;
    default:
      ClosePort(rec);
      return kErrPrinterMode;
  }
  ClosePort(rec);
  rec->step = STEP_WAIT_UPDATE_MODE;
  rec->pollTick = TickCount();
  return kErrNone;
}

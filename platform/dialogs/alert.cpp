// The standard alert: the backend shows it and answers; the transcript records it with the
// string list and index its text came from; a stop alert decides the exit status.
#include <nlohmann/json.hpp>

#include "platform/dialogs.h"
#include "platform/startup.h"
#include "platform/transcript.h"
#include "platform/ui/ui.h"

namespace {

struct AlertRecord {
  SInt16 list = 0;
  SInt16 index = 0;
  bool stopShown = false;
};

AlertRecord& record() {
  static AlertRecord r;
  return r;
}

const char* TypeName(AlertType type) {
  switch (type) {
    case kAlertStopAlert: return "stop";
    case kAlertNoteAlert: return "note";
    case kAlertCautionAlert: return "caution";
    default: return "plain";
  }
}

std::string Text(ConstStr255Param s) {
  return s ? std::string(reinterpret_cast<const char*>(s + 1), s[0]) : std::string();
}

}  // namespace

void plat::ui::NoteAlertSource(SInt16 list, SInt16 index) {
  record().list = list;
  record().index = index;
}

void plat::ui::ClearStopAlertShown() { record().stopShown = false; }

bool plat::StopAlertShown() { return record().stopShown; }

OSErr StandardAlert(AlertType alertType, ConstStr255Param error, ConstStr255Param explanation,
                    const AlertStdAlertParamRec* param, SInt16* outItemHit) {
  if (!error) return paramErr;
  plat::ui::AlertRequest alert;
  alert.type = alertType;
  alert.text = Text(error);
  alert.explanation = Text(explanation);
  alert.hasCancel = param && param->cancelText != nullptr;
  alert.list = record().list;
  alert.index = record().index;
  record().list = record().index = 0;
  if (alertType == kAlertStopAlert) record().stopShown = true;

  SInt16 answer = plat::ui::Current().Alert(alert);
  if (answer != kAlertStdAlertCancelButton || !alert.hasCancel) answer = kAlertStdAlertOKButton;

  if (plat::transcript::IsOpen()) {
    nlohmann::json f = nlohmann::json::object();
    f["type"] = TypeName(alertType);
    f["list"] = alert.list;
    f["index"] = alert.index;
    f["text"] = plat::transcript::LatinText(alert.text);
    if (!alert.explanation.empty()) f["explanation"] = plat::transcript::LatinText(alert.explanation);
    f["answer"] = answer;
    plat::transcript::Write("alert", std::move(f));
  }
  if (outItemHit) *outItemHit = answer;
  return noErr;
}

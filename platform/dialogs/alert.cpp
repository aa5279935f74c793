// The standard alert: the backend shows it and answers; the transcript records it with the
// string list and index its text came from; a stop alert decides the exit status.
#include <nlohmann/json.hpp>

#include "platform/dialogs.h"
#include "platform/resources.h"
#include "platform/startup.h"
#include "platform/blocking.h"
#include "platform/text.h"
#include "platform/transcript.h"
#include "platform/ui/ui.h"

namespace {

struct AlertRecord {
  bool stopShown = false;
  plat::LastStopAlert last;
  plat::AlertExplainer explainer;
};

AlertRecord& record() {
  static AlertRecord r;
  return r;
}

}  // namespace

void plat::ui::ClearStopAlertShown() { record().stopShown = false; }

bool plat::StopAlertShown() { return record().stopShown; }

plat::LastStopAlert plat::LastStopAlertShown() { return record().last; }

void plat::SetAlertExplainer(AlertExplainer explainer) { record().explainer = std::move(explainer); }

OSErr StandardAlert(AlertType alertType, ConstStr255Param error, ConstStr255Param explanation,
                    const AlertStdAlertParamRec* param, SInt16* outItemHit) {
  if (!error) return paramErr;
  plat::ui::AlertRequest alert;
  alert.type = alertType;
  alert.text = plat::text::FromPascal(error);
  alert.explanation = plat::text::FromPascal(explanation);
  alert.hasCancel = param && param->cancelText != nullptr;
  // The text's string list and index, when it is the entry the program fetched last.
  const plat::resources::StringSource source = plat::resources::SourceOf(error);
  alert.list = source.list;
  alert.index = source.index;
  if (alertType == kAlertStopAlert) {
    record().stopShown = true;
    record().last = plat::LastStopAlert{alert.list, alert.index, alert.text};
    if (alert.explanation.empty() && record().explainer) alert.explanation = record().explainer(record().last);
  }

  plat::blocking::AboutToBlock();  // the alert waits for the user
  SInt16 answer = plat::ui::Current().Alert(alert);
  if (answer != kAlertStdAlertCancelButton || !alert.hasCancel) answer = kAlertStdAlertOKButton;

  if (plat::transcript::IsOpen()) {
    nlohmann::json f = nlohmann::json::object();
    f["type"] = plat::ui::AlertTypeName(alertType);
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

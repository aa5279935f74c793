#include "shell/alert_explanation.h"

#include <string_view>

#include "platform/text/outside_text.h"
#include "platform/text/translate.h"

namespace plat::boot {
namespace {

// The firmware file's alerts (string list -2003) name the program's folder, which an
// installed program does not share with the file: a person opens or chooses the file.
constexpr int kFirmwareFileAlerts = -2003;

struct CodeStep {
  std::string_view code;
  const char* step;
};
// For the advice whose next step names command-line options.
constexpr CodeStep kPersonSteps[] = {
    {"several-printers", N_("connect only the printer to update, then run flushutil again")},
    {"no-matching-printer", N_("connect the printer to update, then run flushutil again")},
    {"no-printer", N_("connect the printer by USB, turn it on and wait until it is ready, then run "
                      "flushutil again")},
};

std::string NextStep(const LastStopAlert& alert, const Advice& advice) {
  if (alert.list == kFirmwareFileAlerts)
    return _("Next: open the firmware file for your printer from the file manager, or start "
             "the program from the menu and choose the file in the window it shows.");
  if (advice.nextStep.empty()) return {};
  std::string step = advice.nextStep;
  if (step.find("--") != std::string::npos) {
    step = _("run flushutil again");
    for (const CodeStep& c : kPersonSteps)
      if (advice.code == c.code) step = _(c.step);
  }
  // The step opens a sentence here; only an ASCII letter is raised, so that no byte of a
  // UTF-8 text is changed.
  if (step[0] >= 'a' && step[0] <= 'z') step[0] = char(step[0] - 'a' + 'A');
  // TRANSLATORS: the next step, as a sentence.
  return text::Format(_("Next: %s."), step.c_str());
}

}  // namespace

std::string ExplainStopAlert(const LastStopAlert& alert, const Advice& advice) {
  std::string text;
    // TRANSLATORS: the cause of the failure, as a sentence.
  if (!advice.cause.empty()) text = text::Format(_("Cause: %s."), advice.cause.c_str());
  if (const std::string next = NextStep(alert, advice); !next.empty()) {
    if (!text.empty()) text += "\r";
    text += next;
  }
  return text;
}

}  // namespace plat::boot

#include "shell/alert_explanation.h"

#include <cctype>
#include <string_view>

#include "platform/text/outside_text.h"

namespace plat::boot {
namespace {

// The firmware file's alerts (string list -2003) name the program's folder, which an
// installed program does not share with the file: a person opens or chooses the file.
constexpr int kFirmwareFileAlerts = -2003;

struct CodeStep {
  std::string_view code;
  std::string_view step;
};
// For the advice whose next step names command-line options.
constexpr CodeStep kPersonSteps[] = {
    {"several-printers", "connect only the printer to update, then run flushutil again"},
    {"no-matching-printer", "connect the printer to update, then run flushutil again"},
    {"no-printer", "connect the printer by USB, turn it on and wait until it is ready, then run "
                   "flushutil again"},
};

std::string NextStep(const LastStopAlert& alert, const Advice& advice) {
  if (alert.list == kFirmwareFileAlerts)
    return "Next: open the firmware file for your printer from the file manager, or start "
           "the program from the menu and choose the file in the window it shows.";
  if (advice.nextStep.empty()) return {};
  std::string step = advice.nextStep;
  if (step.find("--") != std::string::npos) {
    step = "run flushutil again";
    for (const CodeStep& c : kPersonSteps)
      if (advice.code == c.code) step = c.step;
  }
  step[0] = char(std::toupper(static_cast<unsigned char>(step[0])));
  return "Next: " + step + ".";
}

}  // namespace

std::string ExplainStopAlert(const LastStopAlert& alert, const Advice& advice) {
  std::string text;
  if (!advice.cause.empty()) text = "Cause: " + text::EscapeOutsideText(advice.cause) + ".";
  if (const std::string next = NextStep(alert, advice); !next.empty()) {
    if (!text.empty()) text += "\r";
    text += next;
  }
  return text;
}

}  // namespace plat::boot

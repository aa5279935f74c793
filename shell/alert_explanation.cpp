#include "shell/alert_explanation.h"

namespace plat::boot {
namespace {

// The firmware file's alerts (string list -2003) name the program's folder, which an
// installed program does not share with the file: a person opens or chooses the file.
constexpr int kFirmwareFileAlerts = -2003;

std::string NextStep(const LastStopAlert& alert) {
  if (alert.list == kFirmwareFileAlerts)
    return "Next: open the firmware file for your printer from the file manager, or start "
           "the program from the menu and choose the file in the window it shows.";
  return {};
}

}  // namespace

std::string ExplainStopAlert(const LastStopAlert& alert, const std::string& cause) {
  std::string text;
  if (!cause.empty()) text = "Cause: " + cause + ".";
  if (const std::string next = NextStep(alert); !next.empty()) {
    if (!text.empty()) text += "\r";
    text += next;
  }
  return text;
}

}  // namespace plat::boot

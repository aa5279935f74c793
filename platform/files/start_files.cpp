// The file service's start-up: the bundle path from the command line, and the open-file
// dialog's answers from the user interface.
#include <optional>
#include <string>

#include "platform/cf_bundle.h"
#include "platform/navigation.h"
#include "platform/startup.h"
#include "platform/ui/ui.h"

plat::StartError plat::StartFiles(const Options& options) {
  // The open-file dialog takes its answers from the user interface (the headless
  // script's `choose` lines); none left means Cancel.
  plat::nav::SetChooser([](const plat::nav::Request&) -> std::optional<std::string> {
    const auto choice = plat::ui::NextChosenFile();
    if (!choice || choice->cancelled) return std::nullopt;
    return choice->path;
  });
  if (!options.bundle) return std::nullopt;
  if (!files::SetBundlePath(*options.bundle)) {
    return "--bundle: \"" + *options.bundle + "\" cannot be used as a path";
  }
  return std::nullopt;
}

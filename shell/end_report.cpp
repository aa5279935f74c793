#include "shell/end_report.h"

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/process.h"
#include "platform/run_end.h"
#include "platform/text/outside_text.h"
#include "platform/text/translate.h"
#include "platform/transcript.h"
#include "platform/usb/filter.h"
#include "platform/usb/host.h"
#include "shell/advice.h"
#include "shell/firmware_info.h"
#include "unattended/end_state.h"

namespace plat::boot {
namespace {

// A printer's or a file's text, shown by the one rule for outside text, or null.
nlohmann::json ShownOrNull(const std::optional<std::string>& s) {
  return s ? nlohmann::json(text::EscapeOutsideText(*s)) : nlohmann::json(nullptr);
}

nlohmann::json OrNull(const std::string& s) {
  return s.empty() ? nlohmann::json(nullptr) : nlohmann::json(s);
}

// Why --yes left the printer as it is, in words.
std::string SkipWords(std::string_view reason, const flushutil::unattended::EndState& end) {
  const std::string printer = text::EscapeOutsideText(end.printerVersion.value_or("?"));
  const std::string file = text::EscapeOutsideText(end.fileVersion.value_or("?"));
  if (reason == "same-version")
    return text::Format(
        _("the printer already runs version %s, the firmware file's (--allow-reinstall installs "
          "it again)"),
        printer.c_str());
  // TRANSLATORS: the printer's version, then the firmware file's.
  return text::Format(
      _("the printer runs version %s, newer than the firmware file's %s (--allow-older installs "
        "the older one)"),
      printer.c_str(), file.c_str());
}

}  // namespace

bool NamesTheFile(const Options& options) {
  return options.firmware || (options.bundle && options.bundle->ends_with(".dat"));
}

void ReportEnd(const Options& options, int status, std::string_view told, std::FILE* out,
               std::FILE* err) {
  const auto& end = flushutil::unattended::End();
  const std::string outcome(told);
  const bool updateMode = end.UpdateMode();
  const bool found = end.foundInUpdateMode;
  const std::string skipReason = run_end::SkipReason();
  transcript::AddExitField("outcome", [outcome] { return outcome; });
  transcript::AddExitField("updateMode", [updateMode] { return updateMode; });
  transcript::AddExitField("foundInUpdateMode", [found] { return found; });
  transcript::AddExitField("skipReason", [skipReason] { return OrNull(skipReason); });
  const Advice advice = status == 1 ? CurrentAdvice(options, updateMode) : Advice{};
  const std::string stepCode = NextStepCode(advice, updateMode);
  // A failure's advice as the run's JSON gives it, so that a transcript alone says it too:
  // in the user's language, its outside text already shown by the rule (advice.h).
  const std::string cause = advice.cause;
  const std::string nextStep = advice.nextStep;
  const std::string causeCode = advice.code;
  // The transcript's texts are byte for byte, as every other text of it.
  transcript::AddExitField("cause", [cause] { return OrNull(transcript::LatinText(cause)); });
  transcript::AddExitField("nextStep",
                           [nextStep] { return OrNull(transcript::LatinText(nextStep)); });
  transcript::AddExitField("causeCode", [causeCode] { return OrNull(causeCode); });
  transcript::AddExitField("nextStepCode", [stepCode] { return OrNull(stepCode); });
  const LastStopAlert alert = LastStopAlertShown();
  const bool alertShown = status == 1 && StopAlertShown();
  FirmwareInfo used;  // the file the run loaded, as its record noted it
  used.file = end.file.value_or("");
  if (const std::string note = SeveralFilesNote(used, NamesTheFile(options)); !note.empty())
    std::fprintf(err, "flushutil: %s\n", note.c_str());

  if (advice.code == "another-copy") {
    // One line: the system ended without a dialog, and this is all there is to say.
    std::fprintf(err, "flushutil: %s; %s\n", advice.cause.c_str(),
                 advice.nextStep.c_str());
  } else if (status == 1) {
    if (alertShown) std::fprintf(err, "flushutil: %s\n", alert.text.c_str());
    if (!advice.cause.empty())
      std::fprintf(err, "flushutil: cause: %s\n", advice.cause.c_str());
    if (!advice.nextStep.empty())
      std::fprintf(err, "flushutil: next step: %s\n", advice.nextStep.c_str());
  }
  if (!skipReason.empty() && status == 3)
    std::fprintf(err, "flushutil: skipped: %s\n", SkipWords(skipReason, end).c_str());
  const bool signalled = run_end::Interrupted();
  if (signalled)
    std::fprintf(err, "flushutil: %s\n",
                 updateMode ? _("stopped by a signal; the printer was left in update mode")
                            : _("stopped by a signal; the printer was not left in update mode"));
  // After a failure the advice already said it; after a quit or a signal it is said here.
  if (updateMode && status != 1)
    std::fprintf(err, "flushutil: next step: %s\n",
                 _("run flushutil again to finish the update (a printer left in update mode is "
                   "updated without the mode shift)"));

  if (!options.json || options.list || options.info) return;
  const auto* host = dynamic_cast<usb::FilteredHost*>(usb::CurrentHost());
  std::optional<std::string> serial = end.serial;
  if (!serial && end.model && host && host->Last().any) serial = host->Last().label;
  nlohmann::json doc = {{"status", status},
                        {"outcome", outcome},
                        {"updateMode", updateMode},
                        {"foundInUpdateMode", found},
                        {"skipReason", OrNull(skipReason)},
                        {"code", OrNull(advice.code)},
                        {"causeCode", OrNull(causeCode)},
                        {"cause", OrNull(cause)},
                        {"nextStep", OrNull(nextStep)},
                        {"nextStepCode", OrNull(stepCode)},
                        {"serial", ShownOrNull(serial)},
                        {"model", ShownOrNull(end.model)},
                        {"printerVersion", ShownOrNull(end.printerVersion)},
                        {"fileVersion", ShownOrNull(end.fileVersion)},
                        {"alert", nullptr}};
  if (alertShown)
    doc["alert"] = {{"type", "stop"}, {"list", alert.list}, {"index", alert.index}, {"text", alert.text}};
  if (advice.code == "another-copy") {
    const auto copy = process::OtherCopyFound();
    doc["otherCopy"] = {{"pid", copy ? copy->pid : 0},
                       {"user", copy ? text::EscapeOutsideText(copy->user) : ""}};
  }
  const nlohmann::json fields = transcript::ExitFieldValues();
  doc["printers"] = fields.contains("printers") ? fields["printers"] : nlohmann::json::array();
  std::fprintf(out, "%s\n", DumpJson(doc).c_str());
}

}  // namespace plat::boot

// What the program's record says as its dialog runs and ends, noted for the platform's
// entry: whether the printer was switched to (or found in) update mode, whether the rewrite
// was confirmed, and which printer and file the run was about.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace flushutil::unattended {

struct EndState {
  bool modeShifted = false;  // the sequence went past the mode shift
  bool finished = false;     // the rewrite was confirmed (STATE_FINISHED)
  // The printer answered "80" (update mode) when it was identified: an update left
  // unfinished by an earlier run, which only a confirmed rewrite ends.
  bool foundInUpdateMode = false;
  std::optional<std::string> serial, model, printerVersion, fileVersion;
  std::optional<std::string> file;  // the firmware file the run loaded, by its path

  // The printer may be waiting in update mode.
  bool UpdateMode() const { return (modeShifted || foundInUpdateMode) && !finished; }
};

// Starts watching the dialog's record (through the window's reference constant).
void WatchRecord();
const EndState& End();

// Compares two versions: dot-separated parts, each pair compared as numbers when both are
// decimal digits, otherwise byte by byte; a version with fewer parts is the smaller when
// the others are equal. <0, 0 or >0 as a is older than, equal to or newer than b.
int CompareVersions(std::string_view a, std::string_view b);

}  // namespace flushutil::unattended

// How a run ended, as far as the platform learns it: the signals that ask it to stop, the
// unattended user's decision to leave the printer as it is, and the cause of the latest
// failure the platform met on the host. The program's entry turns them, with the stop
// alerts, into the exit status, the exit event's outcome and the lines on stderr.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/mactypes.h"

namespace plat::run_end {

// Whether a signal asked the run to quit (see signals.h).
bool Interrupted();

// The unattended user declined the update (exit status 3).
void NoteSkipped();
bool Skipped();

// The cause of a failure on the host, as a person reads it ("the printer left the bus
// (kIOReturnNoDevice)"); the latest one noted is the one a stop alert is followed by.
void NoteCause(std::string cause);
// A failed host call: "<what>: <the errno's text> (<its name>)".
void NoteErrno(std::string_view what, int error);
// The latest cause noted; empty when none was.
std::string LastCause();

// Called with the program's dialog after each event it handled and once as it is disposed
// of, so that the program can note what its dialog's record says at the end.
void WatchDialog(std::function<void(WindowRef dialog)> watcher);
void DialogMoved(WindowRef dialog);

}  // namespace plat::run_end

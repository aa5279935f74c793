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

// The unattended user declined the update (exit status 3), for a reason with a stable
// name ("same-version", "older-version").
void NoteSkipped(std::string reason);
bool Skipped();
// The reason noted with the skip; empty when the update was not skipped.
std::string SkipReason();

// The cause of a failure on the host, as a person reads it ("the printer was unplugged
// (LIBUSB_ERROR_NO_DEVICE)"); the latest one noted is the one a stop alert is followed by.
// A backend notes it where it knows the most, before it hands a platform code up. The cause
// is in the user's language and is shown as it is: outside text in it (a file's name, a
// path) is shown by EscapeOutsideText by the code that notes it.
void NoteCause(std::string cause);
// A failed host call: "<what>: <the errno's text> (<its name>)".
void NoteErrno(std::string_view what, int error);
// A failed USB call as the host's filter sees it: its kind, with a stable name
// ("printer-unplugged", "printer-busy", "no-permission", "printer-timeout",
// "printer-refused", "transfer-aborted", "usb-error"), and plain words for it that stand as
// the cause unless the backend noted its own since the last USB failure.
void NoteUsbFailure(std::string_view kind, std::string words);
// A USB call succeeded: a USB failure noted before it was overcome (a busy printer that
// opened at the next try, a printer silent while it rewrites) is no longer the cause.
void NoteUsbSuccess();
// The latest cause noted; empty when none was.
std::string LastCause();
// The kind of the latest USB failure noted; empty when none was.
std::string LastUsbFailureKind();

// Called with the program's dialog after each event it handled and once as it is disposed
// of, so that the program can note what its dialog's record says at the end.
void WatchDialog(std::function<void(WindowRef dialog)> watcher);
void DialogMoved(WindowRef dialog);

}  // namespace plat::run_end

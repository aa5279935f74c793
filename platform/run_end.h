// How a run ended, as far as the platform learns it: the signals that ask it to stop, and
// the unattended user's decision to leave the printer as it is. The program's entry turns
// them, with the stop alerts, into the exit status and the exit event's outcome.
#pragma once

#include <functional>

#include "platform/mactypes.h"

namespace plat::run_end {

// SIGINT and SIGTERM: the first of them is noted through a self-pipe (see SignalPending);
// after it, either one ends the program at once, as the default disposition does.
void CatchSignals();
// The read end of the self-pipe, readable while a signal is pending; -1 before CatchSignals.
int SignalFd();
// Takes the pending signal: true once for the signal received.
bool SignalPending();
// Whether a signal came during this run.
bool Interrupted();

// The unattended user declined the update (exit status 3).
void NoteSkipped();
bool Skipped();

// Called with the program's dialog after each event it handled and once as it is disposed
// of, so that the program can note what its dialog's record says at the end.
void WatchDialog(std::function<void(WindowRef dialog)> watcher);
void DialogMoved(WindowRef dialog);

}  // namespace plat::run_end

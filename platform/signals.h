// The signals that reach a run, caught once for every user interface and turned into
// something its wait can watch: a descriptor that becomes readable when one arrives, and
// flags that the user interface takes when it wakes.
//
// SIGTERM and SIGHUP ask the run to quit; so does SIGINT, unless the user interface has
// made it a key (the terminal's Ctrl-C, which asks the quit question). Only the first
// quitting signal is taken: after it, any of the three ends the program at once, after
// the user interface's last words (see SetLastWords). SIGQUIT ends the program after the
// last words too. SIGWINCH is noted for the terminal.
#pragma once

namespace plat::signals {

// Installs the handlers and makes the descriptor. Called once, by the program's entry,
// before the user interface starts (so that curses finds the signals taken); later calls
// do nothing. False when the descriptor cannot be made (the signals keep their default
// actions).
bool Start();

// A write into a pipe whose reader has gone (`flushutil ... | tee log` after Ctrl-C) fails
// with EPIPE instead of ending the program: the quit path, the exit event and the status
// are the same whatever stdout and stderr are. Called first thing by the program's entry.
void IgnoreBrokenPipe();

// Readable while a signal is waiting to be taken; -1 before Start.
int Fd();
// Empties the descriptor. A wait that watches Fd calls it before taking the flags, so
// that a signal arriving between the two leaves the descriptor readable again.
void Drain();

// True once, for the first quitting signal.
bool TakeQuit();
// True once for the SIGINTs that came while SIGINT was a key.
bool TakeInterrupt();
// True once for the SIGWINCHs since the last call.
bool TakeResize();

// Whether a quitting signal came during this run.
bool QuitAsked();
// The first quitting signal (SIGINT, SIGTERM or SIGHUP) that came during this run; 0 when
// none did. The program's exit status after a quit it asked for is 128 plus this number.
int QuitSignal();

// While true, SIGINT is a key (TakeInterrupt) and does not quit.
void SetInterruptIsKey(bool isKey);

// What must be done before a signal ends the program at once (the terminal given back):
// async-signal-safe code only. nullptr for none.
void SetLastWords(void (*lastWords)());

}  // namespace plat::signals

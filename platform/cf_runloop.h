// CoreFoundation run loops: the program has one, on its one OS thread. A thread attaches
// event sources to it and runs it; a source's events are dispatched on the thread that
// runs the loop, and CFRunLoopStop, called from a dispatched callback, ends the run.
// The Thread Manager's cooperative threads all share the loop; that is sound because a
// caller attaches, runs and detaches within one turn, never across a yield.
//
// A source here is an object that can wait for its next event: CFRunLoopRun asks each
// attached source in turn to wait for and dispatch one event. Waiting sleeps on the
// platform clock (or in the USB host backend), never spins.
#pragma once

#include "platform/corefoundation.h"

struct CFRunLoopObject;
using CFRunLoopRef = CFRunLoopObject*;
using CFRunLoopMode = CFStringRef;

// The only mode the system uses.
extern const CFRunLoopMode kCFRunLoopDefaultMode;

struct CFRunLoopSourceObject : CFObject {
  // Waits until the source's next event is due, dispatches it on the calling thread and
  // returns true; returns false at once when the source has nothing in flight.
  virtual bool WaitAndDispatch() = 0;
};

// The program's run loop, the same for every thread. Never release it.
CFRunLoopRef CFRunLoopGetCurrent();
// Attaches `source` (retaining it) in `mode`; attaching it twice has no further effect.
void CFRunLoopAddSource(CFRunLoopRef rl, CFRunLoopSourceRef source, CFRunLoopMode mode);
// Detaches `source` (releasing it) from `mode`; nothing happens when it is not attached.
void CFRunLoopRemoveSource(CFRunLoopRef rl, CFRunLoopSourceRef source, CFRunLoopMode mode);
// Runs the calling thread's loop until CFRunLoopStop is called on it from a dispatched
// event. Returns at once when no attached source has anything in flight (nothing could
// ever stop the loop then).
void CFRunLoopRun();
// Ends the current or next CFRunLoopRun of `rl`.
void CFRunLoopStop(CFRunLoopRef rl);

namespace plat::cf {
// Sources attached to the calling thread's loop, for tests.
long AttachedSources();
}  // namespace plat::cf

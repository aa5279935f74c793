// Thread Manager: cooperative threads.
//
// The program's model of concurrency, for every service of the platform:
// - The program runs on one OS thread. The Thread Manager's threads are fibers on it:
//   exactly one of the application thread and the threads made by NewThread runs at any
//   moment; a thread runs until it hands over with YieldToThread or YieldToAnyThread, or
//   returns from its entry. A hand-over is a context switch: it wakes nobody and waits for
//   no scheduler.
// - Nothing is preemptive, so state shared by the threads needs no locks and no
//   thread_local: a value that is "per thread" in the OS's sense is one for the program.
//   The rule that remains is not to keep a reference into shared state across a yield.
// - The OS threads that libraries start for themselves (libusb's device monitor, GLib's
//   workers) never call the program's code: libusb's completions run in its event
//   handling, called from the waits; GLib dispatches sources in the main context, iterated
//   by the window's waits.
// - A signal handler may only do what is async-signal-safe: the signal service
//   (signals.h) sets lock-free flags, writes one byte to its descriptor and, when a signal
//   ends the program, runs the user interface's last words (async-signal-safe too). All
//   else happens when a wait sees the descriptor readable.
#pragma once

#include "platform/mactypes.h"

using ThreadStyle = UInt32;
using ThreadOptions = UInt32;
using ThreadEntryProcPtr = void* (*)(void* threadParam);
using ThreadEntryTPP = ThreadEntryProcPtr;

enum : ThreadStyle {
  kCooperativeThread = 1,
};

// Creation options. They are accepted for the callers' sake; every thread is made on
// demand with its own stack, so none of them changes what NewThread does.
enum : ThreadOptions {
  kNewSuspend = 1u << 0,
  kUsePremadeThread = 1u << 1,
  kCreateIfNeeded = 1u << 2,
  kFPUNotNeeded = 1u << 3,
  kExactMatchThread = 1u << 4,
};

enum : ThreadID {
  kNoThreadID = 0,
  kCurrentThreadID = 1,
  kApplicationThreadID = 2,  // the thread that runs main
};

constexpr OSErr threadTooManyReqsErr = -617;
constexpr OSErr threadNotFoundErr = -618;
constexpr OSErr threadProtocolErr = -619;

// Makes a thread that will run entry(threadParam) the first time another thread yields
// to it. When the entry returns, its result is stored in *threadResult (when not null)
// and the thread ends; control goes back to the thread that last yielded to it.
// stackSize 0 means the default. Returns noErr with the new ID in *threadMade, or
// memFullErr (creation failed; *threadMade = kNoThreadID) or paramErr (a null entry or
// output, or a style other than kCooperativeThread).
OSErr NewThread(ThreadStyle threadStyle, ThreadEntryTPP threadEntry, void* threadParam,
                Size stackSize, ThreadOptions options, void** threadResult,
                ThreadID* threadMade);

// Suspends the calling thread and runs the given one until it yields back or ends.
// Returns noErr once the caller runs again (at once when the target is the caller), or
// threadNotFoundErr when the target does not exist or has already ended (nothing runs).
OSErr YieldToThread(ThreadID suspendedThreadID);

// From a made thread: runs the thread that last yielded to it (the application thread
// when none did) and returns noErr when this thread runs again. From the application
// thread, with no made thread to return to, returns noErr at once.
OSErr YieldToAnyThread();

// Ends a made thread and releases everything it holds. A thread parked in a yield, or
// not yet started, is ended without running any more of its code: its yield returns
// into a path that unwinds its stack (objects with destructors on it are destroyed).
// threadResult and recycleThread are accepted and ignored. Returns noErr,
// threadNotFoundErr (no such thread) or threadProtocolErr (the caller itself or the
// application thread).
OSErr DisposeThread(ThreadID threadToDump, void* threadResult, Boolean recycleThread);

// The calling thread's ID (kApplicationThreadID outside made threads). Always noErr.
OSErr GetCurrentThread(ThreadID* currentThreadID);

namespace plat::threads {

// Made threads that have not been disposed of (ended ones included).
long LiveThreads();
// Makes the next `count` NewThread calls fail with memFullErr; 0 turns it off.
void FailNextCreations(int count);

}  // namespace plat::threads

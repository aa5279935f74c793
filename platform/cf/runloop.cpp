/*
 * Implements one static run loop that asks its attached sources in turn, dispatching at most one
 * event per pass, until stopped or idle.
 */
#include "platform/cf_runloop.h"

#include <algorithm>
#include <vector>

#include "platform/cf_string.h"

// The program's loop: the sources attached in the default mode (the only mode the system
// uses) and the stop request.
struct CFRunLoopObject {
  ~CFRunLoopObject() {
    for (auto* s : sources) CFRelease(s);
  }
  std::vector<CFRunLoopSourceRef> sources;
  bool stopRequested = false;
};

const CFRunLoopMode kCFRunLoopDefaultMode = CFSTR("kCFRunLoopDefaultMode");

namespace {

bool IsDefaultMode(CFRunLoopMode mode) {
  return mode && plat::cf::StringEquals(mode, kCFRunLoopDefaultMode);
}

}  // namespace

CFRunLoopRef CFRunLoopGetCurrent() {
  static CFRunLoopObject loop;
  return &loop;
}

void CFRunLoopAddSource(CFRunLoopRef rl, CFRunLoopSourceRef source, CFRunLoopMode mode) {
  if (!rl || !source || !IsDefaultMode(mode)) return;
  // A repeated attach returns early, so the loop holds one reference per source.
  if (std::find(rl->sources.begin(), rl->sources.end(), source) != rl->sources.end()) return;
  CFRetain(source);
  rl->sources.push_back(source);
}

void CFRunLoopRemoveSource(CFRunLoopRef rl, CFRunLoopSourceRef source, CFRunLoopMode mode) {
  if (!rl || !source || !IsDefaultMode(mode)) return;
  auto it = std::find(rl->sources.begin(), rl->sources.end(), source);
  if (it == rl->sources.end()) return;
  rl->sources.erase(it);
  CFRelease(source);
}

void CFRunLoopRun() {
  CFRunLoopRef rl = CFRunLoopGetCurrent();
  while (!rl->stopRequested) {
    bool dispatched = false;
    // A dispatched callback may attach or detach sources: walk a retained copy.
    std::vector<CFRunLoopSourceRef> sources = rl->sources;
    for (auto* s : sources) CFRetain(s);
    for (auto* s : sources) {
      // Only the first source with something in flight dispatches in a pass; the sources after it
      // wait for the next pass, which gives earlier-attached sources priority.
      if (!dispatched && !rl->stopRequested) dispatched = s->WaitAndDispatch();
    }
    for (auto* s : sources) CFRelease(s);
    // No source had anything in flight, so nothing could call CFRunLoopStop; the loop returns.
    if (!dispatched) break;
  }
  // The stop request is consumed, so the next run starts fresh; a stop made before a run ends that
  // run at its first check.
  rl->stopRequested = false;
}

void CFRunLoopStop(CFRunLoopRef rl) {
  if (rl) rl->stopRequested = true;
}

long plat::cf::AttachedSources() { return long(CFRunLoopGetCurrent()->sources.size()); }

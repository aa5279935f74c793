// The moment before the program may block: every wait (a sleep on the real clock, a wait
// for the user in the dialog loop or an alert, a USB call that waits for the device, the
// USB host's event handling) calls AboutToBlock first, and services that must have their
// work out before the program waits subscribe to it (the transcript writes its lines).
#pragma once

#include <functional>

namespace plat::blocking {

// Runs the subscribers, in the order they subscribed.
void AboutToBlock();
// Adds a subscriber for the rest of the run.
void Subscribe(std::function<void()> hook);

}  // namespace plat::blocking

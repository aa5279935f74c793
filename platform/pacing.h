// Pacing of the dialog loop's null events. Idle null events follow each other kIdleTicks
// apart, so that waiting costs (almost) no CPU; when a null event moved firmware data (a
// bulk write completed), the next one comes at once, so that a transfer runs at the link's
// speed.
#pragma once

namespace plat::pacing {

// Ticks between idle null events. Every wait of the update is a tick comparison made on a
// null event, so it is seen at most this late: within one null event of its deadline.
// Each idle null event costs the process a timed wake-up, and in the rewrite wait a
// device-ID read: six ticks (100 ms) make that 10 a second instead of 60, keep a long wait
// under a tenth of a percent of a core, and stay well below the shortest wait (30 ticks).
// A user's event never waits for them: the interface returns it as soon as it comes.
inline constexpr unsigned kIdleTicks = 6;

// Called by the USB layer when a bulk write has completed.
void RequestPromptNullEvent();
// Called by the dialog loop when it is about to wait for the next null event: true (once)
// when a prompt null event was requested since the last call.
bool TakePromptNullEvent();

}  // namespace plat::pacing

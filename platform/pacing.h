// Pacing of the dialog loop's null events. Idle null events follow each other kIdleTicks
// apart, so that waiting costs (almost) no CPU; when a null event moved firmware data (a
// bulk write completed), the next one comes at once, so that a transfer runs at the link's
// speed.
#pragma once

namespace plat::pacing {

// Ticks between idle null events. Every wait of the update is a tick comparison made on a
// null event, so it is seen at most this late: within one null event of its deadline.
// Three ticks (50 ms) keep the rewrite wait's device-ID read, made on every null event,
// at 20 a second instead of 60, and stay far below the shortest wait (30 ticks).
inline constexpr unsigned kIdleTicks = 3;

// Called by the USB layer when a bulk write has completed.
void RequestPromptNullEvent();
// Called by the dialog loop when it is about to wait for the next null event: true (once)
// when a prompt null event was requested since the last call.
bool TakePromptNullEvent();

}  // namespace plat::pacing

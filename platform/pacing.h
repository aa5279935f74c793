// Pacing of the dialog loop's null events. Idle null events follow each other one tick
// apart, so that waiting costs no CPU; when a null event moved firmware data (a bulk write
// completed), the next one comes at once, so that a transfer runs at the link's speed.
#pragma once

namespace plat::pacing {

// Called by the USB layer when a bulk write has completed.
void RequestPromptNullEvent();
// Called by the dialog loop when it is about to wait for the next null event: true (once)
// when a prompt null event was requested since the last call.
bool TakePromptNullEvent();

}  // namespace plat::pacing

/*
 * One atomic flag: a request sets it, and a take reads and clears it in one step.
 */
#include "platform/pacing.h"

#include <atomic>

namespace plat::pacing {
namespace {
std::atomic<bool> prompt{false};
}

void RequestPromptNullEvent() { prompt.store(true); }
bool TakePromptNullEvent() { return prompt.exchange(false); }

}  // namespace plat::pacing

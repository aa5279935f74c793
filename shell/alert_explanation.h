// The second text of a stop alert: the cause the platform noted on the host, and what a
// person at the program (in its window or its terminal, not at a command line) can do next.
#pragma once

#include <string>

#include "platform/startup.h"

namespace plat::boot {

// `cause` is the latest cause the platform noted (plat::run_end::LastCause), empty when
// none. The result is empty when neither a cause nor a next step is known.
std::string ExplainStopAlert(const LastStopAlert& alert, const std::string& cause);

}  // namespace plat::boot
